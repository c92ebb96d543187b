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
enum class MailStep {
    Sent,
    Refused,     // a field with a line break, or one too long for its buffer: nothing sent
    NoServer,    // the server's name did not resolve or it could not be reached in time
    Greeting,    // the server did not greet with 220
    Hello,       // HELO was not answered with 250
    Login,       // the user and password were not accepted (235)
    NotAccepted  // the message itself was not accepted (250)
};

struct MailOutcome {
    MailStep step = MailStep::Sent;
    bool Sent() const { return step == MailStep::Sent; }
};

// What a step means to the person reading a trace.
inline const char* MailStepText(MailStep step) {
    switch (step) {
        case MailStep::Sent:
            return "sent";
        case MailStep::Refused:
            return "not sent: a field holds a line break or is too long";
        case MailStep::NoServer:
            return "not sent: the server could not be reached";
        case MailStep::Greeting:
            return "not sent: the server did not greet";
        case MailStep::Hello:
            return "not sent: the server did not answer HELO";
        case MailStep::Login:
            return "not sent: the server refused the login";
        case MailStep::NotAccepted:
            return "not sent: the server did not accept the message";
    }
    return "?";
}

MailOutcome SendMail(std::u16string_view request);
// The same with the connection settings made explicit (tests use another port).
MailOutcome SendMail(std::u16string_view request, const MailOptions& options);
