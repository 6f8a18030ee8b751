/*
 * Chooses each frame between steering the ball and tapping menus. update steers only while the
 * player is alive and time runs at normal speed; nextWave then finds the lane to reach and steer
 * presses a lane button. Other frames go to useMenus, which lets menuDelay pass between looks.
 * State kept between frames is the last wave's position, its misread lane and the menu timer.
 */
#include "game/playfield/autoplay.h"

#include <cmath>
#include <limits>

#include "engine/ads/ads.h"
#include "engine/ui/ui.h"
#include "game/flow/feedback.h"
#include "game/playfield/shapes.h"
#include "game/playfield/spawner.h"

namespace vx::game {

namespace {

constexpr float kSameWave = 0.5f;  // obstacles of one wave share their z
constexpr float kLaneWidth = 3;

}  // namespace

void Autoplay::update() {
    if (!screen_) screen_ = world().findObjectOfType<GamePlayScreenManager>();
    if (!player_) player_ = world().findObjectOfType<PlayerManager>();
    PlayerManager* player = player_.get();
    const bool running = screen_ && player && player->alive() && world().timeScale() == 1.0;
    if (running) {
        menuWait_ = 0;
        steer();
        return;
    }
    useMenus();
}

std::optional<Autoplay::Wave> Autoplay::nextWave() const {
    const PlayerManager* player = player_.get();
    const Spawner* spawner = Spawner::inst.get();
    if (!player || !spawner) return std::nullopt;
    const float ballZ = player->transform().position().z;
    const vx::Transform& spawned = spawner->transform();

    float nearest = std::numeric_limits<float>::infinity();
    for (int i = Spawner::kFixedChildren; i < spawned.childCount(); ++i) {
        const vx::GameObject& o = spawned.child(i)->gameObject();
        if (!hasShapeTag(o)) continue;
        const float z = o.transform().position().z;
        // Obstacles up to clearance behind the ball still count, so a wave beside it is found as
        // the nearest and the check below returns none. With the ball at 0 and clearance 1.4, a
        // wave at -1 holds back the choice of one at 10, while a wave at -1.5 is ignored.
        if (z > ballZ - clearance && z < nearest) nearest = z;
    }
    if (nearest == std::numeric_limits<float>::infinity() || nearest - ballZ <= clearance) return std::nullopt;
    for (int i = Spawner::kFixedChildren; i < spawned.childCount(); ++i) {
        const vx::GameObject& o = spawned.child(i)->gameObject();
        if (o.tag != player->playermeshname) continue;
        const glm::vec3 at = o.transform().position();
        if (at.z - nearest < kSameWave) return Wave{nearest, at.x};
    }
    return std::nullopt;
}

void Autoplay::steer() {
    GamePlayScreenManager* screen = screen_.get();
    const std::optional<Wave> wave = nextWave();
    if (!screen || !wave) return;
    // Waves only come nearer: a wave further off than the last one is the next.
    if (wave->z > waveZ_ + kSameWave) {
        vx::Random& random = world().random();
        wrongLane_.reset();
        if (random.range(0.0f, 1.0f) < misreadChance) {
            const float offset = kLaneWidth * static_cast<float>(random.range(1, 3));
            // Shifts the right lane by one or two places, wrapping over the three lanes, so the
            // result differs from it. With matchX 0, a draw of 1 gives 3, and a draw of 2 wraps 9
            // to 0 and gives -3.
            wrongLane_ = std::fmod(wave->matchX + kLaneWidth + offset, 3 * kLaneWidth) - kLaneWidth;
        }
    }
    // Follows the wave as it approaches, so the test above compares with where it was last seen:
    // after 2, a wave at 12 is a new one.
    waveZ_ = wave->z;
    const float lane = wrongLane_.value_or(wave->matchX);
    const float x = player_.get()->transform().position().x;
    // Repeated each frame until x equals the lane. The game screen drops presses while a clip
    // plays, so a move of two lanes takes two clips.
    if (lane < x) click(screen->jumpleftbutton.get());
    if (lane > x) click(screen->jumprightbutton.get());
}

void Autoplay::useMenus() {
    // A screen that waits out a death is not there to look at yet.
    if (auto* entering = world().findObjectOfType<ScreenEntrance>(); entering && !entering->shown()) {
        menuWait_ = 0;
        return;
    }
    // Unscaled, because a pause sets the time scale to 0. The timer restarts below whether or not
    // a button is found, so menuDelay also spaces out the attempts.
    menuWait_ += world().unscaledDeltaTime();
    if (menuWait_ < menuDelay) return;
    menuWait_ = 0;
    if (closeAdvert()) return;
    // A rewarded video covers the screen: nothing under it can be tapped until it closes.
    auto* ads = world().find<vx::AdNetwork>();
    if (ads && ads->state(vx::AdKind::Rewarded) == vx::AdState::Showing) return;
    for (const char* name : {"NoThanksButton", "RestartButton", "StartButton"})
        if (vx::Button* button = vx::topmostButtonNamed(world(), name)) {
            button->onClick.invoke();
            return;
        }
}

// An interstitial waits for its close button; the player taps it.
bool Autoplay::closeAdvert() {
    auto* ads = world().find<vx::AdNetwork>();
    if (!closeInterstitial || !ads || ads->state(vx::AdKind::Interstitial) != vx::AdState::Showing) return false;
    closeInterstitial();
    return true;
}

bool Autoplay::click(vx::GameObject* object) {
    auto* button = object ? object->get<vx::Button>() : nullptr;
    // A button that a finger could not press is refused here too, such as the lane buttons that a
    // pause deactivates.
    if (!button || !button->interactable || !object->activeInHierarchy()) return false;
    button->onClick.invoke();
    return true;
}

}  // namespace vx::game
