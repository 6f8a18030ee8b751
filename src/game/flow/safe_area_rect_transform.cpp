/*
 * Turns the screen's safe area into the panel's anchors, on awake and again on an update that
 * finds a different area.
 */
#include "game/flow/safe_area_rect_transform.h"

#include <spdlog/spdlog.h>

#include "engine/core/screen.h"
#include "engine/ui/ui.h"

namespace vx::game {

void SafeAreaRectTransform::awake() {
    Panel = gameObject().get<vx::RectTransform>();
    Refresh();
}

void SafeAreaRectTransform::update() { Refresh(); }

void SafeAreaRectTransform::Refresh() {
    glm::vec4 area = GetSafeArea();
    if (area != LastSafeArea) ApplySafeArea(area);
}

glm::vec4 SafeAreaRectTransform::GetSafeArea() const { return world().service<vx::Screen>().safeArea; }

void SafeAreaRectTransform::ApplySafeArea(glm::vec4 r) {
    // Stored before the panel is looked up, so an area is applied once and not retried each frame
    // if the panel is missing.
    LastSafeArea = r;
    const vx::Screen& screen = world().service<vx::Screen>();
    glm::vec2 size(screen.width, screen.height);
    if (auto* panel = Panel.need()) {
        // Anchors are fractions of the screen: an area at (0, 100), 1000 wide and 1900 high, on a
        // 1000 by 2000 screen gives (0, 0.05) and (1, 1).
        panel->anchorMin = glm::vec2(r.x, r.y) / size;
        panel->anchorMax = glm::vec2(r.x + r.z, r.y + r.w) / size;
    }
    spdlog::debug("New safe area applied to {}: x={}, y={}, w={}, h={} on full extents w={}, h={}", gameObject().name,
                  r.x, r.y, r.z, r.w, screen.width, screen.height);
}

}  // namespace vx::game
