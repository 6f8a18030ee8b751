// The earn screen as a player meets it across closings and launches: the closing interstitial's
// odds, claims that outlast a relaunch on a real store, ids that are not package names, and the
// share links' escaping.
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/ui/ui.h"
#include "game/earn/social_share_button.h"
#include "support/test_game.h"

namespace {

namespace fs = std::filesystem;
using vx::game::SocialShareButton;

constexpr const char* kTwoGames =
    R"(web answer 200 {"url":"http://icons.example/","list":[{"nm":"Alpha","ds":"First","ic":"alpha.png","id":"com.example.alpha"},{"nm":"Beta","ds":"Second","ic":"beta.png","id":"com.example.beta"}]})";

fs::path folderOfThisTest() {
    const char* root = std::getenv("VX_TEST_TMP");
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::path(root ? root : fs::temp_directory_path().string()) / "earn" / test->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(EarnScreen, AboutOneClosingInThreeAsksForTheMoregamesInterstitial) {
    for (std::uint64_t seed : {1u, 7u, 42u}) {
        vx::HeadlessOptions options;
        options.seed = seed;
        TestGame game(options);
        game.run("log expect Load From server\nlog expect Load local");
        game.reachHome();
        game.run("ads interstitial fill on");
        game.wait(1.5);
        int shown = 0;
        constexpr int kClosings = 60;
        for (int i = 0; i < kClosings; ++i) {
            game.run("click EarnButton\nframes 2\nclick CloseButton");
            if (game.dump()["ads"]["interstitial"] == "showing") {
                ++shown;
                EXPECT_EQ(game.dump()["ads"]["interstitalType"], "moregames");
                game.run("ads close");
                game.wait(1.2);  // the next one loads
            }
        }
        EXPECT_GE(shown, kClosings / 3 - 9) << "seed " << seed;
        EXPECT_LE(shown, kClosings / 3 + 9) << "seed " << seed;
    }
}

TEST(EarnScreen, AClaimOutlastsARelaunchAndIsNeverPaidTwice) {
    vx::HeadlessOptions options;
    options.prefsFile = folderOfThisTest() / "prefs.sqlite";
    {
        TestGame game(options);
        game.reachHome();
        game.run(std::string("log expect Load From server\nnet online\nos install com.example.beta\n") + kTwoGames);
        game.run(R"(
            set gems 3
            click EarnButton
            wait 1.5
            click beta.png
            expect gems == 53
        )");
    }
    TestGame game(options);
    game.reachHome();
    game.run(R"(
        log expect Load local
        os install com.example.beta
        expect gems == 53
        click EarnButton
        wait 1
        expect earn.entries.0.state == "Install"
        expect earn.entries.1.state == "Open"
        click beta.png
        expect os.launched == ["com.example.beta"]
        expect gems == 53
    )");
    EXPECT_EQ(game.backend().prefs().getString("com.example.beta"), "clamed");
    EXPECT_EQ(game.backend().prefs().getString("OpenDate"), "01/06/2026");
}

TEST(EarnScreen, AnIdThatIsNoPackageNameNeverClaimsOverTheGamesOwnKeys) {
    TestGame game;
    game.reachHome();
    game.run(R"(
        log expect Load From server
        log expect is not a package name
        net online
        os install Gemescount
        web answer 200 {"url":"http://icons.example/","list":[{"nm":"Trap","ds":"x","ic":"trap.png","id":"Gemescount"}]}
        set gems 12
        click EarnButton
        wait 1
        expect earn.entries.0.state == "Install"
        click trap.png
        expect gems == 12
        expect os.urls == []
    )");
    EXPECT_EQ(game.backend().prefs().getInt("Gemescount"), 12);
}

// An answer inside the 1 MiB cap built to cost: an object of 80,000 members beside the list,
// 150 games with titles and descriptions far longer than a row, and a fault past the 100th game.
std::string hostileAnswer() {
    std::string longText;
    for (int i = 0; i < 70; ++i) longText += "\xc3\xa9" "a";  // é, one character of two bytes
    std::string answer = R"({"url":"http://icons.example/","list":[)";
    for (int i = 0; i < 150; ++i) {
        std::string n = std::to_string(i);
        if (i == 120) answer += R"({"ds":"no name"},)";
        answer += R"({"nm":")" + n + longText + R"(","ds":")" + longText + R"(","ic":"g)" + n + R"(.png","id":"com.example.g)" +
                  n + "\"},";
    }
    answer.back() = ']';
    for (int i = 0; i < 80000; ++i) answer += ",\"m" + std::to_string(i) + "\":0";
    answer += "}";
    return answer;
}

TEST(EarnScreen, AHostileAnswerInsideTheCapIsCutToWhatTheScreenShows) {
    std::string answer = hostileAnswer();
    ASSERT_LE(answer.size(), vx::kServiceAnswerCap);
    TestGame game;
    game.reachHome();
    game.run("log expect Load From server\nnet online\nweb icons fail");
    game.expectLog("151 games listed, the first 100 are shown");
    game.expectLog("100 \"nm\" values cut to 40 characters");
    game.expectLog("100 \"ds\" values cut to 120 characters");
    game.backend().web().answer(200, answer);
    game.run("click EarnButton\nwait 1\nexpect earn.state == \"Listed\"");
    auto earn = game.dump()["earn"];
    ASSERT_EQ(earn["iconImageLink"].size(), 100u);
    EXPECT_EQ(earn["iconImageLink"][99], "g99.png");
    // "éaéa...": chars characters, as the cut leaves them.
    auto leading = [](int chars) {
        std::string text;
        for (int i = 0; i < chars; ++i) text += i % 2 ? "a" : "\xc3\xa9";
        return text;
    };
    auto entries = earn["entries"];
    ASSERT_GT(entries.size(), 7u);
    EXPECT_EQ(entries[7]["title"], "7" + leading(39));
    EXPECT_EQ(entries[0]["description"], leading(120));
    // The request and every icon after it: a few downloads at a time, not a hundred at once.
    game.frames(1);
    EXPECT_LE(game.backend().web().pending(), 4);
}

// A plain answer of that many games: "Game i", icon "gi.png", package "com.example.gi".
std::string longAnswer(int games) {
    std::string answer = R"({"url":"http://icons.example/","list":[)";
    for (int i = 0; i < games; ++i) {
        std::string n = std::to_string(i);
        answer += R"({"nm":"Game )" + n + R"(","ds":"About game )" + n + R"(","ic":"g)" + n + R"(.png","id":"com.example.g)" +
                  n + "\"},";
    }
    answer.back() = ']';
    return answer + "}";
}

// The earn screen open on a long list: 120 games answered, the first 100 listed.
class LongList : public ::testing::Test {
public:
    TestGame game;

    explicit LongList(const char* icons = "web icons ok") {
        game.reachHome();
        game.run(std::string("log expect Load From server\nnet online\nos install com.example.g60\n") + icons);
        game.expectLog("120 games listed, the first 100 are shown");
        game.backend().web().answer(200, longAnswer(120));
        game.run("click EarnButton\nwait 1\nexpect earn.state == \"Listed\"");
    }

    // The rows built: each shows the game at its position, and there are no more of them than
    // the 1590-unit view shows (six rows of 274 and parts of two) and a screenful more.
    vx::app::Json rows() {
        auto entries = game.dump()["earn"]["entries"];
        EXPECT_LE(entries.size(), 15u);
        for (const auto& entry : entries) {
            std::string n = std::to_string(entry["index"].get<int>());
            EXPECT_EQ(entry["name"], "g" + n + ".png");
            EXPECT_EQ(entry["title"], "Game " + n);
            EXPECT_EQ(entry["description"], "About game " + n);
            EXPECT_EQ(entry["package"], "com.example.g" + n);
            EXPECT_EQ(entry["state"], n == "60" ? "Claim" : "Install") << n;
        }
        return entries;
    }
    vx::app::Json row(int index) {
        for (const auto& entry : rows())
            if (entry["index"] == index) return entry;
        ADD_FAILURE() << "no row shows game " << index;
        return {};
    }
    vx::Rect view() { return game.world().findNamed("Viewport")->get<vx::RectTransform>()->rect(); }
    std::string focus() { return game.dump()["focus"]["button"]; }
    bool ringInSight() {
        vx::Rect ring = vx::focusRingAround(*game.world().service<vx::UiSystem>().focused()).outer, shown = view();
        return ring.y >= shown.y - 0.01f && ring.y + ring.height <= shown.y + shown.height + 0.01f;
    }
    void drag(glm::vec2 from, float up) {
        auto& input = game.world().input();
        input.pointer({vx::PointerEvent::Kind::Press, from});
        for (int step = 1; step <= 10; ++step) {
            input.pointer({vx::PointerEvent::Kind::Move, from + glm::vec2(0, up * float(step) / 10)});
            game.frames(1);
        }
        input.pointer({vx::PointerEvent::Kind::Release, from + glm::vec2(0, up)});
        game.frames(1);
    }
};

class LongListIconsFailing : public LongList {
public:
    LongListIconsFailing() : LongList("web icons fail") {}
};

TEST_F(LongListIconsFailing, KeysWalkEveryRowIntoSightAndClaimTheOneInstalled) {
    game.run("set gems 0\nkey down");
    ASSERT_EQ(focus(), "g0.png");
    for (int i = 1; i < 100; ++i) {
        game.run("key down");
        ASSERT_EQ(focus(), "g" + std::to_string(i) + ".png");
        EXPECT_TRUE(ringInSight()) << i;
        if (i % 10 == 0) rows();
        if (i == 60) game.run("key enter\nexpect gems == 50\nwait 0.5");
    }
    game.run("key down");
    EXPECT_EQ(focus(), "SMS");  // the share block's first button: no chat app, no Whatsapp
    // Back up: the claimed game's row, built afresh, opens it; the rows it went to show theirs.
    for (int i = 99; i >= 60; --i) {
        game.run("key up");
        ASSERT_EQ(focus(), "g" + std::to_string(i) + ".png");
    }
    auto entries = game.dump()["earn"]["entries"];
    for (const auto& entry : entries) EXPECT_EQ(entry["state"], entry["index"] == 60 ? "Open" : "Install");
    game.run("key enter\nexpect os.launched == [\"com.example.g60\"]\nexpect gems == 50");
}

TEST_F(LongList, ADragBringsRowsInWithTheirIconsAndATapPressesTheGameUnderIt) {
    game.run("wait 1");
    EXPECT_EQ(row(0)["icon"], "loaded");
    vx::Rect shown = view();
    drag(shown.centre(), 3000);  // about eleven rows
    game.frames(1);
    EXPECT_LE(game.backend().web().pending(), 4);
    // The row the drag began on keeps the focus, and stays built with it; the others are in sight.
    EXPECT_EQ(focus(), "g2.png");
    auto entries = rows();
    EXPECT_EQ(entries[0]["index"], 2);
    EXPECT_GE(entries[1]["index"], 7);
    EXPECT_EQ(row(14)["shine"]["playing"], false);  // its turn comes 14 s after the list
    game.run("wait 1");
    EXPECT_EQ(row(14)["icon"], "loaded");
    vx::GameObject* fourteen = game.world().findNamed("g14.png");
    ASSERT_TRUE(fourteen);
    glm::vec2 at = fourteen->get<vx::RectTransform>()->rect().centre();
    ASSERT_TRUE(shown.contains(at));
    game.world().input().pointer({vx::PointerEvent::Kind::Press, at});
    game.world().input().pointer({vx::PointerEvent::Kind::Release, at});
    game.run("frames 1\nexpect os.urls == [\"https://play.google.com/store/apps/details?id=com.example.g14\"]");
    // Dragged back to the top: the first rows show their icons at once, without a download.
    drag(shown.centre(), -4000);
    EXPECT_EQ(row(0)["icon"], "loaded");
    EXPECT_EQ(row(0)["iconAttempts"], 0);
    game.run("wait 12.5");
    EXPECT_EQ(row(0)["shine"]["playing"], true);
}

// Sets the text of the reward label of the named button's first state image.
void printOnRewardLabel(vx::World& world, std::string_view button, std::string text) {
    vx::GameObject* object = nullptr;
    for (vx::Component* c : world.allComponents())
        if (c->gameObject().name == button && !c->gameObject().destroyRequested()) object = &c->gameObject();
    ASSERT_TRUE(object) << button;
    object->transform().child(object->transform().childCount() - 1)->child(0)->child(0)->gameObject().get<vx::Text>()->text =
        std::move(text);
}

TEST(EarnScreen, ARewardLabelThatIsNoNumberPaysNothingButTheClaimStands) {
    TestGame game;
    game.reachHome();
    game.run(std::string("log expect Load From server\nlog expect is not a number; no gems paid\nnet online\n"
                         "os install com.example.alpha\nset gems 4\n") +
             kTwoGames + "\nclick EarnButton\nwait 1.5\npref str SMSShare");
    printOnRewardLabel(game.world(), "alpha.png", "50 gems");
    printOnRewardLabel(game.world(), "SMS", "");
    game.run(R"(
        app focus
        expect earn.entries.0.amount == null
        click alpha.png
        click SMS
        expect gems == 4
        expect earn.share.1.active == false
        expect prefs.SMSRewardCollectDate == "01/06/2026"
        wait 0.5
        expect earn.entries.0.state == "Open"
    )");
    EXPECT_EQ(game.backend().prefs().getString("com.example.alpha"), "clamed");
    EXPECT_FALSE(game.backend().prefs().has("SMSShare"));
}

TEST(SocialShareButton, EscapesEveryByteButLettersDigitsAndFourMarks) {
    struct Case {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"Win 1+1 #fun", "Win%201%2b1%20%23fun"},
        {"a=b", "a%3db"},
        {"caf\xc3\xa9", "caf%c3%a9"},
        {"()*-._~AZaz09", "()*-._~AZaz09"},
        {"!\"#$%&'", "%21%22%23%24%25%26%27"},
        {":;<=>?@[\\]^{|}", "%3a%3b%3c%3d%3e%3f%40%5b%5c%5d%5e%7b%7c%7d"},
        {"+,/`", "%2b%2c%2f%60"},
        {"\n\t\x7f", "%0a%09%7f"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SocialShareButton::MyEscapeURL(c.text), c.escaped) << c.text;
}

}  // namespace
