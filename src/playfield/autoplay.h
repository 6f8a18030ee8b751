// A player that steers the ball by itself: each frame it picks the lane of the nearest
// obstacle of the ball's shape and presses the lane buttons of the game screen toward it,
// exactly as a finger would. It only reads the play field; the buttons do the rest.
#pragma once

#include "platform/core/scene.h"

class Autoplay final : public vx::Component {
    VX_COMPONENT(Autoplay)
public:
    // How far behind the ball an obstacle still blocks a lane move (its depth plus the ball's).
    float clearance = 1.4f;

protected:
    void update() override;
};
