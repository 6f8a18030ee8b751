// The device screen: its size in pixels and the safe area that notches and rounded corners leave
// (x, y, width, height; origin bottom-left, like pointer input), and how many of its pixels make a
// device-independent point (a CSS pixel on the web, a window point on the desktop). A world service
// the backend sets; whoever changes the size updates the safe area and the density with it.
#pragma once

#include <glm/vec4.hpp>

#include "engine/core/scene.h"

namespace vx {

struct Screen final : Service {
    int width = 1080;
    int height = 1920;
    glm::vec4 safeArea{0.0f, 0.0f, 1080.0f, 1920.0f};
    float pixelsPerPoint = 1;
};

}  // namespace vx
