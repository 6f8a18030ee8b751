// Building blocks for the interface templates: rectangles, pictures, labels and buttons bound
// to a component's operation by name, in units of the 1080x1920 reference canvas and drawn
// with the game's palette. Positions are offsets of the element's centre from its anchor.
#pragma once

#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/scene.h"
#include "engine/ui/ui.h"

namespace vx::game {

namespace kit {

// A child rectangle of size `size`, its centre at `position` from the anchor point of its parent.
vx::RectTransform& element(vx::GameObject& parent, std::string name, glm::vec2 position, glm::vec2 size,
                           glm::vec2 anchor = glm::vec2(0.5f));
// Makes the object's rectangle cover its parent exactly.
vx::RectTransform& stretch(vx::GameObject& object);
// A screen's root: it covers the screen parent and dims what lies behind it (and takes the
// pointer, so nothing behind a dialog can be pressed).
void screenRoot(vx::GameObject& root, bool dim);
vx::Image& picture(vx::GameObject& object, std::string_view sprite, glm::vec4 color);
vx::Text& label(vx::GameObject& parent, std::string name, std::string text, glm::vec2 position, glm::vec2 size,
                float fontSize, glm::vec4 color, bool bold = false);
// A rounded card: the panel dialogs sit on.
vx::GameObject& card(vx::GameObject& parent, std::string name, glm::vec2 position, glm::vec2 size);

// Words that name the control in use: the label on the same object reads `touch` until the
// player presses a key (then `keys`) or a gamepad's button (then `pad`), and follows each change.
class ControlWords final : public vx::Component {
    VX_COMPONENT(ControlWords)
public:
    std::string touch, keys, pad;

protected:
    // Set as the screen is made, so its first frame already says the right thing.
    void awake() override { refresh(); }
    void update() override { refresh(); }

private:
    void refresh();
};
// A label saying `touch` to a touch screen, `keys` to a keyboard and `pad` to a gamepad.
vx::Text& controlLabel(vx::GameObject& parent, std::string name, std::string touch, std::string keys, std::string pad,
                       glm::vec2 position, glm::vec2 size, float fontSize, glm::vec4 color);

// Calls target's operation on every click; a target destroyed since does nothing.
void bind(vx::Button& button, vx::Component& target, std::string_view operation);

struct ButtonLook {
    glm::vec4 fill;
    std::string_view icon;    // an art icon name, or empty
    std::string caption;      // empty for an icon-only button
    float fontSize;
    glm::vec4 textColor;
};
// A button: a rounded face in the fill colour, an icon at its left (or centred when there is no
// caption) and a caption; clicking calls target's operation.
vx::Button& button(vx::GameObject& parent, std::string name, glm::vec2 position, glm::vec2 size,
                   const ButtonLook& look, vx::Component& target, std::string_view operation);

}  // namespace kit

}  // namespace vx::game
