// The ball: its shape (a mesh whose name is the shape), the contact rules that score a match,
// kill on a mismatch and draw a landing ripple, the death moment (the camera's shake and the
// game screen's flash), and bringing the ball back to life.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/scene.h"
#include "game/playfield/shapes.h"
#include "engine/render/render.h"

namespace vx::game {

class PlayerManager final : public vx::Component {
    VX_COMPONENT(PlayerManager)
public:
    std::vector<std::shared_ptr<vx::Mesh>> meshes;  // [0] and [1] "Cube"/"Sphere", [2] becomes "Prism"
    const vx::Template* collisionParticle = nullptr;
    // A death's outburst on top of the contact burst: all its sparks fly out at once.
    const vx::Template* deathBurst = nullptr;
    const std::array<glm::vec4, 3> colors = tintColours;
    vx::Handle<vx::ParticleRenderer> particleRen;
    vx::Handle<vx::TrailRenderer> trailRen;
    vx::Handle<vx::MeshRenderer> playerRen;
    vx::Handle<vx::MeshFilter> playerMesh;
    std::shared_ptr<vx::Material> obstaclesDetactMat;
    const vx::Template* Ballriple = nullptr;
    std::string playermeshname;
    int collisioncount = 0;
    vx::Handle<vx::GameObject> ballriple;

    void Enable_Player();
    void Particle_enable();
    bool alive() const;  // its collider is on: it can touch obstacles
    // The game time of the last death; far in the past before the first one.
    double deathTime() const { return diedAt_; }

    // The camera's clip for a death, beside its default clip for a point.
    static constexpr std::string_view kDeathClip = "DeathShake";

    const vx::Operations& operations() const override;

protected:
    void start() override;
    void onTriggerEnter(vx::GameObject& other) override;

private:
    void showRipple();
    void scorePoint(vx::GameObject& obstacle);
    void tint(glm::vec4 colour);
    void die();
    void setVisible(bool visible);
    void showBurst();
    void showDeathMoment();

    double diedAt_ = -1e9;
};

}  // namespace vx::game
