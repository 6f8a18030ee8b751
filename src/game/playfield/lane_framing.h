// The main camera's framing of the track: on a screen narrower than the one the camera was set
// for (a tall phone, or a notch's inset at a side), the view widens so that the three lanes and
// the ring round a ball on an outer lane stay inside the safe area; a wider screen keeps the
// camera's own view. Checked every frame, so a turned or resized window is framed at once.
#pragma once

#include <glm/vec3.hpp>

#include "engine/core/scene.h"

namespace vx::game {

class LaneFraming final : public vx::Component {
    VX_COMPONENT(LaneFraming)
public:
    glm::vec3 focus{0.0f};  // where the ball runs, on the middle lane
    // How far to each side of the focus stays in view: the outer lanes at 3, the ring round the
    // ball (0.8) and a little air.
    float halfWidth = 4.0f;

protected:
    void awake() override;
    void update() override;

private:
    void frame();
    float narrowest_ = 0;  // the camera's own field of view, in degrees
};

}  // namespace vx::game
