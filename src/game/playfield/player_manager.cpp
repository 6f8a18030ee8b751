/*
 * Turns the ball's trigger contacts into points or death. A contact with a shape-tagged object
 * compares its tag with playermeshname: a match scores and draws a new random shape for the ball,
 * a mismatch kills it, and a burst follows in both cases. Death switches off the collider, body,
 * trail and particles and halts the spawner; Enable_Player undoes the ball's part of that, with
 * the particles coming back a moment later. The name in playermeshname and the mesh in the filter
 * must change together, because the rules read the name while the player sees the mesh.
 */
#include "game/playfield/player_manager.h"

#include <glm/gtc/quaternion.hpp>

#include "game/audio/audio_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/score_gemes_increment_manager.h"
#include "engine/core/assert.h"
#include "engine/physics/physics.h"
#include "game/playfield/game_play_screen_manager.h"
#include "game/playfield/spawner.h"

namespace vx::game {

namespace {

constexpr float kRippleDrop = 0.35f;     // from the ball's centre down to the track's surface
constexpr double kBurstSeconds = 1.2;
constexpr double kParticleDelay = 0.14;  // lets the trail start before the sparks

}  // namespace

const vx::Operations& PlayerManager::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(Enable_Player),
        VX_OPERATION(Particle_enable),
    });
    return ops;
}

void PlayerManager::start() {
    particleRen = gameObject().get<vx::ParticleRenderer>();
    trailRen = gameObject().get<vx::TrailRenderer>();
    playerRen = gameObject().get<vx::MeshRenderer>();
    playerMesh = gameObject().get<vx::MeshFilter>();
    if (!VX_ASSERT(meshes.size() >= 3 && meshes[1] && meshes[2], "PlayerManager needs three shape meshes")) return;
    // Contacts match object tags against mesh names, so the third mesh has to carry its shape's
    // tag. The mesh is held by shared pointer, so every holder sees the new name.
    meshes[2]->name = "Prism";
    // The mesh filter is left as it is, so the ball's object must already wear meshes[1] for its
    // look and its name to agree.
    playermeshname = meshes[1]->name;
}

void PlayerManager::onTriggerEnter(vx::GameObject& other) {
    // A continue clears the track and brings the ball back in the same frame: the obstacle it
    // died on is still there, on its way out, and must not kill it a second time.
    if (other.destroyRequested()) return;
    // Contacts of every tag count, from the last Enable_Player on. A ground contact that comes
    // first draws no ripple; as the second or later one it does.
    ++collisioncount;
    if (other.tag == "Ground" && collisioncount > 1) showRipple();
    // scorePoint draws an index into meshes, so an empty list has to stop here.
    if (!hasShapeTag(other) || meshes.empty()) return;
    if (other.tag == playermeshname)
        scorePoint(other);
    else
        die();
    // Comes after scorePoint, so the burst copies the colour the ball has just been given.
    showBurst();
}

void PlayerManager::showRipple() {
    // At most one ripple is kept: the old one goes before its successor is made, even if it has
    // not faded yet.
    if (auto* old = ballriple.get()) world().destroy(*old);
    auto* game = GameManager::inst.need();
    vx::GameObject* spawnerObject = game ? game->spawner.need() : nullptr;
    if (!Ballriple || !spawnerObject) return;
    const glm::vec3 at = transform().position() - glm::vec3(0, kRippleDrop, 0);
    vx::GameObject& ripple = world().instantiate(*Ballriple, at, glm::quat(glm::radians(glm::vec3(90, 0, 0))));
    ripple.transform().setParent(&spawnerObject->transform());
    ballriple = &ripple;
}

void PlayerManager::scorePoint(vx::GameObject& obstacle) {
    auto* game = GameManager::inst.need();
    if (game && !game->modeIsNormal) tint(colors[static_cast<std::size_t>(world().random().range(0, 3))]);
    if (auto* camera = vx::Camera::main(world()))
        if (auto* clip = camera->gameObject().get<vx::Animation>()) clip->play();
    // The upper end of range() is left out, so three meshes give 0, 1 or 2. The same shape may
    // come up twice running.
    const auto& shape = meshes[static_cast<std::size_t>(world().random().range(0, static_cast<int>(meshes.size())))];
    if (auto* filter = playerMesh.need()) filter->mesh = shape;
    playermeshname = shape->name;
    if (auto* counters = Score_Gemes_Increment_Manager::Inst.need())
        counters->IncrementScore();
    if (auto* audio = AudioManager::inst.need()) audio->ScoreSound();
    if (auto* renderer = obstacle.get<vx::MeshRenderer>()) renderer->setSharedMaterial(obstaclesDetactMat);
}

void PlayerManager::tint(glm::vec4 colour) {
    if (auto* body = playerRen.get()) body->material().color = colour;
    if (auto* trail = trailRen.get(); trail && trail->material) trail->material->color = colour;
    if (auto* particles = particleRen.get()) particles->material().color = colour;
}

void PlayerManager::die() {
    // Set before the continue panel is asked for, so deathTime() already tells of this death when
    // the panel's code runs.
    diedAt_ = world().time();
    showDeathMoment();
    if (auto* audio = AudioManager::inst.need()) audio->DeathSound();
    setVisible(false);
    if (auto* particles = particleRen.get()) particles->setEnabled(false);
    // This also makes alive() false, which takes the rule hint off the screen.
    if (auto* collider = gameObject().get<vx::Collider>()) collider->setEnabled(false);
    if (auto* game = GameManager::inst.need()) game->Continuepanelactivation();
    if (auto* spawner = Spawner::inst.need()) {
        // Spawn schedules its own successor, so without this the waves would go on falling after
        // the death.
        spawner->cancelrunninginvok();
        spawner->Sleep_All_Clone_at_gameover();
    }
}

// The screen that follows a death waits out this moment (ScreenEntrance), so the player sees
// what killed the ball.
void PlayerManager::showDeathMoment() {
    if (deathBurst) {
        vx::GameObject& outburst = world().instantiate(*deathBurst, transform().position(), glm::quat(1, 0, 0, 0));
        if (auto* sparks = outburst.get<vx::ParticleRenderer>()) {
            // The sparks must take their colour before emit() sends them out.
            if (auto* body = playerRen.get()) sparks->material().color = body->material().color;
            sparks->emit(sparks->maxParticles);
        }
        world().destroy(outburst, kBurstSeconds);
    }
    if (auto* camera = vx::Camera::main(world()))
        if (auto* clips = camera->gameObject().get<vx::Animation>()) clips->play(kDeathClip);
    if (auto* screen = world().findObjectOfType<GamePlayScreenManager>()) screen->FlashDeath();
}

void PlayerManager::setVisible(bool visible) {
    if (auto* body = playerRen.get()) body->setEnabled(visible);
    if (auto* trail = trailRen.get()) trail->setEnabled(visible);
}

void PlayerManager::showBurst() {
    if (!collisionParticle) return;
    vx::GameObject& burst = world().instantiate(*collisionParticle, transform().position(), glm::quat(1, 0, 0, 0));
    if (auto* renderer = burst.getInChildren<vx::Renderer>(); renderer && playerRen.get())
        renderer->material().color = playerRen.get()->material().color;
    world().destroy(burst, kBurstSeconds);
}

void PlayerManager::Enable_Player() {
    // Starts the contact count afresh, so a landing that is the first contact after a revival
    // draws no ripple.
    collisioncount = 0;
    setVisible(true);
    if (auto* collider = gameObject().get<vx::Collider>()) collider->setEnabled(true);
    invoke("Particle_enable", kParticleDelay);
}

void PlayerManager::Particle_enable() {
    if (auto* trail = gameObject().get<vx::TrailRenderer>()) trail->setEnabled(true);
    if (auto* particles = particleRen.get()) particles->setEnabled(true);
}

// The collider is looked up on each call, and a ball without one counts as dead.
bool PlayerManager::alive() const {
    auto* collider = gameObject().get<vx::Collider>();
    return collider && collider->enabled();
}

}  // namespace vx::game
