// PNG pictures from outside the game (downloaded icons, cached copies of them), decoded with
// limits so a hostile file costs bounded memory: too wide, too tall or too large once decoded,
// truncated, corrupt or not a PNG at all, it is refused with an error text. Chunks that do not
// make the pixels (text, colour profiles) are skipped unread, so decoding costs the file and
// the picture and little more. Thread-safe: the
// image loader decodes on its worker. Encoding serves the game's own generated pictures.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/render/texture.h"

namespace vx {

struct PngLimits {
    int maxWidth = 1024;
    int maxHeight = 1024;
    std::size_t maxDecodedBytes = 1024 * 1024 * 4;  // RGBA8
};

struct DecodedPng {
    std::optional<Texture> picture;  // RGBA8, rows from the top
    std::string error;               // empty when picture is set
};

DecodedPng decodePng(std::string_view bytes, PngLimits limits = {});
// An RGBA8 PNG of the picture; empty when it cannot be encoded.
std::string encodePng(const Texture& picture);

}  // namespace vx
