/*
 * Implements every PlayerRoles call as a no-op or a fixed answer, keeping only a PlayerState that
 * callers may read and change.
 */
#pragma once
// A host that does nothing and answers every dialog as cancelled: for runs of
// the command sets whose effects are not looked at (the fuzzer, benchmarks).

#include "core/bridge/player_host.h"
#include "core/platform/message_box.h"

namespace test {

class NullHost : public PlayerRoles {
public:
    // Public, so a test or benchmark can set up or inspect the state directly.
    PlayerState state;
    PlayerState& State() override { return state; }
    // The answer is whatever platform::MessageBox returns for an ownerless box with this message.
    int Ask(const ReaderMessage& message) override {
        return platform::MessageBox(nullptr, message);
    }
    void ShowPlayerWindow(bool) override {}
    void ShowWindow(ShowCommand) override {}
    void MoveWindow(int, int, int, int) override {}
    void RepaintNow() override {}
    void SetWindowAlpha(int) override {}
    void UpdateTrayIcon(bool) override {}
    void ApplyWindowConfig() override {}
    void DestroyLoadingWindow() override {}
    void OnCancel() override {}
    void PostClose() override {}
    void SetReturnValue(const std::u16string&) override {}
    void CallFunction(const std::u16string&) override {}
    void StopMovie() override {}
    void SetMovie(const std::u16string&) override {}
    void PlayMovie() override {}
    // An empty optional is the cancelled answer for both file and folder dialogs.
    std::optional<std::u16string> RunOpenFileDialog(const std::u16string&) override { return {}; }
    std::optional<std::u16string> RunFolderDialog(const std::u16string&,
                                                  const std::u16string&) override {
        return {};
    }
    void RunSaveTextDialog(const std::u16string&) override {}
    void RunFileSearchDialog() override {}
    // Reports one secondary window, and creating one always yields id 0; neither is backed by any
    // window.
    int SecondaryWindowCount() const override { return 1; }
    std::optional<int> CreateSecondaryWindow(int, int, const std::u16string&) override { return 0; }
    void ReuseSecondaryWindow(int, int, int, const std::u16string&) override {}
    void ClearSecondaryWindows() override {}
    void CompanionCommand(const std::u16string&, const std::u16string&,
                          const std::u16string&) override {}
    std::u16string CompanionQuery(const std::u16string&) override { return {}; }
    void OpenWebPage(const std::u16string&) override {}
    // Never connects: every mail is answered with NoServer.
    MailOutcome SendMail(std::u16string_view) override { return {MailStep::NoServer}; }
};

}  // namespace test
