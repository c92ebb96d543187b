// The brivol_ commands that movies call through ExternalInterface.

#include <algorithm>
#include <functional>

#include "core/bridge/external_interface.h"
#include "core/bridge/player_host.h"
#include "core/platform/message_box.h"
#include "core/platform/path.h"
#include "core/platform/text.h"

namespace {

void WrongCount(const PlayerHost& host) {
    // The reader sees one OK box; the movie gets no return value.
    host.dialogs.Ask({std::u16string(texts::kWrongArgumentCount), std::nullopt, platform::MB_OK});
}

std::vector<std::u16string> AllNumbers(InvokeRequest& request) {
    // NextNumber is called until it yields nothing, and every number read is collected in order.
    std::vector<std::u16string> numbers;
    while (auto n = request.NextNumber())
        numbers.push_back(*n);
    return numbers;
}

void SetTray(const PlayerHost& host, bool shown) {
    // The flag and the icon are changed together, so min_window and brivol_hidewindow decide on
    // what the reader sees.
    host.window.State().m_trayShown = shown;
    host.window.UpdateTrayIcon(shown);
}

void OpenWindow(const PlayerHost& host, InvokeRequest& request) {
    std::vector<std::u16string> values;
    // The path comes first, then every number. OpenSecondaryWindow accepts only five values in
    // all, that is, a path and four numbers.
    if (auto path = request.NextString())
        values.push_back(*path);
    for (auto& n : AllNumbers(request))
        values.push_back(std::move(n));
    OpenSecondaryWindow(host, values);
}

void ExtractFile(const PlayerHost& host, InvokeRequest& request) {
    std::vector<std::u16string> strings;
    while (auto s = request.NextString())
        strings.push_back(*s);
    // Exactly two strings are needed: source and destination. Unlike copyfile, the source is not
    // made workspace-relative and no overwrite question is asked.
    if (strings.size() != 2)
        return WrongCount(host);
    if (!platform::PathFileExists(strings[0])) {
        host.dialogs.Ask(
            {std::u16string(texts::kExtractSourceMissing), std::nullopt, platform::MB_OK});
        return;
    }
    platform::CopyFile(strings[0], strings[1], false);
}

void Reply(const PlayerHost& host, bool value) {
    host.movie.SetReturnValue(value ? ReplyTrue() : ReplyFalse());
}

using Command = void (*)(const PlayerHost&, InvokeRequest&);

struct Entry {
    const char16_t* name;
    Command run;
};

// In dispatch order; names compare whole and case-sensitively.
const Entry kCommands[] = {
    {u"brivol_openexe", [](const PlayerHost&, InvokeRequest& r) { r.NextString(); }},
    {u"brivol_quit", [](const PlayerHost& h, InvokeRequest&) { h.window.PostClose(); }},
    {u"brivol_hidewindow",
     [](const PlayerHost& h, InvokeRequest&) {
         // Before hiding, a tray icon is put up if none is shown.
         if (!h.window.State().m_trayShown)
             SetTray(h, true);
         h.window.ShowWindow(ShowCommand::Hide);
     }},
    {u"brivol_showwindow",
     [](const PlayerHost& h, InvokeRequest&) { h.window.ShowPlayerWindow(true); }},
    {u"brivol_minimize",
     [](const PlayerHost& h, InvokeRequest&) { h.window.ShowWindow(ShowCommand::ShowMinimized); }},
    {u"brivol_restore",
     [](const PlayerHost& h, InvokeRequest&) { h.window.ShowWindow(ShowCommand::Restore); }},
    {u"brivol_windowcaption",
     [](const PlayerHost& h, InvokeRequest& r) {
         const auto text = r.NextString();
         // A call without a string does nothing. An empty string keeps the old title but still
         // repaints.
         if (!text)
             return;
         if (!text->empty())
             h.window.State().m_title = *text;
         h.window.RepaintNow();
     }},
    {u"brivol_windowsize",
     [](const PlayerHost& h, InvokeRequest& r) {
         const auto numbers = AllNumbers(r);
         // Exactly two numbers are needed: width, then height. The window is also moved to 0,0.
         if (numbers.size() != 2)
             return WrongCount(h);
         h.window.MoveWindow(0, 0, platform::ParseInt(numbers[0]), platform::ParseInt(numbers[1]));
     }},
    {u"brivol_alert",
     [](const PlayerHost& h, InvokeRequest& r) {
         if (const auto text = r.NextString()) {
             h.dialogs.Ask({*text, std::u16string(texts::kAlertCaption),
                            platform::MB_OKCANCEL | platform::MB_ICONINFORMATION});
         }
     }},
    {u"brivol_systray",
     [](const PlayerHost& h, InvokeRequest& r) {
         // Only 1 puts the icon up; any other number takes it down.
         if (const auto n = r.NextNumber())
             SetTray(h, platform::ParseInt(*n) == 1);
     }},
    {u"brivol_windowalpha",
     [](const PlayerHost& h, InvokeRequest& r) {
         if (const auto n = r.NextNumber())
             h.window.SetWindowAlpha(std::clamp(platform::ParseInt(*n), 1, 255));
     }},
    {u"brivol_fileexists",
     [](const PlayerHost& h, InvokeRequest& r) {
         if (const auto path = r.NextString())
             Reply(h, platform::PathFileExists(*path));
     }},
    {u"brivol_folderexists",
     [](const PlayerHost& h, InvokeRequest& r) {
         if (const auto path = r.NextString())
             Reply(h, platform::PathIsDirectory(*path));
     }},
    {u"brivol_findfile",
     [](const PlayerHost& h, InvokeRequest&) { h.dialogs.RunFileSearchDialog(); }},
    {u"brivol_opendialog",
     [](const PlayerHost& h, InvokeRequest& r) {
         const auto filter = r.NextString();
         // Without a filter, no dialog opens. A cancelled dialog leaves the call without a return
         // value.
         if (!filter)
             return;
         if (const auto path = h.dialogs.RunOpenFileDialog(*filter))
             h.movie.SetReturnValue(ReplyString(*path));
     }},
    {u"brivol_openfolder",
     [](const PlayerHost& h, InvokeRequest&) {
         if (const auto path =
                 h.dialogs.RunFolderDialog(std::u16string(texts::kChooseFolderTitle), u"c:\\")) {
             h.movie.SetReturnValue(ReplyString(*path));
         }
     }},
    {u"brivol_savetextfile",
     [](const PlayerHost& h, InvokeRequest& r) {
         if (const auto text = r.NextString())
             h.dialogs.RunSaveTextDialog(*text);
     }},
    {u"brivol_openflashwindow", OpenWindow},
    {u"brivol_openiewindow", OpenWindow},
    {u"brivol_extractfile", ExtractFile},
    {u"brivol_clearallwindow",
     [](const PlayerHost& h, InvokeRequest&) { h.windows.ClearSecondaryWindows(); }},
    {u"brivol_callfunction", [](const PlayerHost&, InvokeRequest&) {}},
};

}  // namespace

void OnFlashCall(const PlayerHost& host, std::u16string_view text) {
    InvokeRequest request;
    // A request that fails to decode is dropped. Names must match a table entry exactly, letter
    // case included, and the first match runs.
    if (!request.Decode(text))
        return;
    for (const Entry& e : kCommands) {
        if (request.Name() == e.name)
            return e.run(host, request);
    }
}

void OpenSecondaryWindow(const PlayerHost& host, const std::vector<std::u16string>& values) {
    if (values.size() != 5)
        return WrongCount(host);
    // The values are read in reverse. For example, {"a.swf","0","400","300","1"} gives path a.swf,
    // create 0, width 400, height 300 and id 1.
    const int id = platform::ParseInt(values[4]);
    const int height = platform::ParseInt(values[3]);
    const int width = platform::ParseInt(values[2]);
    const int create = platform::ParseInt(values[1]);
    const std::u16string& path = values[0];
    const int count = host.windows.SecondaryWindowCount();
    // A new window is made when asked for, or when none exists yet, whatever id was given. The
    // movie gets the new id, or nothing when creation fails.
    if (create != 0 || count == 0) {
        if (const auto newId = host.windows.CreateSecondaryWindow(width, height, path)) {
            host.movie.SetReturnValue(ReplyNumber(*newId));
        }
        return;
    }
    // A window that does not exist cannot be reused: the movie learns so.
    if (id < 0 || id >= count)
        return host.movie.SetReturnValue(ReplyFalse());
    // With two windows open, id 1 is reused and 1 comes back. Id 2 would have been answered with
    // false above.
    host.windows.ReuseSecondaryWindow(id, width, height, path);
    host.movie.SetReturnValue(ReplyNumber(id));
}
