/*
 * Teaches the matching rule until the first point is scored. Each frame update() decides whether
 * the lesson is on, picks the nearest obstacle whose tag equals the ball's current shape name, and
 * shows or hides the line and the two rings to suit. The rings are placed by projecting world
 * positions through the main camera. Once a point is seen, a preference key and scoredOnce_ keep
 * the hint off from then on.
 */
#include "game/playfield/rule_hint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/constants.hpp>

#include "game/flow/game_manager.h"
#include "game/flow/platform_access.h"
#include "game/flow/score_gemes_increment_manager.h"
#include "game/flow/vocabulary.h"
#include "game/playfield/moving_objects.h"
#include "game/playfield/player_manager.h"
#include "game/playfield/spawner.h"

namespace vx::game {

namespace {

constexpr float kRingPerSize = 0.8f;      // a ring's radius for a shape of size 1
constexpr float kLeastRing = 120;         // reference units across: a far obstacle's ring still shows
constexpr float kPulseSeconds = 0.9f;
constexpr float kPulse = 0.07f;           // share of the size the rings swell and shrink by
constexpr float kReach = 1.3f;            // how far behind the ball's centre an obstacle can still touch it

// Calls setActive only on a change, as this runs every frame. An empty handle is passed over.
void show(const vx::Handle<vx::GameObject>& object, bool shown) {
    if (auto* o = object.get(); o && o->activeSelf() != shown) o->setActive(shown);
}

void show(const vx::Handle<vx::RectTransform>& mark, bool shown) {
    if (auto* rt = mark.get()) show(vx::Handle<vx::GameObject>(&rt->gameObject()), shown);
}

}  // namespace

// Only the key's presence is tested, not its value.
void RuleHint::start() { scoredOnce_ = flow::prefsOf(world()).has(prefkey::firstPointScored); }

bool RuleHint::showing() const {
    const vx::GameObject* card = line.get();
    // A card that is active itself but sits under a hidden parent does not count as showing.
    return card && card->activeInHierarchy();
}

// The first point ends the lesson for good.
bool RuleHint::stillToLearn() {
    if (scoredOnce_) return false;
    const auto* counters = Score_Gemes_Increment_Manager::Inst.get();
    // Without a counter object nothing can be known about the score, so the lesson goes on.
    if (!counters || counters->score <= 0) return true;
    flow::prefsOf(world()).setInt(prefkey::firstPointScored, 1);
    scoredOnce_ = true;
    return false;
}

void RuleHint::update() {
    const GameManager* game = GameManager::inst.get();
    vx::GameObject* ballObject = game ? game->player.get() : nullptr;
    const PlayerManager* ball = ballObject ? ballObject->get<PlayerManager>() : nullptr;
    const vx::Camera* camera = vx::Camera::main(world());
    // stillToLearn() stands first so that it runs every frame, and a point is recorded even if the
    // ball is dead or the camera missing by then.
    const bool teach = stillToLearn() && ball && ball->alive() && camera;
    target_ = teach ? nearestMatchAhead(*ball) : nullptr;
    show(line, teach);
    vx::RectTransform* around = ballMark.get();
    show(ballMark, teach && around && place(*around, ball->transform().position(), 1, *camera));
    vx::RectTransform* aim = targetMark.get();
    vx::GameObject* obstacle = target_.get();
    // An obstacle is set only when teach holds, so the camera is known to exist by the time it is
    // dereferenced.
    show(targetMark, obstacle && aim &&
                         place(*aim, obstacle->transform().position(), obstacle->transform().lossyScale().x, *camera));
}

vx::GameObject* RuleHint::nearestMatchAhead(const PlayerManager& ball) const {
    const Spawner* spawner = Spawner::inst.get();
    if (!spawner) return nullptr;
    const float ballZ = ball.transform().position().z;
    vx::GameObject* nearest = nullptr;
    float nearestZ = std::numeric_limits<float>::max();
    const vx::Transform& root = spawner->transform();
    for (int i = Spawner::kFixedChildren; i < root.childCount(); ++i) {
        vx::GameObject& o = root.child(i)->gameObject();
        const float z = o.transform().position().z;
        // Smaller z is nearer, down to kReach behind the ball: with the ball at z 0, an obstacle
        // at -1.0 still counts and one at -1.4 has passed. The ObstacleMovement test keeps out
        // other children of the spawner, and of two at equal z the earlier child wins.
        if (o.tag != ball.playermeshname || !o.get<ObstacleMovement>() || z < ballZ - kReach || z >= nearestZ) continue;
        nearest = &o;
        nearestZ = z;
    }
    return nearest;
}

// Centres a ring on a shape of that size as the camera sees it; false when it is behind the camera.
bool RuleHint::place(vx::RectTransform& mark, glm::vec3 at, float size, const vx::Camera& camera) {
    const glm::vec3 centre = camera.worldToScreenPoint(at);
    if (centre.z <= 0) return false;
    const glm::vec3 right = camera.transform().rotation() * glm::vec3(1, 0, 0);
    // A point off to the camera's own right lies at the centre's depth, so the ring's size does
    // not depend on how the shape is turned.
    const glm::vec3 edge = camera.worldToScreenPoint(at + right * size * kRingPerSize);
    // The scale turns pixels into the canvas's units, and the small floor prevents a division by
    // zero. An edge 120 pixels from the centre at scale 1.5 gives 2 * 120 / 1.5 = 160 units
    // across.
    const float pixelsPerUnit = std::max(transform().lossyScale().x, 1e-4f);
    const float across = 2 * glm::length(glm::vec2(edge) - glm::vec2(centre)) / pixelsPerUnit;
    const float swell = 1 + kPulse * std::sin(static_cast<float>(world().time()) * glm::two_pi<float>() / kPulseSeconds);
    // The swell is applied after the minimum, so the smallest ring pulses too, between 111.6 and
    // 128.4.
    mark.sizeDelta = glm::vec2(std::max(across, kLeastRing) * swell);
    vx::setScreenPosition(mark, glm::vec2(centre));
    return true;
}

}  // namespace vx::game
