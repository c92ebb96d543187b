#include "core/bridge/bridge_protocol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "core/package/window_config.h"
#include "core/platform/text.h"
#include "support/test_support.h"

using namespace bridge_protocol;

// The page's script and the host name the protocol's parts each in their own
// language; a value changed on one side only would break every call silently.
TEST(BridgeProtocol, ThePageScriptUsesTheHostsValues) {
    const std::string js = test::ReadFile(BRIDGE_JS);
    const size_t block = js.find("const PROTOCOL = {");
    ASSERT_NE(block, std::string::npos);
    const std::string protocol = js.substr(block, js.find("};", block) - block);
    const std::pair<const char*, std::string> pairs[] = {
        {"callUrl", kCallUrl},
        {"storageUrl", kStorageUrl},
        {"kindFlashCall", kKindFlashCall},
        {"kindFsCommand", kKindFsCommand},
        {"kindCallResult", kKindCallResult},
        {"kindDrawn", kKindDrawn},
        {"kindMovieFailed", kKindMovieFailed},
        {"opReturn", kOpReturn},
        {"opCall", kOpCall},
    };
    for (const auto& [name, value] : pairs) {
        EXPECT_NE(protocol.find(std::string(name) + ": \"" + value + "\","), std::string::npos)
            << name << " should be \"" << value << "\"";
    }
    EXPECT_NE(protocol.find("hiddenFrameMs: " + std::to_string(kHiddenFrameMs) + ","),
              std::string::npos);
    EXPECT_EQ(std::string(kCallUrl), std::string(kScheme) + "://" + kAppHost + kCallPath);
    EXPECT_EQ(std::string(kStorageUrl), std::string(kScheme) + "://" + kAppHost + kStoragePath);
    EXPECT_EQ(std::string(kFontUrl), std::string(kScheme) + "://" + kAppHost + kFontPath);
    EXPECT_EQ(
        std::string(kHostPageUrl).rfind(std::string(kScheme) + "://" + kAppHost + kPagePrefix, 0),
        0u);
}

// The web page gives the loading movie the Player's head start.
TEST(BridgeProtocol, TheWebPageGivesTheLoadingMovieTheHostsHeadStart) {
    const std::string js = test::ReadFile(SITE_JS);
    EXPECT_NE(js.find("const LOADING_HEAD_START_MS = " + std::to_string(kLoadingHeadStartMs) + ";"),
              std::string::npos);
}

// The page shows the Player's texts from its table (texts.js, made from the
// header at build time): its own files hold no Chinese text, and every text
// they name is in the table (a name missing there would show "undefined").
TEST(BridgeProtocol, TheWebPageHasNoTextsOfItsOwn) {
    std::set<std::string> table;
    const std::string header = test::ReadFile(PLAYER_TEXTS_H);
    const std::regex entry(R"(std::u16string_view (k\w+) =)");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), entry);
         it != std::sregex_iterator(); ++it)
        table.insert((*it)[1]);
    ASSERT_GT(table.size(), 40u);
    const std::regex named(R"((?:playerTexts\.|data-text=")(k\w+))");
    size_t names = 0;
    for (const auto& file : std::filesystem::directory_iterator(WEB_SITE_DIR)) {
        const std::string text = test::ReadFile(file.path());
        const std::u16string units = platform::Utf8ToUtf16(text);
        EXPECT_EQ(std::count_if(units.begin(), units.end(),
                                [](char16_t c) { return c >= 0x3000 && c <= 0x9FFF; }),
                  0)
            << file.path();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), named);
             it != std::sregex_iterator(); ++it, ++names)
            EXPECT_TRUE(table.count((*it)[1])) << file.path() << ": " << (*it)[1];
    }
    EXPECT_GT(names, 10u);
}
