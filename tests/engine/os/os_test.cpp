// The system facilities: which links open, and what the headless system records for the dump.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/os/os.h"

namespace vx {
namespace {

// Checks which links and apps the system layer agrees to open, and what HeadlessOs remembers of
// the requests made to it. Links run as a table of cases, and a refusal must show in three places:
// the return value, the list of opened links and the log. The records belong to one HeadlessOs, so
// a test starts with empty ones, but the log is shared and has to be drained before the call under
// test.
struct UrlCase {
    const char* url;
    bool opens;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of UrlCase.
void PrintTo(const UrlCase& c, std::ostream* out) { *out << (c.opens ? "opens" : "refused"); }

class OpenUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(OpenUrl, OpensOnlyTheSchemesTheGameUses) {
    HeadlessOs os;
    log::init();
    // Drops lines left by earlier tests, which could otherwise pass for this link's refusal.
    log::takeRecorded();
    EXPECT_EQ(os.openUrl(GetParam().url), GetParam().opens);
    EXPECT_EQ(os.urls().size(), GetParam().opens ? 1u : 0u);
    bool refusalLogged = false;
    for (const std::string& line : log::takeRecorded()) refusalLogged |= line.find("Refused to open") != std::string::npos;
    EXPECT_EQ(refusalLogged, !GetParam().opens);
}

// Schemes match in either case but only as a whole, so "xhttps" is refused, and a line break
// spoils even an https link. Tests are named by index because a link holds characters a test name
// may not.
INSTANTIATE_TEST_SUITE_P(
    Os, OpenUrl,
    ::testing::Values(UrlCase{"https://play.example/store/apps/details?id=com.velorix.game", true},
                      UrlCase{"http://velorix.example", true}, UrlCase{"HTTPS://VELORIX.EXAMPLE", true},
                      UrlCase{"mailto:support@velorix.example?subject=Velorix", true},
                      UrlCase{"sms:?body=Play%20Velorix", true}, UrlCase{"whatsapp://send?text=Play%20Velorix", true},
                      UrlCase{"javascript:alert(1)", false}, UrlCase{"file:///etc/passwd", false},
                      UrlCase{"intent://scan/#Intent;end", false}, UrlCase{"ftp://velorix.example", false},
                      UrlCase{"velorix.example/no-scheme", false}, UrlCase{"", false},
                      UrlCase{"https://velorix.example/\n; rm -rf ~", false}, UrlCase{"xhttps://velorix.example", false}),
    [](const auto& test) { return (test.param.opens ? "Opens" : "Refuses") + std::to_string(test.index); });

TEST(HeadlessOs, RecordsSharesAndInstallQuestionsInOrder) {
    HeadlessOs os;
    os.setInstalled("com.example.other", true);
    os.setInstalled("com.example.gone", true);
    os.setInstalled("com.example.gone", false);
    EXPECT_TRUE(os.isAppInstalled("com.example.other"));
    EXPECT_FALSE(os.isAppInstalled("com.example.gone"));
    EXPECT_FALSE(os.isAppInstalled("com.example.never"));
    // Questions answered with no are recorded too, while setInstalled adds nothing: "gone" was set
    // twice and is listed once.
    EXPECT_EQ(os.installQueries(),
              (std::vector<std::string>{"com.example.other", "com.example.gone", "com.example.never"}));

    os.share("Play Velorix!", "Share via");
    os.share("Second", "");
    ASSERT_EQ(os.shares().size(), 2u);
    EXPECT_EQ(os.shares()[0].text, "Play Velorix!");
    EXPECT_EQ(os.shares()[0].title, "Share via");
    EXPECT_EQ(os.shares()[1].text, "Second");

    EXPECT_FALSE(os.quitRequested());
    os.quit();
    EXPECT_TRUE(os.quitRequested());
}

TEST(Os, AsksTheSystemOnlyAboutAppIdentifiers) {
    HeadlessOs os;
    for (const char* id : {"com.whatsapp", "org.example.Game_2", "net.example.my-game", "a"})
        EXPECT_TRUE(isAppId(id)) << id;
    // Dots and hyphens are fine inside an identifier but not at its start; separators, spaces,
    // line breaks and bytes outside ASCII are refused anywhere.
    for (const char* id : {"", ".hidden", "-option", "../../etc/passwd", "com/example", "com example", "com;rm",
                           "com\\example", "line\nbreak", "caf\xc3\xa9"})
        EXPECT_FALSE(isAppId(id)) << id;
    EXPECT_FALSE(isAppId(std::string(256, 'a')));
    // Marked as installed on purpose, so the "no" below can come only from the identifier check,
    // which also runs before the question is recorded.
    os.setInstalled("../../etc/passwd", true);
    EXPECT_FALSE(os.isAppInstalled("../../etc/passwd"));
    EXPECT_TRUE(os.installQueries().empty());
}

TEST(HeadlessOs, StartsOnlyInstalledApps) {
    HeadlessOs os;
    os.setInstalled("com.example.first", true);
    os.setInstalled("com.example.second", true);
    EXPECT_TRUE(os.launchApp("com.example.second"));
    EXPECT_FALSE(os.launchApp("com.example.missing"));
    EXPECT_TRUE(os.launchApp("com.example.first"));
    os.setInstalled("com.example.first", false);
    EXPECT_FALSE(os.launchApp("com.example.first"));
    // Successful starts only, in the order they were made; the two refused ones leave no entry.
    EXPECT_EQ(os.launched(), (std::vector<std::string>{"com.example.second", "com.example.first"}));
}

TEST(HeadlessOs, KnowsTheGamesIdentity) {
    HeadlessOs os;
    EXPECT_EQ(os.applicationIdentifier(), "com.velorix.game");
    EXPECT_EQ(os.productName(), "Velorix");
    EXPECT_EQ(os.version(), appVersion);  // the project's version, configured at build time
}

}  // namespace
}  // namespace vx
