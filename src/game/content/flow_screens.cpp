#include "game/content/flow_screens.h"

#include <algorithm>
#include <optional>
#include <string>

#include "game/ads/ads_manager.h"
#include "game/content/settings.h"
#include "game/content/style.h"
#include "game/content/ui_kit.h"
#include "game/flow/continue_gameover_screen_manager.h"
#include "game/flow/countdowntimer.h"
#include "game/flow/exit_handler.h"
#include "game/flow/feedback.h"
#include "game/flow/game_over_screen_control.h"
#include "game/flow/home_screen_control.h"
#include "game/flow/game_manager.h"
#include "game/flow/platform_access.h"
#include "game/flow/price_tag.h"
#include "game/flow/setting_screen_control.h"
#include "game/flow/splash_screen_manager.h"
#include "game/flow/tostscript.h"
#include "engine/ui/ui.h"

namespace vx::game {

namespace content {
namespace st = style;
using glm::vec2;

namespace {

// Interface pictures are drawn unrotated, so the dial's knob, carried round by the turning
// hand, undoes the turn on itself.
class KeepUpright final : public vx::Component {
    VX_COMPONENT(KeepUpright)
protected:
    void update() override { transform().setRotation(glm::quat(1, 0, 0, 0)); }
};

// What a button takes up on the screen: the rectangles of its visible parts together, badges
// and captions that stand out of its face included. None for a button nobody sees (the run's
// invisible lane halves) or cannot reach (under a dialog's veil).
std::optional<vx::Rect> visibleExtent(vx::Button& button, vx::UiSystem& ui) {
    auto* rect = button.gameObject().get<vx::RectTransform>();
    if (!rect || ui.buttonAt(rect->rect().centre()) != &button) return std::nullopt;
    return vx::visibleExtent(button.gameObject());
}

bool overlaps(const vx::Rect& a, const vx::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Keeps the toast's bubble off every button of the screen under it: as low as it can stand,
// just above the banner, and above any button that would be in the way. It looks again every
// frame, since the screen under a toast can change while it shows.
class ClearOfButtons final : public vx::Component {
    VX_COMPONENT(ClearOfButtons)
public:
    vx::Handle<vx::RectTransform> bubble;  // anchored and pivoted at its bottom centre
    float gap = 24;                        // reference units kept free around it

protected:
    // Placed as soon as it exists, so its first frame on screen is already clear.
    void awake() override { place(); }
    void update() override { place(); }

private:
    void place();
};

void ClearOfButtons::place() {
    vx::RectTransform* box = bubble.get();
    vx::Transform* parent = transform().parent();
    auto* area = parent ? parent->gameObject().get<vx::RectTransform>() : nullptr;
    if (!box || !area || area->localSize().y <= 0) return;
    // The toast covers its parent, so the parent's rectangle tells where it is and how big a unit is.
    vx::Rect screen = area->rect();
    float pixelsPerUnit = screen.height / area->localSize().y;
    float gapPixels = gap * pixelsPerUnit;
    glm::vec2 size = box->sizeDelta * pixelsPerUnit;

    std::vector<vx::Rect> taken;
    auto& ui = world().service<vx::UiSystem>();
    for (vx::Component* component : world().allComponents())
        if (auto* button = component->as<vx::Button>(); button && button->isActiveAndEnabled())
            if (auto extent = visibleExtent(*button, ui)) taken.push_back(*extent);

    // The banner stands on the safe area's bottom edge.
    auto* ads = AdsManager::inst.get();
    float floor = screen.y + (ads ? ads->GetBannerHeightInPixels() : 0.0f) + gapPixels;
    float bottom = floor;
    auto at = [&](float y) {
        return vx::Rect{screen.centre().x - size.x / 2 - gapPixels, y - gapPixels, size.x + 2 * gapPixels,
                        size.y + 2 * gapPixels};
    };
    for (bool moved = true; moved;) {
        moved = false;
        for (const vx::Rect& r : taken)
            if (overlaps(at(bottom), r)) {
                bottom = r.y + r.height + gapPixels;
                moved = true;
            }
    }
    // A screen with no free band keeps the toast low, where it hides the least.
    if (bottom + size.y + gapPixels > screen.y + screen.height) bottom = floor;
    box->anchoredPosition.y = (bottom - screen.y) / pixelsPerUnit;
}

kit::ButtonLook primary(std::string caption, std::string_view icon = {}) {
    return {st::primary, icon, std::move(caption), st::buttonSize, st::primaryText};
}
kit::ButtonLook secondary(std::string caption, std::string_view icon = {}) {
    return {st::secondary, icon, std::move(caption), st::buttonSize, st::secondaryText};
}
kit::ButtonLook iconOnly(std::string_view icon, glm::vec4 fill = st::secondary) {
    return {fill, icon, "", st::buttonSize, st::white};
}

// A screen title across the top of a card.
vx::Text& heading(vx::GameObject& card, std::string text, float cardHeight, glm::vec4 color = st::text) {
    return kit::label(card, "Title", std::move(text), vec2(0, cardHeight / 2 - 130), vec2(760, 140), st::headingSize,
                      color, true);
}

void buildSplash(vx::GameObject& root) {
    kit::stretch(root);
    root.add<vx::Image>().color = st::background;
    root.add<vx::CanvasGroup>();
    root.add<SplashScreenManager>();
    auto& ball = kit::element(root, "Ball", vec2(0, 260), vec2(320)).gameObject();
    kit::picture(ball, "circle", st::primary);
    kit::label(root, "Title", "VELORIX", vec2(0, -60), vec2(1000, 200), st::titleSize, st::text, true);
    kit::label(root, "Tagline", "MATCH THE SHAPE", vec2(0, -210), vec2(1000, 90), st::bodySize, st::accent);
    kit::label(root, "Loading", "LOADING...", vec2(0, -700), vec2(800, 80), st::captionSize, st::mutedText);
}

// The game's name and tagline over the far end of the track: the tagline rides on a dark pill,
// so the lane lines behind it never show through its letters.
void titleBlock(vx::GameObject& root, float y) {
    kit::label(root, "Title", "VELORIX", vec2(0, y), vec2(1000, 220), st::titleSize, st::text, true);
    auto& plate = kit::element(root, "TaglinePlate", vec2(0, y - 140), vec2(620, 96)).gameObject();
    kit::picture(plate, "button", st::rgb(0x0A0E1F, 0.72f)).raycastTarget = false;
    kit::label(plate, "Tagline", "MATCH THE SHAPE", vec2(0), vec2(600, 90), st::bodySize, st::accent);
}

// Where the resting ball shows, as a fraction of the screen's height from the bottom: the camera
// has a fixed vertical view, so this holds for every window shape.
constexpr float kBallLine = 0.37f;

// Top to bottom: the name and the best score about the centre; PLAY, a free stretch where the
// ball rests on its lane, and the shop, gems and settings buttons, all placed from the ball.
void buildHome(vx::GameObject& root) {
    kit::screenRoot(root, false);
    auto& control = root.add<HomeScreenControl>();
    titleBlock(root, 650);

    auto& best = kit::card(root, "Best", vec2(0, 320), vec2(620, 210));
    auto& trophy = kit::element(best, "Trophy", vec2(-200, 0), vec2(130)).gameObject();
    kit::picture(trophy, "trophy", st::white).raycastTarget = false;
    kit::label(best, "Caption", "BEST", vec2(-20, 50), vec2(240, 70), st::captionSize, st::mutedText);
    control.highscoretext = &kit::label(best, "HighScore", "0", vec2(-20, -30), vec2(240, 120), st::headingSize,
                                        st::accent, true);
    auto& watch = kit::button(best, "WatchButton", vec2(185, 0), vec2(210, 110), secondary("WATCH"), control, "Watch_btn");
    watch.sideAction = true;
    control.watchButton = &watch;

    auto fromBall = [](vx::Component& part) {
        auto* rect = part.gameObject().get<vx::RectTransform>();
        rect->anchorMin = rect->anchorMax = vec2(0.5f, kBallLine);
    };
    fromBall(kit::button(root, "StartButton", vec2(0, 300), vec2(680, 200), primary("PLAY", "play"), control,
                         "StartButton"));
    struct Corner {
        const char *name, *icon, *operation, *captionName, *caption;
        float x;
    };
    const Corner corners[] = {
        {"ShopButton", "shop", "Shop_Button", "ShopCaption", "SHOP", -280},
        {"EarnButton", "gem", "Earn_jame_btn", "EarnCaption", "FREE GEMS", 0},
        {"SettingButton", "settings", "Setting_Button", "SettingCaption", "SETTINGS", 280},
    };
    for (const Corner& c : corners) {
        const vec2 at(c.x, -230);
        auto& button = kit::button(root, c.name, at, vec2(st::iconButtonSize + 30), iconOnly(c.icon), control, c.operation);
        fromBall(button);
        // Under the button and part of it: a tap on the caption presses it, and the ring goes round both.
        kit::label(button.gameObject(), c.captionName, c.caption, vec2(0, -130), vec2(300, 64), st::captionSize,
                   st::mutedText);
    }
}

void buildSettings(vx::GameObject& root) {
    kit::screenRoot(root, true);
    auto& control = root.add<SettingScreenControl>();
    control.contactAddress = std::string(settings::contactAddress);

    const vec2 size(860, 1160);
    auto& panel = kit::card(root, "Card", vec2(0), size);
    panel.transform().localScale = glm::vec3(0.0f);  // grows in when the screen opens
    heading(panel, "SETTINGS", size.y);
    kit::button(panel, "CloseButton", vec2(size.x / 2 - 90, size.y / 2 - 90), vec2(130), iconOnly("close", st::danger),
                control, "Close_Setting_Screen");

    const vec2 wide(700, st::buttonHeight);
    auto& sound = kit::button(panel, "SoundButton", vec2(0, 250), wide, secondary("SOUND", "m_on"), control,
                              "AudioButton");
    control.musicbtn = sound.gameObject().transform().findDescendant("Icon")->gameObject().get<vx::Image>();
    // The state in words at the button's right end; the caption moves over to make room.
    sound.gameObject().transform().findDescendant("Label")->gameObject().get<vx::RectTransform>()->anchoredPosition.x = -20;
    auto& pill = kit::element(sound.gameObject(), "State", vec2(wide.x / 2 - 105, 0), vec2(150, 96)).gameObject();
    kit::picture(pill, "button", st::rgb(0x0A0E1F, 0.35f)).raycastTarget = false;
    control.soundstatetext = &kit::label(pill, "StateText", "ON", vec2(0), vec2(140, 90), st::captionSize, st::text, true);
    kit::button(panel, "ContactButton", vec2(0, 40), wide, secondary("CONTACT US", "mail"), control,
                "Contact_Us_Button");
    kit::button(panel, "ShareButton", vec2(0, -170), wide, secondary("SHARE", "share"), control, "Share_Btn");
    kit::button(panel, "RateButton", vec2(0, -380), wide, primary("RATE US", "star"), control, "Rate_Us_Button");
    // The version a player quotes in a bug report, as the system knows the game.
    kit::label(panel, "Version", "VERSION " + flow::osOf(root.world()).version(), vec2(0, -520), vec2(700, 60),
               st::captionSize, st::mutedText);
}

// The continue offer and the game over come up at a death: they wait out its moment.
void entersAfterADeath(vx::GameObject& root) {
    root.add<vx::CanvasGroup>();
    root.add<ScreenEntrance>();
}

void buildContinue(vx::GameObject& root) {
    kit::screenRoot(root, true);
    entersAfterADeath(root);
    auto& buttons = root.add<ContinueGameoverScreenManager>();
    auto& countdown = root.add<Countdowntimer>();

    const vec2 size(860, 1280);
    auto& panel = kit::card(root, "Card", vec2(0, 40), size);
    heading(panel, "CONTINUE?", size.y, st::accent);

    auto& dial = kit::element(panel, "Dial", vec2(0, 230), vec2(380)).gameObject();
    kit::picture(dial, "dial", st::white).raycastTarget = false;
    // The hand turns about the dial's centre and carries a knob round the ring.
    auto& hand = kit::element(dial, "Hand", vec2(0), vec2(20, 168)).gameObject();
    hand.get<vx::RectTransform>()->pivot = vec2(0.5f, 0.0f);
    auto& knob = kit::element(hand, "Knob", vec2(0), vec2(64), vec2(0.5f, 1.0f)).gameObject();
    kit::picture(knob, "circle", st::primary).raycastTarget = false;
    knob.add<KeepUpright>();
    countdown.timeline = &hand;
    countdown.countdowntext = &kit::label(dial, "Count", std::to_string(countdown.timeleft), vec2(0), vec2(260, 200),
                                          st::titleSize, st::text, true);

    auto& pay = kit::button(panel, "GemsButton", vec2(0, -110), vec2(700, st::buttonHeight),
                            primary("CONTINUE  40", "gem"), buttons, "Continue_play_with_gemes_button");
    pay.gameObject().add<PriceTag>().price = [] { return std::optional<int>(GameManager::kContinuePrice); };
    kit::button(panel, "VideoButton", vec2(0, -320), vec2(700, st::buttonHeight), secondary("FREE CONTINUE", "video"),
                buttons, "Continue_play_with_video_button");
    kit::button(panel, "NoThanksButton", vec2(0, -500), vec2(420, 110),
                {glm::vec4(0.0f), {}, "NO THANKS", st::captionSize + 8, st::mutedText}, buttons, "No_Thanx_Button");
}

void buildGameOver(vx::GameObject& root) {
    kit::screenRoot(root, true);
    entersAfterADeath(root);
    auto& control = root.add<GameOverScreenControl>();

    const vec2 size(860, 1240);
    auto& panel = kit::card(root, "Card", vec2(0, 60), size);  // child 0
    heading(panel, "GAME OVER", size.y, st::danger);
    kit::label(panel, "ScoreCaption", "SCORE", vec2(0, 350), vec2(600, 70), st::captionSize, st::mutedText);
    control.scoretext = &kit::label(panel, "Score", "0", vec2(0, 225), vec2(700, 200), st::titleSize, st::text, true);
    auto& badge = kit::element(panel, "NewBest", vec2(0, 95), vec2(340, 76)).gameObject();
    kit::picture(badge, "button", st::accent).raycastTarget = false;
    kit::label(badge, "Label", "NEW BEST", vec2(0), vec2(320, 76), st::captionSize, st::darkText, true);
    badge.setActive(false);
    control.newBest = &badge;

    auto& best = kit::element(root, "Best", vec2(-170, 40), vec2(360, 130)).gameObject();  // child 1
    auto& trophy = kit::element(best, "Trophy", vec2(-120, 0), vec2(100)).gameObject();
    kit::picture(trophy, "trophy", st::white).raycastTarget = false;
    control.highscoretext = &kit::label(best, "HighScore", "0", vec2(60, 0), vec2(240, 120), st::headingSize,
                                        st::accent, true);
    kit::label(best, "Caption", "BEST", vec2(0, -95), vec2(300, 60), st::captionSize, st::mutedText);

    // Child 2: the gems of the run, which the screen finds by its place.
    auto& gems = kit::label(root, "LevelGems", "+0", vec2(230, 40), vec2(260, 130), st::headingSize, st::gem, true);
    auto& gemIcon = kit::element(gems.gameObject(), "GemIcon", vec2(-170, 0), vec2(90)).gameObject();
    kit::picture(gemIcon, "gem", st::white).raycastTarget = false;
    kit::label(gems.gameObject(), "Caption", "GEMS", vec2(-60, -95), vec2(300, 60), st::captionSize, st::mutedText);

    kit::button(root, "RestartButton", vec2(0, -200), vec2(700, st::buttonHeight + 10), primary("RESTART", "restart"),
                control, "Restart_Button");
    kit::button(root, "HomeButton", vec2(-250, -420), vec2(st::iconButtonSize + 20), iconOnly("home"), control,
                "Home_btn");
    kit::button(root, "WatchButton", vec2(0, -420), vec2(290, st::iconButtonSize + 20), secondary("WATCH"),
                control, "Watch_btn");
    kit::button(root, "ShareButton", vec2(250, -420), vec2(st::iconButtonSize + 20), iconOnly("share"), control,
                "Share_Btn");
}

void buildExit(vx::GameObject& root) {
    kit::screenRoot(root, true);
    auto& handler = root.add<ExitHandler>();
    const vec2 size(860, 640);
    auto& panel = kit::card(root, "Card", vec2(0), size);
    // The title is the card's first child: the dialog swaps in its run question there.
    kit::label(panel, "Title", "EXIT GAME?", vec2(0, 140), vec2(760, 160), st::headingSize, st::text, true);
    kit::button(panel, "NoButton", vec2(-190, -140), vec2(340, st::buttonHeight), secondary("NO"), handler, "ExitNo");
    kit::button(panel, "YesButton", vec2(190, -140), vec2(340, st::buttonHeight),
                {st::danger, {}, "YES", st::buttonSize, st::white}, handler, "ExitYes");
}

// The bubble is opaque with a light rim, so its text reads the same over any screen.
void buildToast(vx::GameObject& root) {
    kit::stretch(root);
    auto& group = root.add<vx::CanvasGroup>();
    group.blocksRaycasts = false;  // a message never swallows a press meant for the screen below
    auto& script = root.add<Tostscript>();
    auto& bubble = kit::element(root, "Bubble", vec2(0), vec2(940, 190), vec2(0.5f, 0.0f));
    bubble.pivot = vec2(0.5f, 0.0f);
    kit::picture(bubble.gameObject(), "card", st::cardEdge);
    auto& face = kit::element(bubble.gameObject(), "Face", vec2(0), vec2(928, 178)).gameObject();
    kit::picture(face, "card", st::rgb(0x0A0E1F));
    script.toastText = &kit::label(face, "Message", "", vec2(0), vec2(880, 170), st::bodySize, st::text, true);
    root.add<ClearOfButtons>().bubble = &bubble;
}

}  // namespace

const vx::Template& splashScreen() {
    static const vx::Template t{"SplashScreen", buildSplash};
    return t;
}
const vx::Template& homeScreen() {
    static const vx::Template t{"HomeScreen", buildHome};
    return t;
}
const vx::Template& settingScreen() {
    static const vx::Template t{"SettingScreen", buildSettings};
    return t;
}
const vx::Template& continueScreen() {
    static const vx::Template t{"ContinueScreen", buildContinue};
    return t;
}
const vx::Template& gameOverScreen() {
    static const vx::Template t{"GameOverScreen", buildGameOver};
    return t;
}
const vx::Template& exitScreen() {
    static const vx::Template t{"ExitDialog", buildExit};
    return t;
}
const vx::Template& toast() {
    static const vx::Template t{"Toast", buildToast};
    return t;
}

}  // namespace content

}  // namespace vx::game
