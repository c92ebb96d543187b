#pragma once
// The reader's desktop as the movies' commands see it: web pages open in the
// reader's browser, mail goes to the server the movie names; the companion control of the
// subscription software does not exist on this platform, so it is never ready and is never asked.

#include "core/bridge/player_host.h"

class ReaderDesktop : public PlayerDesktop {
public:
    void OpenWebPage(const std::u16string& url) override;
    MailOutcome SendMail(std::u16string_view request) override { return ::SendMail(request); }
    void CompanionCommand(const std::u16string&, const std::u16string&,
                          const std::u16string&) override {}
    std::u16string CompanionQuery(const std::u16string&) override { return {}; }
};
