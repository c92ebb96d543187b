// A movie compiled by someone else's tool chain, hosted in the real control:
// its ExternalInterface provider is implemented through FlashCall,
// SetReturnValue and CallFunction, and its trace output must match what its
// authors recorded.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include "core/bridge/external_interface.h"
#include "support/qt_wait.h"
#include "ui/engine/player_scheme.h"
#include "ui/engine/ruffle_engine.h"

namespace {

// Holds the movie under test (test.swf) and the trace output recorded for it (output.txt).
const QString kDir = TESTDATA_DIR "/swfs/avm2_external_interface";

// Lines of the recording that the host writes rather than the movie: they are dropped from the
// movie's expected lines and checked one by one further down.
bool IsProviderLine(const QString& l) {
    return l.startsWith("[ExternalInterface]") || l.startsWith("After calling") ||
           l.startsWith("Before calling");
}

// CallFunction answers an empty string when the movie returns nothing, so that case reads as
// "<undefined/>"; the last `callWith` line relies on this.
QString Describe(const QString& xml) {
    return xml.isEmpty() ? "<undefined/>" : xml;
}

}  // namespace

TEST(RuffleTestdata, ExternalInterfaceOutputMatchesTheRecording) {
    QFile expectedFile(kDir + "/output.txt");
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly));
    // A file that ends in a newline gives a last empty entry here; it is trimmed off before the
    // lines are compared.
    const QStringList expected = QString::fromUtf8(expectedFile.readAll()).split('\n');

    QTemporaryDir ws;
    ASSERT_TRUE(QFile::copy(kDir + "/test.swf", ws.filePath("test.swf")));
    // Must come before SetMovie, so that the movie's path inside the workspace can be served.
    PlayerSchemeHandler::Instance().SetWorkspace(ws.path());

    QWidget window;
    window.resize(320, 240);
    window.show();
    RuffleEngine engine(&window);
    engine.Widget()->setGeometry(0, 0, 320, 240);
    engine.Widget()->show();
    QStringList movieLines, providerLines, engineMessages;
    // "[trace] " is 8 characters, so mid(8) keeps only the movie's own text; every other message,
    // such as the engine's Error #2023 report, goes to engineMessages.
    engine.onTrace = [&](const QString& m) {
        if (m.startsWith("[trace] ")) {
            movieLines << m.mid(8);
        } else {
            engineMessages << m;
        }
    };
    // A failing ASSERT_TRUE in this lambda only returns from the lambda, so the movie's call then
    // gets no answer set.
    engine.SetEvents({.flashCall = [&](const QString& text) {
        InvokeRequest request;
        ASSERT_TRUE(request.Decode(text.toStdU16String()));
        const QString name = QString::fromStdU16String(request.Name());
        if (name == "ping") {
            providerLines << "[ExternalInterface] ping";
            engine.SetReturnValue("<string>Pong!</string>");
        } else if (name == "trace") {
            const QString args = text.mid(text.indexOf("<arguments>"));
            providerLines << "[ExternalInterface] trace: " + args;
            engine.SetReturnValue("<string>Traced!</string>");
        } else if (name == "reentry") {
            providerLines << "[ExternalInterface] starting reentry";
            // Re-entry: the host calls the movie's `callWith` while the movie's own call still
            // waits, and hands the nested answer back as this call's reply.
            engine.SetReturnValue(
                engine.CallFunction("<invoke name=\"callWith\" "
                                    "returntype=\"xml\"><arguments><string>trace</string>"
                                    "<string>successful reentry!</string></arguments></invoke>"));
        } else {
            // Every other name gets null as its reply.
            engine.SetReturnValue("<null/>");
        }
    }});
    engine.SetMovie(ws.filePath("test.swf"));
    // The movie's script has ended once its last trace and the engine's Error #2023 report have
    // both arrived.
    ASSERT_TRUE(WaitFor([&] { return movieLines.contains("/// callWith() end"); }));
    // The script's end: its last trace, then the engine's report of the class it
    // cannot link.
    ASSERT_TRUE(WaitFor([&] { return engineMessages.join('\n').contains("Error #2023"); }));

    // Wraps the arguments in an invoke that asks for an XML reply, and passes the answer through
    // Describe.
    const auto call = [&](const QString& name, const QString& args) {
        return Describe(engine.CallFunction("<invoke name=\"" + name +
                                            "\" returntype=\"xml\"><arguments>" + args +
                                            "</arguments></invoke>"));
    };
    providerLines << "After calling `parrot` with a string: " +
                         call("parrot", "<string>Hello World!</string>");
    providerLines << "After calling `parrot` with an object: " +
                         call("parrot",
                              "<object><property id=\"a\"><number>100</number></property>"
                              "<property id=\"b\"><string>string</string></property></object>");
    // Its answer is not kept: the recording has no line for it.
    call("freestanding", "<string>Hello World!</string>");
    providerLines << "Before calling `removeMe`";
    providerLines << "After calling `removeMe`: " + call("removeMe", "");
    providerLines
        << "After calling `callWith` with a complex payload: " +
               call("callWith",
                    "<string>trace</string><array><property id=\"0\"><string>string</string>"
                    "</property><property id=\"1\"><number>100</number></property>"
                    "<property id=\"2\"><null/></property><property id=\"3\"><false/>"
                    "</property></array>");
    // The complex `callWith` makes the movie run callWith a second time, so its end trace shows up
    // twice.
    ASSERT_TRUE(WaitFor([&] { return movieLines.count("/// callWith() end") == 2; }));
    PumpFor(100);  // nothing more may follow

    // The movie's own lines, exactly and in order. The one error line is the
    // engine's own report, not a trace.
    QStringList expectedMovie;
    for (const QString& l : expected) {
        // The recording holds the engine's error as a line of its own; here it arrives as an
        // engine message, not as a trace.
        if (!IsProviderLine(l) && !l.startsWith("TypeError: Error #2023"))
            expectedMovie << l;
    }
    // Trailing blank lines are dropped on both sides, so a final newline on either one cannot make
    // the comparison fail.
    while (!expectedMovie.isEmpty() && expectedMovie.last().isEmpty())
        expectedMovie.removeLast();
    while (!movieLines.isEmpty() && movieLines.last().isEmpty())
        movieLines.removeLast();
    EXPECT_EQ(movieLines.join('\n').toStdString(), expectedMovie.join('\n').toStdString());
    EXPECT_TRUE(engineMessages.join('\n').contains("Error #2023"));

    // The provider's lines by meaning.
    ASSERT_EQ(providerLines.size(), 9) << providerLines.join('\n').toStdString();
    EXPECT_EQ(providerLines[0], "[ExternalInterface] ping");
    EXPECT_EQ(providerLines[1], "[ExternalInterface] starting reentry");
    EXPECT_EQ(providerLines[2],
              "[ExternalInterface] trace: <arguments><string>successful "
              "reentry!</string></arguments></invoke>");
    EXPECT_EQ(providerLines[3],
              "After calling `parrot` with a string: <string>Hello World!</string>");
    // The object's two properties are checked one at a time, so their order does not matter.
    EXPECT_TRUE(providerLines[4].contains("<property id=\"a\"><number>100</number></property>"));
    EXPECT_TRUE(providerLines[4].contains("<property id=\"b\"><string>string</string></property>"));
    EXPECT_EQ(providerLines[5], "Before calling `removeMe`");
    // A removed callback may answer either null or nothing at all.
    EXPECT_TRUE(providerLines[6].endsWith("<null/>") || providerLines[6].endsWith("<undefined/>"))
        << providerLines[6].toStdString();
    EXPECT_EQ(providerLines[7],
              "[ExternalInterface] trace: <arguments><array><property id=\"0\"><string>string"
              "</string></property><property id=\"1\"><number>100</number></property>"
              "<property id=\"2\"><null/></property><property id=\"3\"><false/></property>"
              "</array></arguments></invoke>");
    // `callWith` returns nothing, so Describe turns its empty answer into "<undefined/>".
    EXPECT_EQ(providerLines[8], "After calling `callWith` with a complex payload: <undefined/>");
}
