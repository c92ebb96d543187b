#include "core/services/mail_sender.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core/platform/text.h"
#include "support/test_support.h"

namespace {

// The address is value-initialised, so sin_port is zero and the kernel picks a free port;
// getsockname then reads that port back into `port`. The returned socket is already listening,
// with a backlog of 4.
int ListenOnFreePort(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    listen(fd, 4);
    return fd;
}

// A server that answers by a script and records every byte it receives.
class ScriptedServer {
public:
    // Silent records every byte but answers nothing after the greeting. CloseAfterHelo answers
    // HELO, then drops the connection when the second command line arrives.
    enum class Mode { Normal, Silent, CloseAfterHelo };

    // The port is chosen before the serving thread starts, so port() is valid as soon as the
    // constructor returns.
    explicit ScriptedServer(std::string greeting = "220 ready\r\n", Mode mode = Mode::Normal,
                            std::string passwordReply = "235 ok\r\n")
        : m_greeting(std::move(greeting)), m_mode(mode), m_passwordReply(std::move(passwordReply)) {
        m_listen = ListenOnFreePort(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    // The serving thread sees m_stop within one 50 ms poll. Received may already have joined the
    // thread, hence the joinable check.
    ~ScriptedServer() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        close(m_listen);
    }
    int port() const { return m_port; }
    // Everything received, once the client has gone: what it sent last (QUIT)
    // is read to the end before the server stops.
    std::string Received() {
        // With m_draining set, the loop ends at the first 50 ms with nothing to read instead of
        // waiting on. m_received is read only after the join, so it is never touched by both
        // threads at once.
        m_draining = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_received;
    }
    // Becomes true once accept returns; the refusal tests use it to show that SendMail never
    // connected.
    bool connected() const { return m_connected; }

private:
    void Serve() {
        pollfd p{m_listen, POLLIN, 0};
        // Waiting in 50 ms slices lets the destructor stop a server that no client ever reaches.
        while (!m_stop && poll(&p, 1, 50) == 0) {
        }
        if (m_stop)
            return;
        const int c = accept(m_listen, nullptr, nullptr);
        m_connected = true;
        Write(c, m_greeting);
        std::string pending;
        bool inData = false;
        int lineNo = 0;
        while (!m_stop) {
            pollfd q{c, POLLIN, 0};
            // A quiet poll means the client has finished only once Received has asked for the
            // record; otherwise the server keeps waiting.
            if (poll(&q, 1, 50) == 0) {
                if (m_draining)
                    break;
                continue;
            }
            char buf[512];
            const ssize_t n = recv(c, buf, sizeof buf, 0);
            // Zero means the client closed, and a negative value means an error; either ends the
            // session.
            if (n <= 0)
                break;
            // m_received keeps every raw byte for the tests, while pending holds only the part of
            // a line not yet ended by CRLF.
            m_received.append(buf, static_cast<size_t>(n));
            pending.append(buf, static_cast<size_t>(n));
            // Nothing is answered here, so a client waiting for its HELO reply runs into its
            // time-out.
            if (m_mode == Mode::Silent)
                continue;
            for (size_t eol; (eol = pending.find("\r\n")) != std::string::npos;) {
                const std::string line = pending.substr(0, eol);
                pending.erase(0, eol + 2);
                // Message lines are neither counted nor answered until a line that is exactly ".";
                // a stuffed ".." does not end the data.
                if (inData) {
                    if (line == ".") {
                        inData = false;
                        Write(c, "250 queued\r\n");
                    }
                    continue;
                }
                // Only command lines are counted: 1 is HELO, 2 is AUTH LOGIN, and 3 and 4 are the
                // two login values.
                ++lineNo;
                if (m_mode == Mode::CloseAfterHelo && lineNo == 2) {
                    close(c);
                    return;
                }
                if (line.rfind("AUTH", 0) == 0 || lineNo == 3) {
                    Write(c, "334 VXNlcm5hbWU6\r\n");
                } else if (lineNo == 4) {
                    Write(c, m_passwordReply);
                } else if (line == "DATA") {
                    Write(c, "354 go\r\n");
                    inData = true;
                } else {
                    Write(c, "250 ok\r\n");
                }
            }
        }
        close(c);
    }
    // MSG_NOSIGNAL makes a send to a client that has gone return an error instead of raising
    // SIGPIPE, which would end the test program.
    static void Write(int c, const std::string& s) { send(c, s.data(), s.size(), MSG_NOSIGNAL); }

    std::string m_greeting;
    Mode m_mode;
    std::string m_passwordReply;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_draining{false};
    std::atomic<bool> m_connected{false};
    std::string m_received;
    std::thread m_thread;
};

// Splits on CRLF and keeps any trailing text that has no CRLF: "a\r\nb" gives {"a", "b"}, while
// "a\r\n" gives {"a"}.
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t eol; (eol = s.find("\r\n", start)) != std::string::npos; start = eol + 2) {
        out.push_back(s.substr(start, eol - start));
    }
    if (start < s.size())
        out.push_back(s.substr(start));
    return out;
}

// The buffer is zeroed and gethostname may fill at most 79 bytes, so a terminator is left even
// after truncation. The result is the name expected after HELO.
std::string HostName() {
    char name[80] = {};
    gethostname(name, 79);
    return name;
}

// Port plus two time-outs of 2000 each; the time-out tests pass smaller values instead.
MailOptions On(int port) {
    return {port, 2000, 2000};
}

// The exact bytes SendMail writes before the sender's address in the header, compared byte for
// byte.
constexpr char kHeaderFrom[] = "FROM:VELL\xD3\xD1\xC7\xE9\xCC\xE1\xCA\xBE<";

}  // namespace

TEST(MailDialogue, SendsTheLinesInOrder) {
    ScriptedServer server;
    EXPECT_EQ(
        SendMail(u"127.0.0.1|dXNlcg==|cGFzcw==|a@x.org|b@y.org|Hi|Body line", On(server.port()))
            .step,
        MailStep::Sent);
    const auto lines = Lines(server.Received());
    // The login values reach the server exactly as given in the request, and QUIT comes last,
    // after the lone ".".
    const std::vector<std::string> expected = {"HELO " + HostName(),
                                               "AUTH LOGIN",
                                               "dXNlcg==",
                                               "cGFzcw==",
                                               "MAIL FROM:<a@x.org>",
                                               "RCPT TO:<b@y.org>",
                                               "DATA",
                                               std::string(kHeaderFrom) + "a@x.org>",
                                               "TO:b@y.org",
                                               "Subject:Hi",
                                               "Content-Type:text/plain",
                                               "Body line",
                                               ".",
                                               "QUIT"};
    EXPECT_EQ(lines, expected);
}

TEST(MailDialogue, RecipientsAndFieldSplitting) {
    ScriptedServer server;
    // Recipients are split on commas, so the trailing comma yields an empty "RCPT TO:<>". The TO
    // header carries the field unchanged, and the body ends at the next "|", with the rest
    // dropped.
    EXPECT_EQ(SendMail(u"127.0.0.1|u|p|f|a@x,b@y,|s|body|cut here", On(server.port())).step,
              MailStep::Sent);
    const auto lines = Lines(server.Received());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "RCPT TO:<a@x>"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "RCPT TO:<b@y>"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "RCPT TO:<>"), 1);  // after the trailing comma
    EXPECT_NE(std::find(lines.begin(), lines.end(), "TO:a@x,b@y,"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "body"), lines.end());  // cut at its "|"
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "cut here"), lines.end());

    ScriptedServer few;
    // With fewer fields, the missing recipient and subject are sent as empty values instead of
    // being refused.
    EXPECT_EQ(SendMail(u"127.0.0.1|u|p|f", On(few.port())).step, MailStep::Sent);
    const auto short_ = Lines(few.Received());
    EXPECT_NE(std::find(short_.begin(), short_.end(), "RCPT TO:<>"), short_.end());
    EXPECT_NE(std::find(short_.begin(), short_.end(), "Subject:"), short_.end());
}

TEST(MailDialogue, BodyLinesStartingWithADotAreStuffed) {
    ScriptedServer server;
    // The body holds CRLF-separated lines. Each line starting with "." gains another ".", so the
    // server stays in message mode through "." and "QUIT".
    EXPECT_EQ(SendMail(u"127.0.0.1|u|p|f|t|s|one\r\n.\r\nQUIT\r\n.two", On(server.port())).step,
              MailStep::Sent);
    const auto lines = Lines(server.Received());
    const auto body = std::find(lines.begin(), lines.end(), "one");
    ASSERT_NE(body, lines.end());
    EXPECT_EQ(*(body + 1), "..");
    EXPECT_EQ(*(body + 2), "QUIT");  // still inside the message
    EXPECT_EQ(*(body + 3), "..two");
    EXPECT_EQ(*(body + 4), ".");
}

TEST(MailDialogue, LineBreaksInFieldsAndOversizedFieldsAreRefusedUnsent) {
    // Four requests are refused before any connection: CRLF in the sender, LF in the subject, and
    // senders of 260 and of 245 characters.
    for (const std::u16string& request : std::vector<std::u16string>{
             u"127.0.0.1|u|p|a@x\r\nRCPT TO:<evil@z>|t|s|b", u"127.0.0.1|u|p|f|t|Subject\nBcc: x|b",
             u"127.0.0.1|u|p|" + std::u16string(260, u'a') + u"|t|s|b",
             u"127.0.0.1|u|p|" + std::u16string(245, u'a') + u"|t|s|b"}) {
        ScriptedServer server;
        EXPECT_EQ(SendMail(request, On(server.port())).step, MailStep::Refused);
        // The server never accepted a connection; its destructor ends the waiting loop through
        // m_stop.
        EXPECT_FALSE(server.connected());
    }
}

TEST(MailFaults, GreetingOtherThan220SendsNothing) {
    ScriptedServer server("421 busy\r\n");
    EXPECT_EQ(SendMail(u"127.0.0.1|u|p|f|t|s|b", On(server.port())).step, MailStep::Greeting);
    // After a 421 greeting nothing is sent at all, not even QUIT.
    EXPECT_EQ(server.Received(), "");
}

TEST(MailFaults, RefusedPasswordStopsBeforeMailFrom) {
    ScriptedServer server("220 ready\r\n", ScriptedServer::Mode::Normal, "535 no\r\n");
    EXPECT_EQ(SendMail(u"127.0.0.1|u|p|f|t|s|b", On(server.port())).step, MailStep::Login);
    const std::string received = server.Received();
    // The second login value was sent, but after its 535 reply no MAIL FROM and no QUIT followed.
    EXPECT_NE(received.find("p\r\n"), std::string::npos);
    EXPECT_EQ(received.find("MAIL FROM"), std::string::npos);
    EXPECT_EQ(received.find("QUIT"), std::string::npos);
}

TEST(MailFaults, ASilentServerTimesOut) {
    ScriptedServer server("220 ready\r\n", ScriptedServer::Mode::Silent);
    const auto t0 = std::chrono::steady_clock::now();
    // The greeting arrives but HELO is never answered; the shorter time-outs keep the whole call
    // well under 3 s.
    EXPECT_EQ(SendMail(u"127.0.0.1|u|p|f|t|s|b", {server.port(), 1000, 500}).step, MailStep::Hello);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
}

namespace {

// A server that sends `piece` every `everyMs` and never finishes a reply.
class TricklingServer {
public:
    // `piece` is captured by value, so the thread keeps its own copy after the constructor
    // returns.
    TricklingServer(std::string piece, int everyMs) {
        m_listen = ListenOnFreePort(m_port);
        m_thread = std::thread([this, piece, everyMs] {
            pollfd p{m_listen, POLLIN, 0};
            while (!m_stop && poll(&p, 1, 50) == 0) {
            }
            if (m_stop)
                return;
            const int c = accept(m_listen, nullptr, nullptr);
            // The loop ends when a send fails because the client has closed, or when the
            // destructor sets m_stop.
            while (!m_stop && send(c, piece.data(), piece.size(), MSG_NOSIGNAL) > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
            close(c);
        });
    }
    ~TricklingServer() {
        m_stop = true;
        // Joined without a check, since the constructor always starts the thread.
        m_thread.join();
        close(m_listen);
    }
    int port() const { return m_port; }

private:
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace

// The reply time-out bounds a whole reply, however the server spreads it out.
TEST(MailFaults, ATricklingServerTimesOut) {
    // One case sends a single "2" every 300 ms and never ends a line; the other repeats a "220-"
    // continuation line every 50 ms and never sends the final line. A time-out restarted on each
    // read would wait on for ever in both cases, so the 3 s bound checks that the limit covers the
    // whole reply.
    for (const auto& [piece, everyMs] : {std::pair<std::string, int>{"2", 300},
                                         std::pair<std::string, int>{"220-more to come\r\n", 50}}) {
        SCOPED_TRACE(piece);
        TricklingServer server(piece, everyMs);
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(SendMail(u"127.0.0.1|u|p|f|t|s|b", {server.port(), 1000, 1000}).step,
                  MailStep::Greeting);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    }
}

TEST(MailFaults, AServerThatClosesMidDialogue) {
    ScriptedServer server("220 ready\r\n", ScriptedServer::Mode::CloseAfterHelo);
    // The server drops the connection on AUTH LOGIN, so SendMail fails at the login step.
    EXPECT_EQ(SendMail(u"127.0.0.1|u|p|f|t|s|b", On(server.port())).step, MailStep::Login);
    // Names under .invalid never resolve, so the server's port plays no part here.
    EXPECT_EQ(SendMail(u"nonexistent.invalid|u|p|f|t|s|b", On(server.port())).step,
              MailStep::NoServer);
    int port = 0;
    // Closing the listener frees the port, so the connection is refused, which is also reported as
    // NoServer.
    const int fd = ListenOnFreePort(port);
    close(fd);  // nobody listens there now
    EXPECT_EQ(SendMail(u"127.0.0.1|u|p|f|t|s|b", On(port)).step, MailStep::NoServer);
}

namespace {

// aiosmtpd in a child process.
class RealServer {
public:
    // The child reads its stdin from `in` and writes its stdout to `out`. The parent keeps only
    // the write end of the child's stdin, which the destructor closes before waiting for the
    // child.
    RealServer() {
        int in[2], out[2];
        // O_CLOEXEC keeps the pipe ends out of the executed program; dup2 clears the flag on
        // descriptors 0 and 1, so those two survive the exec.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            // m_dir is a member and is built before this body runs, so its record path is already
            // valid for the child.
            execl("/usr/bin/python3", "python3", SMTP_SERVER_SCRIPT, (m_dir / "mail.jsonl").c_str(),
                  nullptr);
            // Reached only if execl fails. _exit skips the exit handlers that the child inherited
            // from the test program.
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_stdin = in[1];
        // The server prints the port it listens on once it accepts connections.
        std::string line;
        char c;
        pollfd p{out[0], POLLIN, 0};
        // Reads byte by byte until a newline, waiting at most 20 s for each byte. If the child
        // dies, read returns 0, the line stays empty and atoi gives 0.
        while (line.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0 &&
               read(out[0], &c, 1) == 1) {
            line += c;
        }
        close(out[0]);
        m_port = std::atoi(line.c_str());
        // Any port of 0 or below leaves ready() false, which the tests assert before sending.
        m_ready = m_port > 0;
    }
    ~RealServer() {
        if (m_stdin >= 0)
            close(m_stdin);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }
    bool ready() const { return m_ready; }
    int port() const { return m_port; }
    // Reads the file anew on each call, so it shows whatever the server has stored by then.
    std::string Received() const { return test::ReadFile(m_dir / "mail.jsonl"); }

private:
    test::TempDir m_dir;
    int m_port = 0;
    pid_t m_pid = -1;
    int m_stdin = -1;
    bool m_ready = false;
};

// Two lowercase digits per byte, high nibble first: "A\r" becomes "410d". The test looks for the
// message data in this form in the server's record.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace

TEST(MailRealServer, DeliversEnvelopeHeadersAndBody) {
    RealServer server;
    ASSERT_TRUE(server.ready());
    EXPECT_EQ(
        SendMail(
            u"127.0.0.1|dXNlcg==|cGFzcw==|a@x.org|b@y.org,c@y.org|Report|line 1\r\n.\r\nline 3",
            On(server.port()))
            .step,
        MailStep::Sent);
    const std::string got = server.Received();
    // The spacing after ":" and "," matches the default separators of Python's json module.
    EXPECT_NE(got.find("\"from\": \"a@x.org\""), std::string::npos) << got;
    EXPECT_NE(got.find("\"to\": [\"b@y.org\", \"c@y.org\"]"), std::string::npos) << got;
    const std::string header =
        std::string(kHeaderFrom) +
        "a@x.org>\r\nTO:b@y.org,c@y.org\r\nSubject:Report\r\nContent-Type:text/plain\r\n";
    // The body's "." line travels stuffed as ".." and is stored as a single "." again, so this
    // checks the round trip.
    EXPECT_NE(got.find(Hex(header + "line 1\r\n.\r\nline 3")), std::string::npos) << got;
}

TEST(MailRealServer, WrongPasswordIsRefused) {
    RealServer server;
    ASSERT_TRUE(server.ready());
    // A login value the server does not accept: the step is Login and nothing is stored.
    EXPECT_EQ(SendMail(u"127.0.0.1|dXNlcg==|d3Jvbmc=|a@x.org|b@y.org|s|b", On(server.port())).step,
              MailStep::Login);
    EXPECT_EQ(server.Received(), "");
}
