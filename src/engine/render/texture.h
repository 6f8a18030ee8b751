// Pictures: a texture is an RGBA8 image with a name; a sprite is a named picture for the
// interface, backed by a texture. Content generates them; the desktop backend uploads them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx {

struct Texture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows from the top
};

struct Sprite {
    std::string name;
    std::shared_ptr<const Texture> texture;
};

}  // namespace vx
