// What the spawner drops moves on its own: obstacles and gems get one push toward the ball and
// coast; a collected gem bursts and sends an icon to the gem counter, credited when the icon
// goes. The kill zone removes whatever rolls past the ball; DestroyMe removes effects in time.
#pragma once

#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/scene.h"
#include "engine/physics/physics.h"

namespace vx::game {

class ObstacleMovement final : public vx::Component {
    VX_COMPONENT(ObstacleMovement)
public:
    float movementSpeed = 800;
    vx::Handle<vx::Rigidbody> rb;

    void Sleep_Obstacle_rigidbody();
    // The quarter turn an obstacle of this tag takes as it starts, as Euler angles in degrees.
    static glm::vec3 startTurn(std::string_view tag);

protected:
    void start() override;
};

class GemesControl final : public vx::Component {
    VX_COMPONENT(GemesControl)
public:
    float movementSpeed = 800;
    vx::Handle<vx::Rigidbody> rb;
    const vx::Template* collisioneffect = nullptr;
    const vx::Template* gemessprite = nullptr;

    void Sleep_Gemes_rigidbody();

protected:
    void start() override;
    void update() override;
    void onTriggerEnter(vx::GameObject& other) override;
};

class Gemesspritesanimation final : public vx::Component {
    VX_COMPONENT(Gemesspritesanimation)
public:
    bool is_move = true;
    glm::vec3 target{0.0f};

protected:
    void start() override;
    void update() override;
    void onDestroy() override;
};

class ObjectDestroyer final : public vx::Component {
    VX_COMPONENT(ObjectDestroyer)
protected:
    void onTriggerEnter(vx::GameObject& other) override;
};

class DestroyMe final : public vx::Component {
    VX_COMPONENT(DestroyMe)
public:
    float destyroyTime = 1;

    void DestroyThis();
    const vx::Operations& operations() const override;

protected:
    void start() override;
};

}  // namespace vx::game
