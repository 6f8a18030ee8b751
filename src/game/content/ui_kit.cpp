/*
 * Builds interface objects in layers: element makes a child object with a rectangle, picture and
 * label put an image or text on an object, and cards and buttons are put together from those. The
 * pieces come back as references, so a caller can go on adjusting them. A button holds a handle to
 * its target component and the name of an operation, and both are resolved at the moment of the
 * click.
 */
#include "game/content/ui_kit.h"

#include "game/content/art.h"
#include "game/content/style.h"

namespace vx::game {

namespace kit {

vx::RectTransform& element(vx::GameObject& parent, std::string name, glm::vec2 position, glm::vec2 size,
                           glm::vec2 anchor) {
    vx::GameObject& object = parent.world().create(std::move(name), &parent.transform());
    auto& rt = object.add<vx::RectTransform>();
    // Both anchors sit on one point, so sizeDelta is the full size and does not grow with the
    // parent.
    rt.anchorMin = rt.anchorMax = anchor;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return rt;
}

vx::RectTransform& stretch(vx::GameObject& object) {
    auto* rt = object.get<vx::RectTransform>();
    // An object that already has a rectangle keeps it and only has its values reset.
    if (!rt) rt = &object.add<vx::RectTransform>();
    rt->anchorMin = glm::vec2(0.0f);
    rt->anchorMax = glm::vec2(1.0f);
    rt->sizeDelta = rt->anchoredPosition = glm::vec2(0.0f);
    return *rt;
}

void screenRoot(vx::GameObject& root, bool dim) {
    stretch(root);
    // Added even without dimming: a fully transparent image is still there to take the pointer.
    auto& veil = root.add<vx::Image>();
    veil.color = dim ? style::overlay : glm::vec4(0.0f);
}

vx::Image& picture(vx::GameObject& object, std::string_view sprite, glm::vec4 color) {
    auto& image = object.add<vx::Image>();
    image.sprite = art::icon(sprite);
    image.color = color;
    return image;
}

vx::Text& label(vx::GameObject& parent, std::string name, std::string text, glm::vec2 position, glm::vec2 size,
                float fontSize, glm::vec4 color, bool bold) {
    auto& rt = element(parent, std::move(name), position, size);
    auto& label = rt.gameObject().add<vx::Text>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.color = color;
    label.bold = bold;
    // Text lets the pointer through, so a press on a caption lands on the button face beneath it.
    label.raycastTarget = false;
    return label;
}

vx::GameObject& card(vx::GameObject& parent, std::string name, glm::vec2 position, glm::vec2 size) {
    vx::GameObject& object = element(parent, std::move(name), position, size).gameObject();
    picture(object, "card", style::card);
    return object;
}

void ControlWords::refresh() {
    auto* text = gameObject().get<vx::Text>();
    if (!text) return;
    switch (world().input().lastControl()) {
    case vx::Control::Touch: text->text = touch; break;
    case vx::Control::Keys: text->text = keys; break;
    case vx::Control::Pad: text->text = pad; break;
    }
}

vx::Text& controlLabel(vx::GameObject& parent, std::string name, std::string touch, std::string keys, std::string pad,
                       glm::vec2 position, glm::vec2 size, float fontSize, glm::vec4 color) {
    // The label gets a copy of the touch words, because the string itself is moved into
    // ControlWords below.
    vx::Text& text = label(parent, std::move(name), touch, position, size, fontSize, color);
    auto& words = text.gameObject().add<ControlWords>();
    words.touch = std::move(touch);
    words.keys = std::move(keys);
    words.pad = std::move(pad);
    return text;
}

void bind(vx::Button& button, vx::Component& target, std::string_view operation) {
    // The listener can outlive both arguments, so it captures a handle instead of a pointer and
    // its own copy of the name.
    button.onClick.addListener([target = vx::Handle<vx::Component>(&target), name = std::string(operation)] {
        if (auto* component = target.need(name)) component->callOperation(name);
    });
}

namespace {
// A caption too long for its button gets a smaller type size rather than running over the icon.
void fitOnOneLine(vx::Text& text, float width) {
    // Width is taken to grow in step with the type size: a caption 500 wide in 400 units of room
    // goes from size 58 to 46.4.
    float needed = text.preferredWidth();
    if (needed > width) text.fontSize *= width / needed;
}
}  // namespace

vx::Button& button(vx::GameObject& parent, std::string name, glm::vec2 position, glm::vec2 size,
                   const ButtonLook& look, vx::Component& target, std::string_view operation) {
    vx::GameObject& face = element(parent, std::move(name), position, size).gameObject();
    picture(face, "button", look.fill);
    auto& pressable = face.add<vx::Button>();
    bind(pressable, target, operation);

    float iconSize = std::min(size.y * 0.55f, size.x * 0.6f);
    bool iconOnly = look.caption.empty();
    if (!look.icon.empty()) {
        // On a 600x180 button the icon is 99 wide and centred at -201, so it ends at -151.5; the
        // caption's room runs from -138 to 237, which puts its centre at 49.5.
        glm::vec2 at = iconOnly ? glm::vec2(0.0f) : glm::vec2(-size.x / 2 + size.y * 0.55f, 0.0f);
        auto& icon = element(face, "Icon", at, glm::vec2(iconSize)).gameObject();
        picture(icon, look.icon, look.textColor).raycastTarget = false;
    }
    if (!iconOnly) {
        // With an icon, the caption is centred in the room right of it.
        float left = look.icon.empty() ? -size.x / 2 + 20 : -size.x / 2 + size.y * 0.9f;
        float right = look.icon.empty() ? size.x / 2 - 20 : size.x / 2 - size.y * 0.35f;
        auto& caption = label(face, "Label", look.caption, glm::vec2((left + right) / 2, 0.0f),
                              glm::vec2(right - left, size.y), look.fontSize, look.textColor, true);
        fitOnOneLine(caption, right - left);
    }
    return pressable;
}

}  // namespace kit

}  // namespace vx::game
