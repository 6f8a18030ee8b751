// The three shapes of the play field, named by their object tags ("Cube", "Sphere", "Prism"),
// and the tint colours (red, blue, green, in that order) that the ball and a wave take when the
// colour mode is not normal.
#pragma once

#include <array>
#include <string_view>

#include <glm/vec4.hpp>

#include "engine/core/scene.h"

namespace vx::game {

// Compared as views of known length: a tag of another length is told apart by its size alone.
inline bool hasShapeTag(const vx::GameObject& object) {
    const std::string_view tag = object.tag;
    return tag == std::string_view("Cube") || tag == std::string_view("Sphere") || tag == std::string_view("Prism");
}

inline const std::array<glm::vec4, 3> tintColours{glm::vec4(1, 0, 0, 1), glm::vec4(0, 0, 1, 1), glm::vec4(0, 1, 0, 1)};

}  // namespace vx::game
