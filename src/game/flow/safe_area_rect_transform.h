// Fits a full-screen panel into the device's safe area (the part that notches and rounded
// corners leave), by its anchors; checked every frame, applied whenever the area changes.
#pragma once

#include <glm/vec4.hpp>

#include "engine/core/scene.h"

namespace vx {
class RectTransform;
}

namespace vx::game {

class SafeAreaRectTransform final : public vx::Component {
    VX_COMPONENT(SafeAreaRectTransform)
protected:
    void awake() override;
    void update() override;

private:
    void Refresh();
    glm::vec4 GetSafeArea() const;
    void ApplySafeArea(glm::vec4 r);

    vx::Handle<vx::RectTransform> Panel;
    glm::vec4 LastSafeArea{0.0f};
};

}  // namespace vx::game
