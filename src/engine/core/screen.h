// The device screen: its size in pixels and the safe area that notches and rounded corners leave
// (x, y, width, height; origin bottom-left, like pointer input). A world service the backend sets;
// whoever changes the size updates the safe area with it.
#pragma once

#include <glm/vec4.hpp>

#include "engine/core/scene.h"

namespace vx {

struct Screen final : Service {
    int width = 1080;
    int height = 1920;
    glm::vec4 safeArea{0.0f, 0.0f, 1080.0f, 1920.0f};
};

}  // namespace vx
