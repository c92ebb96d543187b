#pragma once
// What the two command sets need around them, by role: the window the movie
// plays in, the movie itself, the reader's dialogs, the secondary windows and
// the desktop beyond the Player. A host implements the roles it hosts; tests
// implement them all with a recorder. The registry and mail are plain services
// the commands call; beyond these the commands reach only the file system
// (through the platform calls).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/player_texts.h"
#include "core/services/mail_sender.h"
#include "core/services/registry_store.h"

// The main window's state that the commands read and change.
struct PlayerState {
    int m_width = 600;
    int m_height = 500;
    int m_titleHeight = 16;
    std::u16string m_title;
    bool m_trayShown = false;
    bool m_otherMagazine = false;  // the movie has opened another issue's main movie
    bool m_companionReady = false;
};

enum class ShowCommand { Hide, ShowMinimized, Restore };

// The window the main movie plays in: its placement, tray icon, start and end.
class PlayerWindow {
public:
    virtual ~PlayerWindow() = default;
    virtual PlayerState& State() = 0;
    virtual void ShowPlayerWindow(bool fullScreen) = 0;  // lay out, then show
    virtual void ShowWindow(ShowCommand command) = 0;
    virtual void MoveWindow(int x, int y, int width, int height) = 0;  // the control stays
    virtual void RepaintNow() = 0;                                     // the title strip, at once
    virtual void SetWindowAlpha(int alpha) = 0;  // 1..255; no effect without opacity support
    // Puts the tray icon up when `add` and the window has an icon; otherwise removes it.
    virtual void UpdateTrayIcon(bool add) = 0;
    virtual void ApplyWindowConfig() = 0;
    virtual void DestroyLoadingWindow() = 0;
    virtual void OnCancel() = 0;
    virtual void PostClose() = 0;
};

// The main Flash control.
class MovieControl {
public:
    virtual ~MovieControl() = default;
    virtual void SetReturnValue(const std::u16string& xml) = 0;
    virtual void CallFunction(const std::u16string& xml) = 0;
    virtual void StopMovie() = 0;
    virtual void SetMovie(const std::u16string& path) = 0;
    virtual void PlayMovie() = 0;
};

// What asks the reader, owned by the host's window.
class PlayerDialogs {
public:
    virtual ~PlayerDialogs() = default;
    // Shows a message box and returns the button pressed.
    virtual int Ask(const ReaderMessage& message) = 0;
    // Modal dialogs; an empty result is a cancel.
    virtual std::optional<std::u16string> RunOpenFileDialog(const std::u16string& filter) = 0;
    virtual std::optional<std::u16string> RunFolderDialog(const std::u16string& title,
                                                          const std::u16string& initial) = 0;
    virtual void RunSaveTextDialog(const std::u16string& text) = 0;
    // Each search run in the dialog answers the pending call through SetReturnValue.
    virtual void RunFileSearchDialog() = 0;
};

// Secondary windows; ids are positions in the window list.
class SecondaryWindowList {
public:
    virtual ~SecondaryWindowList() = default;
    virtual int SecondaryWindowCount() const = 0;
    // The new window's id, or nothing when it could not be created.
    virtual std::optional<int> CreateSecondaryWindow(int width, int height,
                                                     const std::u16string& path) = 0;
    virtual void ReuseSecondaryWindow(int id, int width, int height,
                                      const std::u16string& path) = 0;
    virtual void ClearSecondaryWindows() = 0;
};

// The desktop beyond the Player: the reader's browser, the mail server and the
// companion control of the subscription software.
class PlayerDesktop {
public:
    virtual ~PlayerDesktop() = default;
    virtual void OpenWebPage(const std::u16string& url) = 0;
    virtual MailOutcome SendMail(std::u16string_view request) = 0;
    virtual void CompanionCommand(const std::u16string& a, const std::u16string& b,
                                  const std::u16string& c) = 0;
    virtual std::u16string CompanionQuery(const std::u16string& a) = 0;
};

// A host whose one object plays every role (the web page, the test hosts).
class PlayerRoles : public PlayerWindow,
                    public MovieControl,
                    public PlayerDialogs,
                    public SecondaryWindowList,
                    public PlayerDesktop {};

// What the commands are given: each role from whoever hosts it.
struct PlayerHost {
    PlayerWindow& window;
    MovieControl& movie;
    PlayerDialogs& dialogs;
    SecondaryWindowList& windows;
    PlayerDesktop& desktop;
    // The registry the commands read and write; the process's store when null.
    RegistryStore* registry = nullptr;

    static PlayerHost Of(PlayerRoles& host, RegistryStore* registry = nullptr) {
        return {host, host, host, host, host, registry};
    }
};

// The two command sets. Both ignore what they do not recognise.
void OnFlashCall(const PlayerHost& host, std::u16string_view request);
void OnFSCommand(const PlayerHost& host, std::u16string_view command, std::u16string_view args);

// The secondary-window request of the two window commands: path, create flag,
// width, height and window id, exactly five values.
void OpenSecondaryWindow(const PlayerHost& host, const std::vector<std::u16string>& values);
