// The commands that movies send through FSCommand. Answers go back by calling a
// function of the movie.

#include <cstdio>

#include "core/bridge/external_interface.h"
#include "core/bridge/player_host.h"
#include "core/platform/ascii_case.h"
#include "core/platform/message_box.h"
#include "core/platform/path.h"
#include "core/platform/split.h"
#include "core/platform/text.h"
#include "core/platform/workspace.h"

#ifndef PLAYER_SUBSCRIBE_URL
// A build can define this macro to replace the default; Subscribe opens the page only after the
// reader answers Yes.
#define PLAYER_SUBSCRIBE_URL "https://www.example.com/magazine-subscription"
#endif

namespace {

// WriteLog refuses a longer path. The limit is counted in locale-charset bytes after conversion,
// not in UTF-16 characters.
constexpr size_t kMaxAnsiPath = 259;

RegistryStore& Registry(const PlayerHost& host) {
    // With no registry set on the host, commands read and write the process-wide store.
    return host.registry ? *host.registry : RegistryStore::Default();
}

void ReadReg(const PlayerHost& host, std::u16string_view args) {
    // The arguments are split twice: root, then subkey, and the rest is the value name. The value
    // is sent back through the movie's hdgetreg function.
    auto [root, rest] = SplitFirst(args);
    auto [subKey, name] = SplitFirst(rest);
    const std::u16string value =
        RegistryKey(RegistryRootFromName(root), subKey, Registry(host)).ReadString(name);
    host.movie.CallFunction(InvokeWithString(u"hdgetreg", value));
}

void AddRegString(const PlayerHost& host, std::u16string_view args) {
    auto [root, rest] = SplitFirst(args);
    auto [subKey, rest2] = SplitFirst(rest);
    // Three splits; data is whatever remains after the name, so it may itself contain separators.
    auto [name, data] = SplitFirst(rest2);
    RegistryKey(RegistryRootFromName(root), subKey, Registry(host)).WriteString(name, data);
}

void CopyFileOut(const PlayerHost& host, std::u16string_view args) {
    auto [source, dest] = SplitFirst(args);
    // Only an existing destination needs the reader's consent. Only No stops the copy, so any
    // other button lets it go on.
    if (platform::PathFileExists(dest)) {
        const ReaderMessage overwrite{dest + std::u16string(texts::kOverwriteAfterName),
                                      std::u16string(texts::kPromptCaption),
                                      platform::MB_YESNO | platform::MB_ICONQUESTION, true};
        if (host.dialogs.Ask(overwrite) == platform::IDNO)
            return;
    }
    // The source is resolved inside the workspace, while the destination is used as the movie
    // gives it.
    platform::CopyFile(WorkspacePath(source), dest, false);
}

void WriteLog(const PlayerHost&, std::u16string_view args) {
    auto [file, text] = SplitFirst(args);
    // The path had to fit the original 260-byte buffer in the locale charset.
    if (platform::ToAnsi(file).size() > kMaxAnsiPath)
        return;
    // Only a file that can be opened gets the text. Nothing goes back to the movie either way.
    std::FILE* f = platform::OpenExistingForUpdate(file);
    if (!f)
        return;
    // The file is appended to: the seek to the end comes before the write. The text is converted
    // to the locale charset first.
    std::fseek(f, 0, SEEK_END);
    const std::string bytes = platform::ToAnsi(text);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fflush(f);
    std::fclose(f);
}

void Start(const PlayerHost& host, std::u16string_view) {
    PlayerState& state = host.window.State();
    // When the companion is ready, its answer to "subscribe" is handed to the movie's vellbook
    // function before anything else.
    if (state.m_companionReady) {
        const std::u16string r = host.desktop.CompanionQuery(u"subscribe");
        host.movie.CallFunction(InvokeWithString(u"vellbook", r));
    }
    // After openothermag, start only restores the minimized window and clears the flag. Window
    // config and removing the loading window are skipped on that path.
    if (state.m_otherMagazine) {
        host.window.ShowWindow(ShowCommand::Restore);
        state.m_otherMagazine = false;
        return;
    }
    host.window.ApplyWindowConfig();
    host.window.DestroyLoadingWindow();
}

void Subscribe(const PlayerHost& host, std::u16string_view args) {
    if (host.window.State().m_companionReady) {
        // The arguments go to the companion wrapped in commas, so args "12" becomes ",12,".
        host.desktop.CompanionCommand(u"subscribe", u"a", u"," + std::u16string(args) + u",");
        return;
    }
    const int answer = host.dialogs.Ask({std::u16string(texts::kNoSubscriber),
                                         std::u16string(texts::kSubscribeCaption),
                                         platform::MB_YESNO | platform::MB_ICONQUESTION});
    // Only Yes opens the subscription page; No or closing the box does nothing.
    if (answer == platform::IDYES)
        host.desktop.OpenWebPage(platform::Widen(PLAYER_SUBSCRIBE_URL));
}

void OpenOtherMagazine(const PlayerHost& host, std::u16string_view args) {
    host.movie.StopMovie();
    host.window.ShowWindow(ShowCommand::ShowMinimized);
    // This flag tells the next start command to restore the window instead of reconfiguring it.
    host.window.State().m_otherMagazine = true;
    // "0" picks the workspace's own vellmain.swf. Anything else names a subfolder, so "3" gives
    // WorkspacePath("3\\vellmain.swf").
    const std::u16string path = args == u"0"
                                    ? WorkspacePath(u"vellmain.swf")
                                    : WorkspacePath(std::u16string(args) + u"\\vellmain.swf");
    host.movie.SetMovie(path);
    host.movie.PlayMovie();
}

// The movie gets no answer; the reason a message was not sent goes to the trace.
void SendMails(const PlayerHost& host, std::u16string_view args) {
    const MailOutcome outcome = host.desktop.SendMail(args);
    if (!outcome.Sent())
        std::fprintf(stderr, "sendmails: %s\n", MailStepText(outcome.step));
}

using Command = void (*)(const PlayerHost&, std::u16string_view);

struct Entry {
    const char16_t* name;
    Command run;
};

// In dispatch order; names compare ignoring letter case.
const Entry kCommands[] = {
    {u"set_window",
     [](const PlayerHost& h, std::u16string_view) { h.window.ShowPlayerWindow(false); }},
    {u"max_window",
     [](const PlayerHost& h, std::u16string_view) { h.window.ShowPlayerWindow(true); }},
    {u"min_window",
     [](const PlayerHost& h, std::u16string_view) {
         // With a tray icon up, the window is hidden, since the reader can bring it back from the
         // tray. Without one, it is minimized.
         h.window.ShowWindow(h.window.State().m_trayShown ? ShowCommand::Hide
                                                          : ShowCommand::ShowMinimized);
     }},
    {u"readreg", ReadReg},
    {u"addregstring", AddRegString},
    {u"copyfile", CopyFileOut},
    {u"writelog", WriteLog},
    {u"quit", [](const PlayerHost& h, std::u16string_view) { h.window.OnCancel(); }},
    {u"start", Start},
    {u"subscribe", Subscribe},
    {u"sendmails", SendMails},
    {u"openothermag", OpenOtherMagazine},
    {u"isonline",
     [](const PlayerHost& h, std::u16string_view) {
         // Every isonline call answers 1, whatever its arguments.
         h.movie.CallFunction(InvokeWithInteger(u"cisonline", 1));
     }},
};

}  // namespace

void OnFSCommand(const PlayerHost& host, std::u16string_view command, std::u16string_view args) {
    // The table is searched in order and the first case-insensitive match runs. An unknown command
    // does nothing and gets no answer.
    for (const Entry& e : kCommands) {
        if (platform::EqualsIgnoringAsciiCase(command, e.name))
            return e.run(host, args);
    }
}
