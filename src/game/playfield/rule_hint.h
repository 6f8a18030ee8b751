// The first-run hint on the game screen: until the player has scored a point once (remembered in
// the preference store, across runs and launches), a line says "Hit the shape that matches your
// ball" and a ring marks the ball and the nearest obstacle of the ball's shape still ahead of it.
// It follows the ball's shape as it stands each frame and never takes a press.
#pragma once

#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/scene.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"

namespace vx::game {

class PlayerManager;

class RuleHint final : public vx::Component {
    VX_COMPONENT(RuleHint)
public:
    static constexpr std::string_view kLine = "Hit the shape that matches your ball";

    vx::Handle<vx::GameObject> line;           // the card that holds the line
    vx::Handle<vx::RectTransform> ballMark;    // the ring round the ball
    vx::Handle<vx::RectTransform> targetMark;  // the ring round the obstacle to hit

    bool showing() const;
    // The obstacle marked now, or nullptr.
    vx::GameObject* target() const { return target_.get(); }

protected:
    void start() override;
    void update() override;

private:
    bool stillToLearn();
    vx::GameObject* nearestMatchAhead(const PlayerManager& ball) const;
    bool place(vx::RectTransform& mark, glm::vec3 at, float radius, const vx::Camera& camera);

    bool scoredOnce_ = false;
    vx::Handle<vx::GameObject> target_;
};

}  // namespace vx::game
