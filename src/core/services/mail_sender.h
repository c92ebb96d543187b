#pragma once
// Sends one plain-text e-mail over SMTP with AUTH LOGIN, synchronously. The
// request is "server|user|password|from|recipients|subject|body"; the user and
// password lines go out as given (the caller supplies them in Base64).

#include <string_view>

struct MailOptions {
    int port = 25;
    int connectTimeoutMs = 15'000;
    int readTimeoutMs = 30'000;
};

// How far a message went: sent, or the step at which it stopped.
enum class MailStep { Sent, Refused, NoServer, Greeting, Hello, Login, NotAccepted };

struct MailOutcome {
    MailStep step = MailStep::Sent;
    bool Sent() const { return step == MailStep::Sent; }
};

// What a step means to the person reading a trace.
inline const char* MailStepText(MailStep step) {
    static constexpr const char* kTexts[] = {
        "sent",
        "not sent: a field holds a line break or is too long for its buffer",
        "not sent: the server's name did not resolve, or it could not be reached in time",
        "not sent: the server did not greet with 220",
        "not sent: the server did not answer HELO with 250",
        "not sent: the server refused the user and password",
        "not sent: the server did not accept the message"};
    return kTexts[static_cast<int>(step)];
}

MailOutcome SendMail(std::u16string_view request);
// The same with the connection settings made explicit (tests use another port).
MailOutcome SendMail(std::u16string_view request, const MailOptions& options);
