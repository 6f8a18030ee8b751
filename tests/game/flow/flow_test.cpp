// What the flow's scripts cannot see: the escaping of the contact mail's subject, the gem
// counter's frame, the safe area, the dial hand, the fades, the skin and the store across launches.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/ads/ads_manager.h"
#include "game/flow/countdowntimer.h"
#include "game/flow/feedback.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_over_screen_control.h"
#include "game/flow/setting_screen_control.h"
#include "game/flow/splash_screen_manager.h"
#include "game/flow/tostscript.h"
#include "engine/core/screen.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/playfield/game_play_screen_manager.h"
#include "game/playfield/player_manager.h"
#include "support/test_game.h"

using namespace vx::game;

namespace {

TEST(MyEscapeURL, EscapesUnsafeBytesInLowerCaseHexAndSpacesAsPercentTwenty) {
    struct Case {
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {
        {"Velorix  V1.2", "Velorix%20%20V1.2"},
        {"A+B", "A%2bB"},  // a plus of the text stays a plus, never a space
        {"a@b&c;d:e<f>g=h?i", "a%40b%26c%3bd%3ae%3cf%3eg%3dh%3fi"},
        {"\"'/\\!#%$,", "%22%27%2f%5c%21%23%25%24%2c"},
        {"{}|^[]`", "%7b%7d%7c%5e%5b%5d%60"},
        {"tab\there\n", "tab%09here%0a"},
        {"caf\xc3\xa9", "caf%c3%a9"},  // UTF-8 bytes one by one
        {"keep-_.~*()09AZaz", "keep-_.~*()09AZaz"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingScreenControl::MyEscapeURL(c.text), c.escaped) << c.text;
}

TEST(GemCounter, ItsFrameIsEightyUnitsWiderThanTheNumber) {
    TestGame game;
    game.frames(1);
    GameManager& manager = *GameManager::inst.get();
    vx::Text& count = *manager.gemestext.get();
    auto& frame = *count.transform().parent()->gameObject().get<vx::RectTransform>();
    for (int gems : {0, 7, 40, 123456}) {
        game.run("set gems " + std::to_string(gems));
        EXPECT_EQ(count.text, std::to_string(gems));
        EXPECT_FLOAT_EQ(frame.localSize().x, count.preferredWidth() + 80) << gems;
    }
}

TEST(SafeArea, TheMainCanvasFollowsTheSafeAreaWhenItChanges) {
    TestGame game;
    game.frames(1);
    auto& canvas = *GameManager::inst.get()->maincanvas.get()->get<vx::RectTransform>();
    EXPECT_EQ(canvas.anchorMin, glm::vec2(0.0f));
    EXPECT_EQ(canvas.anchorMax, glm::vec2(1.0f));

    // A notch of 96 pixels at the top and rounded corners of 48 at the bottom.
    game.world().service<vx::Screen>().safeArea = {0, 48, 1080, 1920 - 96 - 48};
    game.frames(1);
    EXPECT_FLOAT_EQ(canvas.anchorMin.y, 48.0f / 1920);
    EXPECT_FLOAT_EQ(canvas.anchorMax.y, (1920.0f - 96) / 1920);
    EXPECT_FLOAT_EQ(canvas.anchorMax.x, 1.0f);
    EXPECT_EQ(game.dump()["log"].back(),
              "[debug] New safe area applied to MainCanvas: x=0, y=48, w=1080, h=1776 on full extents w=1080, h=1920");
}

float dialAngle(const Countdowntimer& countdown) {
    return glm::degrees(glm::eulerAngles(countdown.timeline.get()->transform().rotation()).z);
}

TEST(Countdown, TheHandTurnsSixtyDegreesClockwisePerTickAndRestsOnTheLast) {
    TestGame game;
    game.reachHome();
    game.run("set gems 40\nclick StartButton\nset score 15\ntouch mismatch");
    Countdowntimer& countdown = *Countdowntimer::inst.get();
    const float expected[] = {-60, -120, 180, 120, 60, 0};  // -180 .. -360 read back in (-180, 180]
    for (float angle : expected) {
        int before = countdown.timeleft;
        while (countdown.timeleft == before) game.frames(1);
        EXPECT_NEAR(dialAngle(countdown), angle, 1e-3) << "at " << countdown.timeleft;
    }
    glm::quat full = countdown.timeline.get()->transform().rotation();
    while (countdown.timeleft > 0) game.frames(1);
    EXPECT_EQ(countdown.timeline.get()->transform().rotation(), full) << "the tick to 0 leaves the hand";
}

float screenAlpha(const vx::Handle<vx::GameObject>& screen) {
    return screen.get()->get<vx::CanvasGroup>()->alpha;
}

// A death: the camera shakes and the run flashes at once; the offer it brings stays out of sight
// for the moment and then fades in, while its buttons and countdown keep the offer's own times.
TEST(DeathMoment, TheOfferWaitsOutTheMomentAndItsCountdownKeepsTime) {
    TestGame game;
    game.reachHome();
    game.run("set gems 40\nclick StartButton\nset score 15\ntouch mismatch");
    GameManager& flow = *GameManager::inst.get();
    auto* camera = vx::Camera::main(game.world())->gameObject().get<vx::Animation>();
    EXPECT_TRUE(camera->isPlaying(PlayerManager::kDeathClip));
    EXPECT_GT(game.world().findObjectOfType<GamePlayScreenManager>()->deathFlash.get()->color.a, 0.3f);
    EXPECT_EQ(screenAlpha(flow.continuepanel), 0.0f);
    EXPECT_NE(vx::topmostButtonNamed(game.world(), "NoThanksButton"), nullptr);
    game.wait(0.4);
    EXPECT_EQ(screenAlpha(flow.continuepanel), 0.0f);
    EXPECT_EQ(game.world().findObjectOfType<GamePlayScreenManager>()->deathFlash.get()->color.a, 0.0f);
    EXPECT_FALSE(camera->isPlaying());
    game.wait(0.3);
    EXPECT_EQ(screenAlpha(flow.continuepanel), 1.0f);
    EXPECT_EQ(Countdowntimer::inst.get()->timeleft, 7);
    game.wait(0.6);  // 1.3 s after the hit: the first tick came at 1.25 s, as ever
    EXPECT_EQ(Countdowntimer::inst.get()->timeleft, 6);

    // The game over that follows, long after the death, only fades in; its NEW BEST pops once it shows.
    game.click("NoThanksButton");
    vx::GameObject& badge = *game.world().findObjectOfType<GameOverScreenControl>()->newBest.get();
    EXPECT_TRUE(badge.activeSelf());
    EXPECT_LT(badge.transform().localScale.x, 0.5f);
    game.wait(ScreenEntrance::kFadeSeconds + 0.02);
    EXPECT_EQ(screenAlpha(flow.endPanel), 1.0f);
    game.wait(0.35);
    EXPECT_EQ(badge.transform().localScale.x, 1.0f);
}

TEST(Fades, TheToastHoldsForASecondThenFadesByFivePercentEveryTwentiethOfASecond) {
    TestGame game;
    game.reachHome();
    game.run("call GameManager.Instantiate_Tost");
    game.frames(1);  // the toast's first frame starts its clock
    auto& group = *Tostscript::Instance.get()->gameObject().get<vx::CanvasGroup>();
    game.wait(0.98);
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
    game.wait(0.04);
    EXPECT_FLOAT_EQ(group.alpha, 0.95f);
    game.wait(0.5);
    EXPECT_NEAR(group.alpha, 0.45f, 1e-5);
}

// A press anywhere on the toast's bubble reaches no button of the screen under it (the toast
// itself lets presses through), and the bubble stays on the screen above the banner.
TEST(Toast, CoversNoButtonOfTheScreenUnderIt) {
    struct Case {
        const char* screen;
        const char* script;
    };
    const Case cases[] = {
        {"home", "call GameManager.Instantiate_Tost"},
        {"continue offer", "set gems 40\nclick StartButton\nset score 15\ntouch mismatch\nset gems 10\nclick GemsButton"},
        {"game over", "click StartButton\ntouch mismatch\nframes 1\ncall GameManager.Instantiate_Tost"},
        {"settings", "click SettingButton\nwait 0.3\ncall GameManager.Instantiate_Tost"},
        {"shop, buying a locked skin", "click ShopButton\nframes 2\nclick 8\nclick BuyButton"},
        {"shop, a video skin", "click ShopButton\nframes 2\nclick 3\nclick BuyButton"},
    };
    for (const Case& c : cases) {
        TestGame game;
        game.run("ads rewarded fill off");  // every video asked for is missing: a toast
        game.reachHome();
        game.wait(11);  // the banner is up
        ASSERT_EQ(game.dump()["ads"]["banner"], "shown");
        game.run(c.script);
        game.frames(1);
        ASSERT_TRUE(GameManager::inst.get()->Toast) << c.screen;
        auto& ui = game.world().service<vx::UiSystem>();
        vx::Rect bubble = Tostscript::Instance.get()->transform().child(0)->gameObject().get<vx::RectTransform>()->rect();
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 4; ++j) {
                glm::vec2 p{bubble.x + bubble.width * i / 20.0f, bubble.y + bubble.height * j / 4.0f};
                vx::Button* under = ui.buttonAt(p);
                EXPECT_EQ(under, nullptr) << c.screen << ": " << under->gameObject().name << " at " << p.x << ", " << p.y;
            }
        const auto& screen = game.world().service<vx::Screen>();
        EXPECT_GE(bubble.y, 50) << c.screen << ": above the banner";
        EXPECT_LE(bubble.y + bubble.height, float(screen.height)) << c.screen;
    }
}

// The web build gives the game's web page: the share message ends with it, after the store pages.
TEST(ShareMessage, EndsWithTheGameInABrowserWhereTheProgramGivesIt) {
    GameSettings settings;
    settings.webLink = "https://velorix.example/play/";
    TestGame game({}, settings);
    game.reachHome();
    game.call("GameManager.Share_Btn");
    EXPECT_EQ(game.dump()["os"]["shares"].back()["text"],
              "What an awesome trading game!\nVery funny, exciting, and challenging!\nCheck it Out #Velorix\n\n"
              "Android :\nhttps://play.google.com/store/apps/details?id=com.velorix.game\n\n"
              "IOS :\nitms-apps://itunes.apple.com/app/id1234567890\n\nIn your browser :\nhttps://velorix.example/play/");
}

// Nothing the home screen draws lies over the resting ball, its top or its bottom, whatever the
// screen's shape: the camera's view is fixed in height (widened on a screen narrower than 9:16),
// and the home screen is laid out from it.
TEST(Home, LeavesTheBallInViewOnEveryScreenShape) {
    const glm::ivec2 sizes[] = {{1080, 1920}, {720, 1600}, {1080, 2400}, {540, 720}, {1200, 1920}};
    for (glm::ivec2 size : sizes) {
        TestGame game;
        auto& screen = game.world().service<vx::Screen>();
        screen.width = size.x;
        screen.height = size.y;
        screen.safeArea = {0, 0, float(size.x), float(size.y)};
        game.reachHome();
        vx::Camera& camera = *vx::Camera::main(game.world());
        glm::vec3 ball = GameManager::inst.get()->player.get()->transform().position();
        for (float dy : {-0.5f, 0.0f, 0.5f}) {
            glm::vec2 at(camera.worldToScreenPoint(ball + glm::vec3(0, dy, 0)));
            for (vx::GameObject* object : game.world().service<vx::UiSystem>().drawOrder()) {
                auto* rect = object->get<vx::RectTransform>();
                auto* image = object->get<vx::Image>();
                auto* text = object->get<vx::Text>();
                bool drawn = (image && image->color.a > 0) || (text && !text->text.empty());
                EXPECT_FALSE(drawn && rect && rect->rect().contains(at))
                    << size.x << "x" << size.y << ": " << object->name << " over the ball at " << at.x << ", " << at.y;
            }
        }
    }
}

TEST(Fades, TheSplashFadesFromSixSecondsInStepsOfSixPercent) {
    TestGame game;
    game.run("ads interstitial fill off");
    game.frames(1);
    vx::GameObject& splash = SplashScreenManager::inst.get()->gameObject();
    auto& group = *splash.get<vx::CanvasGroup>();
    game.wait(5.98);
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
    game.wait(0.04);
    EXPECT_FLOAT_EQ(group.alpha, 0.94f);
    game.wait(0.8);
    EXPECT_LE(group.alpha, 0.0f) << "the 17th step, at 6.8 s";
    EXPECT_TRUE(splash.activeSelf());
}

vx::HeadlessOptions onStore(const std::filesystem::path& file) {
    vx::HeadlessOptions options;
    options.prefsFile = file;
    return options;
}

std::filesystem::path freshStore() {
    const char* root = std::getenv("VX_TEST_TMP");
    auto dir = std::filesystem::path(root ? root : std::filesystem::temp_directory_path().string()) / "flow" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir / "prefs.sqlite";
}

const std::shared_ptr<const vx::Texture>& ballTexture() {
    auto* ball = GameManager::inst.get()->player.get();
    return ball->get<vx::MeshRenderer>()->drawnMaterial()->mainTexture;
}

TEST(Relaunch, BalanceHighScoreAndSkinSurviveAndTheFirstLaunchSetUpRunsOnce) {
    const auto file = freshStore();
    {
        TestGame game(onStore(file));
        game.reachHome();
        game.run("set gems 52\nclick StartButton\nset score 9\ntouch mismatch\npref str SelectedBall 2");
    }
    TestGame game(onStore(file));
    game.frames(1);
    game.run(R"(
        expect gems == 52
        expect prefs.HighScore == 9
        expect prefs.SelectedBall == "2"
        expect texts.Canvas/MainCanvas/GemCounter/GemCount == "52"
    )");
    EXPECT_EQ(ballTexture(), GameManager::inst.get()->texturelist.at(2));
}

// Saved data the store could not read, or a store that cannot save: a toast says so once the
// splash is gone, and the game plays on either way.
TEST(Relaunch, TheSplashEndsWithAWordOnSavedDataThatWasLostOrWillNotBeKept) {
    const auto corrupt = freshStore();
    std::ofstream(corrupt) << "not a store at all, just some words where the progress was";
    const auto blocked = corrupt.parent_path() / "a-file";
    std::ofstream(blocked) << "a file where the data folder should be";
    struct Case {
        std::filesystem::path store;
        const char* log;
        const char* toast;
    } cases[] = {
        {corrupt, "is not a readable store", "Saved progress could not\nbe read: a copy was kept"},
        {blocked / "prefs.sqlite", "keeps its preferences in memory only", "This time your progress\nwill not be kept"},
    };
    for (const Case& c : cases) {
        TestGame game(onStore(c.store));
        game.expectLog(c.log);
        game.run("ads interstitial fill off\nwait 6.9");
        game.run("expect toast == null");
        game.run("wait 0.2\nexpect toast == " + nlohmann::json(c.toast).dump());
        game.run("set gems 45\nclick StartButton\nexpect screens.gamepanel == true\nexpect gems == 45");
    }
    bool keptCopy = false;
    for (const auto& entry : std::filesystem::directory_iterator(corrupt.parent_path()))
        keptCopy |= entry.path().filename().string().starts_with("prefs.sqlite.corrupt-");
    EXPECT_TRUE(keptCopy) << "the unreadable file is kept beside the fresh store";
}

TEST(Skin, ASelectedBallThatIsNoSkinShowsSkinZero) {
    for (const char* stored : {"", "x", "-1", "2x", "999"}) {
        TestGame game;
        game.expectLog("selected ball '" + std::string(stored) + "' is not a skin; showing skin 0");
        game.run(std::string("pref int FristTimeOpen 1\npref str SelectedBall ") + stored);
        game.frames(1);
        EXPECT_EQ(ballTexture(), GameManager::inst.get()->texturelist.at(0)) << stored;
    }
}

TEST(AdsManager, ASecondManagerRemovesItselfAndTheFirstStaysRegistered) {
    TestGame game;
    AdsManager* first = AdsManager::inst.get();
    vx::GameObject& extra = game.world().create("SecondAds");
    extra.add<AdsManager>();
    game.frames(1);
    EXPECT_EQ(AdsManager::inst.get(), first);
    EXPECT_EQ(game.world().findNamed("SecondAds"), nullptr);
}

}  // namespace
