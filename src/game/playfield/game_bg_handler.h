// The backdrop: two picture layers that cross-fade to the next picture at each colour mode
// change while the shared track and obstacle colour glides to the next path colour, and the
// tumbling object behind the track, and the fit that keeps the backdrop covering the view
// whatever the window's shape. Fades and glides are scheduled steps, so they stop at time
// scale 0; the tumble uses the frame time and stops too.
#pragma once

#include <memory>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/instance_slot.h"
#include "engine/core/scene.h"
#include "engine/render/render.h"

namespace vx::game {

class GameBGHandler final : public vx::Component {
    VX_COMPONENT(GameBGHandler)
public:
    static inline vx::InstanceSlot<GameBGHandler> inst;

    vx::Handle<vx::SpriteRenderer> bgFront;
    vx::Handle<vx::SpriteRenderer> bgBack;
    std::vector<glm::vec4> pathColors;  // at least five
    std::shared_ptr<vx::Material> pathmaterial;
    std::shared_ptr<vx::Material> obstaclesMat;
    int currentBg = 0;
    int currentColor = 0;
    glm::vec4 foc{1, 1, 1, 1};

    void ChangeMode();
    void ChangeBackground(int currentBG);
    void FadeOut();
    void ChangePathColor();

    const vx::Operations& operations() const override;

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    std::shared_ptr<const vx::Sprite> picture(int n) const;
};

class Background final : public vx::Component {
    VX_COMPONENT(Background)
public:
    float speed1 = 0;  // degrees per second about the right axis
    float speed2 = 0;  // ... the up axis
    float speed3 = 0;  // ... the forward axis

    void InitializeSpeed();
    void Rotate();

protected:
    void start() override;
    void update() override;
};

// Scales its object, never below its authored size, so that its layers (size in local units
// across x and y) cover the main camera's view at their distance: a landscape window sees
// much more width than the portrait one the backdrop was drawn for.
class CoverTheView final : public vx::Component {
    VX_COMPONENT(CoverTheView)
public:
    glm::vec2 size{1, 1};

protected:
    void update() override;
};

}  // namespace vx::game
