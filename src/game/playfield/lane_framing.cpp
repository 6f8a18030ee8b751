#include "game/playfield/lane_framing.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/core/screen.h"
#include "engine/render/render.h"

namespace vx::game {

void LaneFraming::awake() {
    if (auto* camera = gameObject().get<vx::Camera>()) narrowest_ = camera->fieldOfView;
    frame();
}

void LaneFraming::update() { frame(); }

// A point at eye x and depth d lands at x / (d * aspect * tan(fov / 2)) across the screen in
// the projection's units (-1 at the left edge, 1 at the right): each side of the focus gives the
// least tangent that keeps its edge point inside its side of the safe area.
void LaneFraming::frame() {
    auto* camera = gameObject().get<vx::Camera>();
    const vx::Screen& screen = world().service<vx::Screen>();
    if (!camera || screen.width <= 0 || screen.height <= 0) return;
    const float aspect = float(screen.width) / float(screen.height);
    const float safeLeft = 2 * screen.safeArea.x / float(screen.width) - 1;
    const float safeRight = 2 * (screen.safeArea.x + screen.safeArea.z) / float(screen.width) - 1;
    float tangent = std::tan(glm::radians(narrowest_) / 2);
    for (float side : {-1.0f, 1.0f}) {
        const glm::vec4 eye = camera->view() * glm::vec4(focus + glm::vec3(side * halfWidth, 0, 0), 1);
        const float depth = -eye.z, edge = side < 0 ? safeLeft : safeRight;
        if (depth <= 0 || edge * side <= 0) continue;  // behind the camera, or no room on that side
        tangent = std::max(tangent, eye.x / (depth * aspect * edge));
    }
    camera->fieldOfView = glm::degrees(2 * std::atan(tangent));
}

}  // namespace vx::game
