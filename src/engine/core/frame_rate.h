// The frame rate the game asks of the device: 0 until the game sets one, meaning the device's
// own rate. A backend that paces its frames takes it as the upper bound of its rate.
#pragma once

#include "engine/core/scene.h"

namespace vx {

struct TargetFrameRate final : Service {
    int fps = 0;
};

}  // namespace vx
