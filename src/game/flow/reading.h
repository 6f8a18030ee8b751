// Reading what the scene and its texts hold, the same way on every screen: a child object by
// position, the name behind a handle, and a text that is a whole number (a price label, a
// reward label, a skin's stored name).
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/scene.h"

namespace vx::game {

// The object at that position among the parent's children; none past the last.
inline vx::GameObject* childAt(vx::Transform& parent, int index) {
    vx::Transform* child = parent.child(index);
    return child ? &child->gameObject() : nullptr;
}

// The object's name; empty for a handle that holds none.
inline std::string nameOf(const vx::Handle<vx::GameObject>& object) {
    return object ? object.get()->name : std::string();
}

// The text as a decimal int, all of it: "", "12 gems" and a number past the int range read as none.
inline std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace vx::game
