/*
 * Exercises CPlayerDlg on the WindowsTest fixture with scripted Flash engines: start-up with its
 * loading window, holding the main movie back, layouts from config.xml, the tray icon, secondary
 * windows and each failure message. The tests raise engine events by hand (first frame, FS
 * commands, Flash calls) and then check the geometry, the visibility and the engine calls, which
 * are recorded as strings. test::Invoke builds the call a movie would make from a function name
 * and its argument XML.
 */
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include "core/bridge/external_interface.h"
#include "core/package/window_config.h"
#include "support/qt_invoke.h"
#include "ui/flash_player_dlg.h"
#include "ui/tray_icon.h"
#include "ui_fixture.h"

namespace {

// Expected sizes and centred positions are computed from the primary screen's geometry.
QRect Screen() {
    return QGuiApplication::primaryScreen()->geometry();
}

using test::Invoke;

}  // namespace

TEST_F(WindowsTest, StartUpSequence) {
    StandardIssue();
    // Extraction waits until ReleaseExtraction, so the loading window can be inspected while the
    // package is still being extracted.
    HoldExtraction();  // a large issue: its loading movie plays while it is extracted
    dlg = std::make_unique<CPlayerDlg>();
    EXPECT_EQ(dlg->windowTitle(), "Loading...");
    // Until the main movie starts, the dialog has zero size.
    EXPECT_EQ(dlg->geometry(), QRect(0, 0, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return dlg->Loading() && dlg->Loading()->FlashActive(); }));
    // 431 by 168 is the loading window size this test expects for the standard issue.
    const WindowRect r = LoadingWindowRect(Screen().width(), Screen().height(), 431, 168);
    auto* loading = static_cast<ScriptedFlashEngine*>(dlg->Loading()->Flash().Engine());
    // In its centred place, and shown once its movie has drawn.
    EXPECT_EQ(dlg->Loading()->geometry(), QRect(r.left, r.top, 431, 168));
    // Placed but still hidden until its movie raises its first frame.
    EXPECT_FALSE(dlg->Loading()->isVisible());
    loading->RaiseFirstFrame();
    EXPECT_TRUE(dlg->Loading()->isVisible());
    EXPECT_EQ(loading->movie, QString::fromStdString(ws + "/loading.swf"));

    ReleaseExtraction();
    ASSERT_TRUE(WaitFor([&] { return dlg->Flash().IsCreated(); }));
    // The loading movie got the progress, the last time with the end value.
    ASSERT_FALSE(loading->calls.filter("CallFunction").isEmpty());
    // Progress arrives as a string with six decimals, and the last call carries the end value.
    EXPECT_EQ(loading->calls.filter("CallFunction").last(),
              "CallFunction(<invoke name=\"wmanum\" >  "
              "<arguments><string>100.000000</string></arguments></invoke>)");
    // The main engine got only SetMovie with the workspace path, then Play, in that order.
    EXPECT_EQ(MainEngine()->calls,
              (QStringList{"SetMovie(" + QString::fromStdString(ws) + "/vellmain.swf)", "Play"}));
    PumpFor(100);  // one tick of the loading window's watch: a second ready creates nothing
    EXPECT_EQ(ScriptedFlashEngine::All().size(), 2u);
    EXPECT_EQ(dlg->geometry().size(), QSize(0, 0));  // still hidden until the movie is ready

    // "start" sizes and centres the dialog at 800 by 600 without showing it.
    MainEngine()->RaiseFSCommand("start", "");
    EXPECT_EQ(dlg->size(), QSize(800, 600));
    // Centring uses integer division of the leftover space.
    EXPECT_EQ(dlg->pos(), QPoint((Screen().width() - 800) / 2, (Screen().height() - 600) / 2));
    // "start" comes from the movie's first frame, before it is drawn.
    EXPECT_FALSE(dlg->isVisible());
    MainEngine()->RaiseFirstFrame();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), "杂志");
    // The movie sits below a 16-pixel title strip: 600 - 16 = 584 high.
    EXPECT_EQ(dlg->Flash().Window()->geometry(), QRect(0, 16, 800, 584));
    // The loading window is gone once the main window shows.
    EXPECT_EQ(dlg->Loading(), nullptr);
    EXPECT_FALSE(dlg->TitleBitmap().isNull());  // the built-in bitmap
}

// The main movie's engine starts beside the loading movie's, but the main movie
// is held until the loading movie has had its turn: it has drawn (and shows),
// it failed, or it has had as long as a loading movie could take.
TEST_F(WindowsTest, TheMainMovieIsHeldUntilTheLoadingMovieHasHadItsTurn) {
    enum class Loading { Draws, Fails, NeverDraws };
    for (const Loading turn : {Loading::Draws, Loading::Fails, Loading::NeverDraws}) {
        StandardIssue();
        dlg = std::make_unique<CPlayerDlg>();
        dlg->show();
        ASSERT_TRUE(WaitFor([&] { return !MainEngine()->calls.isEmpty(); }));
        auto* loading = static_cast<ScriptedFlashEngine*>(dlg->Loading()->Flash().Engine());
        // The main engine is told to hold before its movie is set and played; Release follows only
        // when the loading movie's turn ends.
        const QStringList held{"Hold", "SetMovie(" + QString::fromStdString(ws) + "/vellmain.swf)",
                               "Play"};
        EXPECT_EQ(MainEngine()->calls, held);
        if (turn == Loading::Fails)
            loading->RaiseMovieFailed("Invalid SWF");
        if (turn == Loading::Draws)
            loading->RaiseFirstFrame();
        // A draw or a failure releases the main movie at once, so the check below follows
        // directly; only NeverDraws has to wait for the limit.
        if (turn == Loading::NeverDraws) {  // otherwise let go at once, not at the limit
            EXPECT_TRUE(WaitFor([&] { return MainEngine()->calls.size() > held.size(); }));
        }
        EXPECT_EQ(MainEngine()->calls, held + QStringList{"Release"});
        // Each pass builds a fresh issue and dialog.
        dlg.reset();
    }
}

TEST_F(WindowsTest, Layouts) {
    // The configured window is 1024 by 768, with the title strip shown.
    StandardIssue("<MSG><Wnd Width='1024' Height='768' bShowTitle='TRUE'/></MSG>");
    Start();
    MainEngine()->RaiseFSCommand("start", "");
    EXPECT_EQ(dlg->Flash().Window()->geometry(), QRect(0, 16, 1024, 752));  // (0,16) to (1024,768)
    MainEngine()->RaiseFSCommand("MAX_WINDOW", "");
    // MAX_WINDOW fills the screen, and the movie then covers the whole window, strip included.
    EXPECT_EQ(dlg->geometry(), QRect(0, 0, Screen().width(), Screen().height()));
    EXPECT_EQ(dlg->Flash().Window()->geometry(), QRect(0, 0, Screen().width(), Screen().height()));
    // set_window goes back to the configured size.
    MainEngine()->RaiseFSCommand("set_window", "");
    EXPECT_EQ(dlg->size(), QSize(1024, 768));
    MainEngine()->RaiseFlashCall(
        Invoke("brivol_windowsize", "<number>300</number><number>200</number>"));
    EXPECT_EQ(dlg->geometry(), QRect(0, 0, 300, 200));
    EXPECT_EQ(dlg->Flash().Window()->geometry(),
              QRect(0, 16, 1024, 752));  // the movie keeps its place
}

TEST_F(WindowsTest, NoTitleStripAndACustomBitmap) {
    QImage bmp(4, 4, QImage::Format_RGB888);
    bmp.fill(Qt::red);
    // The bitmap is saved, then packaged by its bytes as t.bmp, which TBKbmp names.
    const QString path = QString::fromStdString(tmp / "t.bmp");
    ASSERT_TRUE(bmp.save(path, "BMP"));
    Package({{"l.swf", "L"},
             {"config.xml", "<MSG><Wnd TBKbmp='t.bmp' bShowTitle='no'/></MSG>"},
             {"vellmain.swf", "M"},
             {"t.bmp", test::ReadFile(path.toStdString())}});
    Start();
    MainEngine()->RaiseFSCommand("start", "");
    // With no strip the movie fills the whole default 600 by 500 window from (0,0).
    EXPECT_EQ(dlg->Flash().Window()->geometry(), QRect(0, 0, 600, 500));
    // A red first pixel shows that the packaged bitmap was used instead of the built-in one.
    EXPECT_EQ(dlg->TitleBitmap().toImage().pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(WindowsTest, EnterNeverClosesAndRightClicksAreSwallowed) {
    StandardIssue();
    Start();
    MainEngine()->RaiseFSCommand("start", "");
    // Neither the main Return key nor the keypad Enter key closes the dialog.
    QTest::keyClick(dlg.get(), Qt::Key_Return);
    QTest::keyClick(dlg.get(), Qt::Key_Enter);
    EXPECT_TRUE(dlg->isVisible());
    // Counts presses that reach the movie widget and returns false, so it takes nothing away from
    // it.
    struct Counter : QObject {
        int presses = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress)
                ++presses;
            return false;
        }
    } counter;
    QWidget* movie = dlg->Flash().Window();
    movie->installEventFilter(&counter);
    // The right press is taken before it reaches the movie widget's filters, while the left press
    // gets through.
    QTest::mouseClick(movie, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_EQ(counter.presses, 0);
    QTest::mouseClick(movie, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(counter.presses, 1);
}

TEST_F(WindowsTest, CloseDeletesTheWorkspace) {
    StandardIssue();
    Start();
    ASSERT_TRUE(test::Exists(ws + "/vellmain.swf"));
    // Closing deletes the workspace directory and ends the dialog as Rejected.
    dlg->close();
    EXPECT_FALSE(test::Exists(ws));
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(WindowsTest, QuitFromTheMovieEndsTheDialog) {
    StandardIssue();
    Start();
    // brivol_quit ends the dialog later, not within the call, hence the wait.
    MainEngine()->RaiseFlashCall(Invoke("brivol_quit"));
    ASSERT_TRUE(WaitFor([&] { return !dlg->isVisible(); }));
    EXPECT_FALSE(test::Exists(ws));
}

TEST_F(WindowsTest, TrayMenuFollowsTheWindow) {
    StandardIssue();
    Start();
    MainEngine()->RaiseFSCommand("start", "");
    // The menu is rebuilt on each call, so its entries follow the window's current state.
    auto texts = [&] {
        QStringList t;
        for (QAction* a : dlg->Tray().BuildMenu()->actions())
            t << a->text();
        return t;
    };
    EXPECT_EQ(texts(), (QStringList{"隐藏主窗口", "退出"}));
    // brivol_systray 1 shows the icon and records it in the player state.
    MainEngine()->RaiseFlashCall(Invoke("brivol_systray", "<number>1</number>"));
    EXPECT_TRUE(dlg->State().m_trayShown);
    EXPECT_TRUE(dlg->Tray().IsShown());
    EXPECT_EQ(dlg->Tray().ToolTip(), "点击右键弹出菜单!");
    // With no tray host to draw the icon (none here) the window waits on the task
    // bar rather than hidden for good; the movie still sees its icon kept.
    EXPECT_FALSE(dlg->Tray().OnScreen());
    MainEngine()->RaiseFSCommand("min_window", "");
    EXPECT_TRUE(dlg->isMinimized());
    EXPECT_TRUE(dlg->State().m_trayShown);
    EXPECT_EQ(texts(), (QStringList{"显示主窗口", "退出"}));
    // A double click restores a minimised window and keeps the icon.
    dlg->Tray().OnActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(dlg->isVisible() && !dlg->isMinimized());
    EXPECT_TRUE(dlg->Tray().IsShown());
    MainEngine()->RaiseFlashCall(Invoke("brivol_hidewindow"));
    EXPECT_TRUE(dlg->isMinimized());
    // brivol_systray 0 removes the icon again.
    MainEngine()->RaiseFlashCall(Invoke("brivol_systray", "<number>0</number>"));
    EXPECT_FALSE(dlg->Tray().IsShown());
    // The tray's exit command closes the dialog.
    dlg->Tray().OnCommand(TrayIcon::ID_TRAY_EXIT);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(WindowsTest, ControlThatCannotBeCreated) {
    StandardIssue();
    // Without scripted engines the control cannot be created, so a warning box appears and the
    // dialog ends as Accepted, unlike the Rejected of a close.
    UseScriptedEngines(false);
    dlg = std::make_unique<CPlayerDlg>();
    dlg->show();
    ASSERT_TRUE(WaitFor([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(boxes.boxes[0].text, u"创建flash播放器失败!\r\n请注册高于8.0版本的flash控件");
    EXPECT_EQ(boxes.boxes[0].caption, u"提示");
    EXPECT_EQ(boxes.boxes[0].style, platform::MB_ICONWARNING);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

TEST_F(WindowsTest, DamagedPackagesEndThePlayer) {
    // A file list that does not parse extracts nothing: no main movie, so the
    // Player says so and ends instead of staying hidden.
    test::WriteFile(tmp / "issue", test::AppendedPackage("EXE", "data", "<FileList"));
    // The player opens the package file named by g_exePath.
    g_exePath = test::U16(tmp / "issue");
    dlg = std::make_unique<CPlayerDlg>();
    dlg->show();
    ASSERT_TRUE(WaitFor([&] { return !dlg->isVisible(); }));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, u"这个文件里没有杂志，无法打开。");
    EXPECT_EQ(dlg->ExitCode(), 1);
}

TEST_F(WindowsTest, EachReasonAnIssueCannotOpenHasItsMessage) {
    // Opens the issue in g_exePath and expects it to end with `message`.
    const auto failsWith = [&](const std::u16string& message) {
        boxes.boxes.clear();
        dlg = std::make_unique<CPlayerDlg>();
        dlg->show();
        ASSERT_TRUE(WaitFor([&] { return dlg->Ended(); }));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, message);
        EXPECT_EQ(dlg->ExitCode(), 1);
        dlg.reset();
    };
    // Data the file does not hold: damaged.
    test::WriteFile(tmp / "issue", test::AppendedPackage(
                                       "EXE!", "ab", test::FileListXml({{"a.swf", "900", "4"}})));
    g_exePath = test::U16(tmp / "issue");
    failsWith(u"本期杂志已损坏，无法打开。");
    // A sound package without its main movie.
    Package({{"loading.swf", "LOAD"}, {"config.xml", "<MSG/>"}});
    failsWith(u"本期杂志缺少主影片 vellmain.swf，无法打开。");
}

TEST_F(WindowsTest, AnUnreadablePackageEndsThePlayerAfterItsMessage) {
    // The path names no file; at least one box appears, and only the first is checked.
    g_exePath = test::U16(tmp / "no-such-file");
    dlg = std::make_unique<CPlayerDlg>();
    dlg->show();
    ASSERT_TRUE(WaitFor([&] { return !dlg->isVisible(); }));
    ASSERT_GE(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, u"无法打开本EXE文件!");
}

TEST_F(WindowsTest, APackageWithoutConfigStillStartsItsMovie) {
    Package({{"loading.swf", "L"}, {"vellmain.swf", "M"}});
    Start();
    // Without config.xml the loading movie is not played, although loading.swf is present.
    EXPECT_FALSE(dlg->Loading()->FlashActive());
    MainEngine()->RaiseFSCommand("start", "");
    EXPECT_EQ(dlg->size(), QSize(600, 500));  // the defaults
    // Named by the issue's file, not "Loading..." for ever.
    EXPECT_EQ(dlg->windowTitle().toStdU16String(), platform::AppName());
}

TEST_F(WindowsTest, SecondaryWindowIds) {
    StandardIssue();
    Package({{"loading.swf", "L"},
             {"config.xml", "<MSG><Wnd/></MSG>"},
             {"vellmain.swf", "M"},
             {"p.swf", "P"}});
    Start();
    MainEngine()->RaiseFSCommand("start", "");
    // Sends brivol_openflashwindow with the path, a create flag, a 300 by 200 size and an id, and
    // returns the movie's answer.
    const auto open = [&](const QString& create, const QString& id, const QString& path = "p.swf") {
        return MainEngine()->RaiseFlashCall(
            Invoke("brivol_openflashwindow", "<string>" + path + "</string><number>" + create +
                                                 "</number><number>300</number><number>200</number>"
                                                 "<number>" +
                                                 id + "</number>"));
    };
    // Creating twice with id 0 answers 0 and then 1, so a created window takes the next id
    // whatever id was asked for.
    EXPECT_EQ(open("1", "0"), "<number>0</number>");
    EXPECT_EQ(open("1", "0"), "<number>1</number>");
    ASSERT_EQ(dlg->SecondaryWindows().size(), 2u);
    CFlashPlayerDlg* first = dlg->SecondaryWindows()[0].get();
    // A new window shows once its movie has drawn, or after its limit at most.
    EXPECT_FALSE(first->isVisible());
    // The first window shows on its first frame; the second never draws and shows when its limit
    // runs out.
    static_cast<ScriptedFlashEngine*>(first->Flash().Engine())->RaiseFirstFrame();
    EXPECT_TRUE(first->isVisible());
    CFlashPlayerDlg* second = dlg->SecondaryWindows()[1].get();
    EXPECT_FALSE(second->isVisible());
    EXPECT_TRUE(WaitFor([&] { return second->isVisible(); }, 1000));
    // A created window is placed 30 right of and 40 below the dialog frame's top-left corner.
    EXPECT_EQ(first->geometry(),
              QRect(dlg->frameGeometry().left() + 30, dlg->frameGeometry().top() + 40, 300, 200));
    EXPECT_EQ(static_cast<ScriptedFlashEngine*>(first->Flash().Engine())->movie,
              QString::fromStdString(ws + "/p.swf"));
    // mid(2) skips the engine's first two calls; closing then sets an empty movie and stops, while
    // the window stays listed.
    first->close();  // only hidden: keeps its id
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(static_cast<ScriptedFlashEngine*>(first->Flash().Engine())->calls.mid(2),
              (QStringList{"SetMovie( )", "Stop"}));
    // Create flag 0 reuses the window with that id and shows it again at (0,0).
    EXPECT_EQ(open("0", "0"), "<number>0</number>");
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->geometry(), QRect(0, 0, 300, 200));
    // Reusing an id no window has answers false.
    EXPECT_EQ(open("0", "5"), "<false/>");
    // LoadMovie gives 1 for a movie path that exists and 0 for one that does not.
    EXPECT_EQ(first->LoadMovie(), 1);
    first->SetMoviePath("/nonexistent.swf");
    EXPECT_EQ(first->LoadMovie(), 0);
    // OnSizing moved the second window to the given rectangle.
    dlg->OnSizing(QRect(10, 20, 400, 300));
    EXPECT_EQ(dlg->SecondaryWindows()[1]->geometry(), QRect(10, 20, 400, 300));
    // Clearing empties the list, so ids start again at 0.
    MainEngine()->RaiseFlashCall(Invoke("brivol_clearallwindow"));
    EXPECT_TRUE(dlg->SecondaryWindows().empty());
    EXPECT_EQ(open("0", "0"), "<number>0</number>");
}

// A window closed before its movie has drawn stays closed.
TEST_F(WindowsTest, ASecondaryWindowClosedBeforeItsFirstFrameStaysClosed) {
    Package({{"loading.swf", "L"},
             {"config.xml", "<MSG><Wnd Width='640' Height='480'/></MSG>"},
             {"vellmain.swf", "M"},
             {"p.swf", "P"}});
    Start();
    MainEngine()->RaiseFSCommand("start", "");
    MainEngine()->RaiseFlashCall(Invoke("brivol_openflashwindow",
                                        "<string>p.swf</string><number>1</number><number>300"
                                        "</number><number>200</number><number>0</number>"));
    ASSERT_EQ(dlg->SecondaryWindows().size(), 1u);
    CFlashPlayerDlg* window = dlg->SecondaryWindows()[0].get();
    window->close();
    PumpFor(100);  // past the time a window waits for its first frame
    EXPECT_FALSE(window->isVisible());
    // A first frame that arrives late does not show a window that was closed.
    static_cast<ScriptedFlashEngine*>(window->Flash().Engine())->RaiseFirstFrame();
    EXPECT_FALSE(window->isVisible());
}
