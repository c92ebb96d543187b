/*
 * Drives OnFSCommand against a recording host and checks the exact host calls each command makes,
 * along with the message boxes a recorder captures. Run clears the call log first, so each
 * expectation covers one command only. Host state such as the tray flag carries over between runs
 * within a test. Some commands touch real files in a temporary directory and read the global
 * workspace directory, which tests set and then clear themselves so its value does not leak into
 * later tests.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/bridge/player_host.h"
#include "core/platform/text.h"
#include "core/platform/workspace.h"
#include "recording_host.h"
#include "support/test_support.h"

namespace {

using Calls = std::vector<std::string>;

class FsCommands : public ::testing::Test {
protected:
    // Clears the log before the command so the returned list holds only this command's calls.
    Calls Run(const std::u16string& command, const std::u16string& args = u"") {
        host.calls.clear();
        OnFSCommand(host.Host(), command, args);
        return host.calls;
    }
    RecordingHost host;
    // Captures every box shown during the fixture's life and answers each with the values a test
    // places in answers.
    test::MessageBoxRecorder boxes;
    test::TempDir dir;
};

}  // namespace

// Command names match in any case, and the window commands ignore their argument. A name that
// matches nothing, or an empty one, makes no call at all.
TEST_F(FsCommands, NamesIgnoreCase) {
    EXPECT_EQ(Run(u"SET_WINDOW"), (Calls{"ShowPlayerWindow(windowed)"}));
    EXPECT_EQ(Run(u"Max_Window", u"ignored"), (Calls{"ShowPlayerWindow(full)"}));
    EXPECT_EQ(Run(u"quit"), (Calls{"OnCancel"}));
    EXPECT_EQ(Run(u"quit2"), (Calls{}));
    EXPECT_EQ(Run(u""), (Calls{}));
}

// The same command hides the window instead once the tray flag is set.
TEST_F(FsCommands, MinWindowHidesWhenInTheTray) {
    EXPECT_EQ(Run(u"min_window"), (Calls{"ShowWindow(minimized)"}));
    host.state.m_trayShown = true;
    EXPECT_EQ(Run(u"min_window"), (Calls{"ShowWindow(hide)"}));
}

namespace {

// Builds the one call that readreg makes for every read. The value is spliced in raw, with no
// escaping, as the v<&> case shows.
std::string Hdgetreg(const std::string& value) {
    return "Call(<invoke name=\"hdgetreg\" > <arguments><string>" + value +
           "</string></arguments></invoke>)";
}

}  // namespace

// Each root by its exact name, the key path and the value name split at the
// first two bars only; every read answers hdgetreg, found or not.
TEST_F(FsCommands, ReadRegAnswersHdgetregAlways) {
    ASSERT_TRUE(
        host.registry.Import("Windows Registry Editor Version 5.00\r\n"
                             "[HKEY_CURRENT_USER\\Software\\X]\r\n"
                             "\"Name|with|bars\"=\"v<&>\"\r\n"
                             "[HKEY_LOCAL_MACHINE\\Software]\r\n"
                             "@=\"default\"\r\n"
                             "[HKEY_USERS\\a]\r\n\"b\"=\"users\"\r\n"
                             "[HKEY_CURRENT_CONFIG\\a]\r\n\"b\"=\"config\"\r\n"
                             "[HKEY_CLASSES_ROOT\\a]\r\n\"b\"=\"classes\"\r\n"));
    // Field one is the root and field two the key path. Everything after the second bar is the
    // value name, so Name|with|bars stays whole.
    const std::pair<std::u16string, std::string> cases[] = {
        {u"HKEY_CURRENT_USER|Software\\X|Name|with|bars", "v<&>"},
        {u"HKEY_LOCAL_MACHINE|Software", "default"},            // two fields read the default value
        {u"hkey_current_user|Software\\X|Name|with|bars", ""},  // a lower-case root is none
        {u"HKEY_USERS|a|b", "users"},
        {u"HKEY_CURRENT_CONFIG|a|b", "config"},
        {u"HKEY_CLASSES_ROOT|a|b", "classes"},
        {u"HKEY_CLASSES_ROOT|a|missing", ""},
        {u"HKEY_USERS", ""},
    };
    for (const auto& [args, value] : cases)
        EXPECT_EQ(Run(u"readreg", args), (Calls{Hdgetreg(value)})) << test::U8(args);
}

TEST_F(FsCommands, AddRegStringKeepsBarsInTheDataAndCreatesNoKey) {
    ASSERT_TRUE(
        host.registry.Import("Windows Registry Editor Version 5.00\r\n"
                             "[HKEY_CURRENT_USER\\Software\\X]\r\n"));
    // addregstring makes no call back to the movie. The value name is field three, and the data is
    // everything after the third bar.
    EXPECT_EQ(Run(u"addregstring", u"HKEY_CURRENT_USER|Software\\X|Name|a|b|c"), Calls{});
    EXPECT_EQ(Run(u"readreg", u"HKEY_CURRENT_USER|Software\\X|Name"), (Calls{Hdgetreg("a|b|c")}));
    // Writing under a key that does not exist leaves the registry without that key.
    Run(u"addregstring", u"HKEY_CURRENT_USER|K|Name|data");
    EXPECT_FALSE(host.registry.KeyExists(RegistryRoot::CurrentUser, u"K"));
}

TEST_F(FsCommands, CopyFileAsksBeforeOverwriting) {
    g_workspaceDir = dir.u16();
    test::WriteFile(dir / "packed.txt", "from the issue");
    const std::u16string dest = test::U16(dir / "out.txt");
    // The source is taken relative to the workspace directory and the destination as given; with
    // no file at the destination, no question is asked.
    Run(u"copyfile", u"packed.txt|" + dest);
    EXPECT_EQ(test::ReadFile(dir / "out.txt"), "from the issue");
    EXPECT_TRUE(boxes.boxes.empty());

    test::WriteFile(dir / "out.txt", "mine");
    // Declining the question keeps the reader's own file; the box has no owner window.
    boxes.answers = {platform::IDNO};
    Run(u"copyfile", u"packed.txt|" + dest);
    EXPECT_EQ(test::ReadFile(dir / "out.txt"), "mine");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, dest + u"已存在,是否覆盖?");
    EXPECT_EQ(boxes.boxes[0].caption, u"提示");
    EXPECT_EQ(boxes.boxes[0].style, 0x24u);
    EXPECT_EQ(boxes.boxes[0].owner, nullptr);

    boxes.answers = {platform::IDYES};
    Run(u"copyfile", u"packed.txt|" + dest);
    EXPECT_EQ(test::ReadFile(dir / "out.txt"), "from the issue");

    // The box count stays at two, because the missing destination stops the copy before any
    // question is asked.
    Run(u"copyfile", u"packed.txt");  // no destination: fails silently
    EXPECT_EQ(boxes.boxes.size(), 2u);
    g_workspaceDir.clear();
}

TEST_F(FsCommands, WriteLogAppendsToExistingFilesOnly) {
    const std::string log = dir / "log.txt";
    test::WriteFile(log, "start:");
    // The first bar splits off the path; the rest, bars included, is appended as is with no
    // separator or newline, giving start:one|twothree.
    Run(u"writelog", test::U16(log) + u"|one|two");
    Run(u"writelog", test::U16(log) + u"|three");
    EXPECT_EQ(test::ReadFile(log), "start:one|twothree");
    Run(u"writelog", test::U16(dir / "missing.txt") + u"|x");
    EXPECT_FALSE(test::Exists(dir / "missing.txt"));
    // A path longer than the original's buffer is refused, even when the file exists.
    const std::string folder = dir.path() + "/" + std::string(200, 'd');
    const std::string longPath = folder + "/" + std::string(100, 'x');
    // The path is kept above 259 characters so that the length check, not a missing file, is what
    // refuses the write.
    ASSERT_GT(longPath.size(), 259u);
    std::filesystem::create_directories(folder);
    test::WriteFile(longPath, "kept");
    Run(u"writelog", test::U16(longPath) + u"|x");
    EXPECT_EQ(test::ReadFile(longPath), "kept");
}

TEST_F(FsCommands, WriteLogUsesTheLocaleCharset) {
    const std::string log = dir / "zh.txt";
    test::WriteFile(log, "");
    Run(u"writelog", test::U16(log) + u"|中文");
    // The text is written in the locale's ANSI charset rather than as UTF-8.
    EXPECT_EQ(test::ReadFile(log), platform::FromUtf16(u"中文", platform::AnsiCharset()));
}

TEST_F(FsCommands, StartShowsTheWindowOnceReady) {
    // Without the companion, start applies the window settings and drops the loading window, and
    // it does the same again when repeated.
    EXPECT_EQ(Run(u"start"), (Calls{"ApplyWindowConfig", "DestroyLoadingWindow"}));
    EXPECT_EQ(Run(u"start"), (Calls{"ApplyWindowConfig", "DestroyLoadingWindow"}));
    // With the companion ready and another magazine open, start queries the companion, forwards
    // its answer R to the movie as vellbook and restores the window; afterwards the other-magazine
    // flag is cleared.
    host.state.m_companionReady = true;
    host.state.m_otherMagazine = true;
    EXPECT_EQ(
        Run(u"START"),
        (Calls{
            "CompanionQuery(subscribe)",
            "Call(<invoke name=\"vellbook\" > <arguments><string>R</string></arguments></invoke>)",
            "ShowWindow(restore)"}));
    EXPECT_FALSE(host.state.m_otherMagazine);
}

TEST_F(FsCommands, OpenOtherMagazine) {
    // The braces show the workspace path is used verbatim, and the movie path is joined to it with
    // backslashes.
    g_workspaceDir = u"/tmp/{W}";
    // An argument of 0 opens vellmain.swf in the workspace itself, while the argument second is
    // used as a subfolder name.
    EXPECT_EQ(Run(u"openothermag", u"0"),
              (Calls{"Stop", "ShowWindow(minimized)", "SetMovie(/tmp/{W}\\vellmain.swf)", "Play"}));
    EXPECT_TRUE(host.state.m_otherMagazine);
    EXPECT_EQ(Run(u"openothermag", u"second")[2], "SetMovie(/tmp/{W}\\second\\vellmain.swf)");
    g_workspaceDir.clear();
}

// Without the companion, subscribe asks whether to download it: no makes no call, and yes opens an
// http web page.
TEST_F(FsCommands, SubscribeWithoutTheCompanionOffersTheDownload) {
    boxes.answers = {platform::IDNO};
    EXPECT_EQ(Run(u"subscribe", u"x"), (Calls{}));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              u"您未安装 "
              u"VELL娱乐空间或Vell杂志订阅器\r\n故不支持杂志订阅\r\n\r\n马上下载VELL娱乐空间或Vell"
              u"杂志订阅器");
    EXPECT_EQ(boxes.boxes[0].caption, u"订阅提示");
    EXPECT_EQ(boxes.boxes[0].style, 0x24u);
    boxes.answers = {platform::IDYES};
    const Calls calls = Run(u"subscribe", u"x");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("OpenWebPage(http", 0), 0u);
    host.state.m_companionReady = true;
    // With the companion ready, the argument lands inside the third companion parameter, between
    // commas.
    EXPECT_EQ(Run(u"subscribe", u"id1"), (Calls{"Companion(subscribe,a,,id1,)"}));
}

TEST_F(FsCommands, MailAndOnline) {
    EXPECT_EQ(Run(u"sendmails", u"s|u|p|f|t|subj|body|x"),
              (Calls{"SendMail(s|u|p|f|t|subj|body|x)"}));
    host.mailOutcome = {MailStep::NoServer};  // told to the trace, not to the movie
    EXPECT_EQ(Run(u"sendmails", u"s|u|p|f|t|subj|body"), (Calls{"SendMail(s|u|p|f|t|subj|body)"}));
    // isonline answers 1 to the movie through a cisonline call.
    EXPECT_EQ(Run(u"isonline"), (Calls{"Call(<invoke name=\"cisonline\" > "
                                       "<arguments><string>1</string></arguments></invoke>)"}));
}
