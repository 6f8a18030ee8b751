#include "game/playfield/moving_objects.h"

#include <algorithm>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/flow/game_manager.h"
#include "game/flow/score_gemes_increment_manager.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/playfield/spawner.h"

namespace vx::game {

namespace {

// The one push. A copy frozen before its first frame (the ball died in between) stays frozen,
// keeping the push for when it wakes.
void push(vx::Rigidbody& body, glm::vec3 force) {
    const bool frozen = body.isSleeping();
    body.addForce(force);
    if (frozen) body.sleep();
}

constexpr float kGemSpinDegrees = 10;   // per frame, paused or not
const glm::quat kGemSpin = vx::Transform::eulerTurn({0, kGemSpinDegrees, 0});
constexpr float kIconGlideRate = 7;     // share of the way to the counter per second
constexpr double kIconSeconds = 0.5;
constexpr double kGemBurstSeconds = 1;

}  // namespace

// ---- ObstacleMovement ----

void ObstacleMovement::start() {
    rb = gameObject().get<vx::Rigidbody>();
    if (auto* body = rb.need()) push(*body, transform().forward() * -movementSpeed);
    // The quarter turn comes after the push, which keeps pointing at the ball.
    transform().rotate(startTurn(gameObject().tag));
}

glm::vec3 ObstacleMovement::startTurn(std::string_view tag) {
    if (tag == "Cube") return {90, 0, 0};
    if (tag == "Prism") return {-90, 0, 0};
    return {0, 0, 0};
}

void ObstacleMovement::Sleep_Obstacle_rigidbody() {
    if (auto* body = rb.need()) body->sleep();
}

// ---- GemesControl ----

void GemesControl::start() {
    rb = gameObject().get<vx::Rigidbody>();
    // Along the world's -z: the gem itself stands turned a quarter about x.
    if (auto* body = rb.need()) push(*body, glm::vec3(0, 0, 1) * -movementSpeed);
}

void GemesControl::update() { transform().rotate(kGemSpin, true); }

void GemesControl::onTriggerEnter(vx::GameObject& other) {
    if (other.tag != "Player") return;
    const glm::vec3 at = transform().position();
    vx::GameObject* burst = nullptr;
    if (collisioneffect) {
        burst = &world().instantiate(*collisioneffect, at, transform().rotation());
        if (auto* spawner = Spawner::inst.need()) burst->transform().setParent(&spawner->transform());
    }
    vx::Camera* camera = vx::Camera::main(world());
    vx::GameObject* canvas = world().findNamed("Canvas");
    if (gemessprite && camera && canvas) {
        vx::GameObject& icon = world().instantiate(*gemessprite, camera->worldToScreenPoint(at), glm::quat(1, 0, 0, 0));
        icon.transform().setParent(&canvas->transform());
    }
    world().destroy(gameObject());
    if (burst) world().destroy(*burst, kGemBurstSeconds);
}

void GemesControl::Sleep_Gemes_rigidbody() {
    if (auto* body = rb.need()) body->sleep();
}

// ---- Gemesspritesanimation ----

void Gemesspritesanimation::start() {
    auto* game = GameManager::inst.need();
    if (auto* counter = game ? game->gemsTarget.need() : nullptr)
        target = counter->transform().position();
}

void Gemesspritesanimation::update() {
    vx::Transform& t = transform();
    if (is_move) {
        const float share = std::min(static_cast<float>(world().deltaTime()) * kIconGlideRate, 1.0f);
        t.setPosition(glm::mix(t.position(), target, share));
    }
    if (glm::distance(t.position(), target) < 0.01f) is_move = false;
    // Asked again every frame; the first request stands, so the icon goes 0.5 s after it showed.
    world().destroy(gameObject(), kIconSeconds);
}

// The gem counts when its icon goes, whatever ends it.
void Gemesspritesanimation::onDestroy() {
    if (auto* counters = Score_Gemes_Increment_Manager::Inst.need())
        counters->IncrementGemes();
}

// ---- ObjectDestroyer, DestroyMe ----

void ObjectDestroyer::onTriggerEnter(vx::GameObject& other) { world().destroy(other); }

const vx::Operations& DestroyMe::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({VX_OPERATION(DestroyThis)});
    return ops;
}

void DestroyMe::start() { invoke("DestroyThis", destyroyTime); }

void DestroyMe::DestroyThis() { world().destroy(gameObject()); }

}  // namespace vx::game
