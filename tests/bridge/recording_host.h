/*
 * Each override either logs a line or returns a canned answer the test sets, so commands run
 * without a window, dialogs or a companion. State() hands the commands the public state, which
 * lets tests set flags such as m_trayShown before a command and read them afterwards. Host() wraps
 * this object and its registry store into the PlayerHost the commands take. Secondary windows
 * exist only as a counter: creation returns the next index unless createFails is set, and clearing
 * resets the counter.
 */
#pragma once
// A host that plays every role and records every call the commands make, as
// readable lines. Its registry is a store in memory; its mail is recorded.

#include <string>
#include <vector>

#include "core/bridge/player_host.h"
#include "core/platform/message_box.h"
#include "core/platform/text.h"

class RecordingHost : public PlayerRoles {
public:
    PlayerState state;
    std::vector<std::string> calls;
    // Answers of the dialogs and the companion.
    std::optional<std::u16string> openFileAnswer, folderAnswer;
    // Returned by CompanionQuery; the start test expects this default R to be forwarded as
    // vellbook.
    std::u16string companionAnswer = u"R";
    // Tests fill this store with registry-file text through Import.
    RegistryStore registry{""};
    // Default-constructed; tests set a step such as MailStep::NoServer to see how commands treat a
    // failed mail.
    MailOutcome mailOutcome;
    // Doubles as the next window index: CreateSecondaryWindow returns it and then increments it.
    int secondaryCount = 0;
    bool createFails = false;

    // What the commands are given.
    PlayerHost Host() { return PlayerHost::Of(*this, &registry); }

    PlayerState& State() override { return state; }
    // The test's box recorder sees the box, with this host as its owner.
    int Ask(const ReaderMessage& message) override {
        // Messages marked overNoWindow get a null owner, which the copyfile test checks; all
        // others are owned by this host.
        return platform::MessageBox(message.overNoWindow ? nullptr : this, message);
    }

    void ShowPlayerWindow(bool full) override {
        Log(full ? "ShowPlayerWindow(full)" : "ShowPlayerWindow(windowed)");
    }
    void ShowWindow(ShowCommand c) override {
        // Any command other than Hide or ShowMinimized is logged as restore.
        Log(c == ShowCommand::Hide            ? "ShowWindow(hide)"
            : c == ShowCommand::ShowMinimized ? "ShowWindow(minimized)"
                                              : "ShowWindow(restore)");
    }
    void MoveWindow(int x, int y, int w, int h) override {
        Log("MoveWindow(" + N(x) + "," + N(y) + "," + N(w) + "," + N(h) + ")");
    }
    void RepaintNow() override { Log("Repaint(" + S(state.m_title) + ")"); }
    void SetWindowAlpha(int a) override { Log("Alpha(" + N(a) + ")"); }
    void UpdateTrayIcon(bool add) override { Log(add ? "Tray(add)" : "Tray(delete)"); }
    void ApplyWindowConfig() override { Log("ApplyWindowConfig"); }
    void DestroyLoadingWindow() override { Log("DestroyLoadingWindow"); }
    void OnCancel() override { Log("OnCancel"); }
    void PostClose() override { Log("PostClose"); }
    void SetReturnValue(const std::u16string& xml) override { Log("Return(" + S(xml) + ")"); }
    void CallFunction(const std::u16string& xml) override { Log("Call(" + S(xml) + ")"); }
    void StopMovie() override { Log("Stop"); }
    void SetMovie(const std::u16string& p) override { Log("SetMovie(" + S(p) + ")"); }
    void PlayMovie() override { Log("Play"); }
    std::optional<std::u16string> RunOpenFileDialog(const std::u16string& f) override {
        Log("OpenFileDialog(" + S(f) + ")");
        return openFileAnswer;
    }
    std::optional<std::u16string> RunFolderDialog(const std::u16string& t,
                                                  const std::u16string& i) override {
        Log("FolderDialog(" + S(t) + "," + S(i) + ")");
        return folderAnswer;
    }
    void RunSaveTextDialog(const std::u16string& t) override {
        Log("SaveTextDialog(" + S(t) + ")");
    }
    void RunFileSearchDialog() override { Log("FileSearchDialog"); }
    int SecondaryWindowCount() const override { return secondaryCount; }
    std::optional<int> CreateSecondaryWindow(int w, int h, const std::u16string& p) override {
        Log("CreateWindow(" + N(w) + "," + N(h) + "," + S(p) + ")");
        if (createFails)
            return std::nullopt;
        return secondaryCount++;
    }
    void ReuseSecondaryWindow(int id, int w, int h, const std::u16string& p) override {
        Log("ReuseWindow(" + N(id) + "," + N(w) + "," + N(h) + "," + S(p) + ")");
    }
    void ClearSecondaryWindows() override {
        Log("ClearWindows");
        secondaryCount = 0;
    }
    void CompanionCommand(const std::u16string& a, const std::u16string& b,
                          const std::u16string& c) override {
        Log("Companion(" + S(a) + "," + S(b) + "," + S(c) + ")");
    }
    std::u16string CompanionQuery(const std::u16string& a) override {
        Log("CompanionQuery(" + S(a) + ")");
        return companionAnswer;
    }
    void OpenWebPage(const std::u16string& url) override { Log("OpenWebPage(" + S(url) + ")"); }
    MailOutcome SendMail(std::u16string_view r) override {
        Log("SendMail(" + S(std::u16string(r)) + ")");
        return mailOutcome;
    }

private:
    void Log(std::string s) { calls.push_back(std::move(s)); }
    static std::string N(int v) { return std::to_string(v); }
    // Converts to UTF-8 so that Chinese titles and paths compare directly with the tests' string
    // literals.
    static std::string S(const std::u16string& s) { return platform::Utf16ToUtf8(s); }
};
