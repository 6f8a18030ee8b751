// The PNG reader of downloaded icons: any bytes as a picture. A picture it gives back has the
// size it says, within the limits.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/net/png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vx::PngLimits limits;
    vx::DecodedPng png = vx::decodePng(std::string_view(reinterpret_cast<const char*>(data), size), limits);
    if (!png.picture) return 0;
    const vx::Texture& picture = *png.picture;
    if (picture.width <= 0 || picture.height <= 0 || picture.width > limits.maxWidth ||
        picture.height > limits.maxHeight ||
        picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
        std::abort();
    return 0;
}
