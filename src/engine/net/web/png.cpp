// The WebAssembly build's PNG codec: libspng needs zlib, which the offline toolchain lacks, so
// stb_image and stb_image_write (emscripten has both) do the work under the same limits. The
// browser's own sandbox stands behind it as well.
#include "engine/net/png.h"

#include <climits>

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace vx {
namespace {

DecodedPng refused(std::string error) {
    return {std::nullopt, std::move(error)};
}

void append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
}

}  // namespace

DecodedPng decodePng(std::string_view bytes, PngLimits limits) {
    if (bytes.empty()) return refused("empty file");
    if (bytes.size() > INT_MAX) return refused("file too large");
    auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int length = int(bytes.size()), width = 0, height = 0, channels = 0;
    // The header first: nothing is decoded beyond the limits.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return refused(stbi_failure_reason());
    if (width > limits.maxWidth || height > limits.maxHeight) return refused("picture too large");
    std::size_t size = std::size_t(width) * std::size_t(height) * 4;
    if (size > limits.maxDecodedBytes)
        return refused("decoded picture of " + std::to_string(size) + " bytes is over the limit");
    stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!pixels) return refused(stbi_failure_reason());
    Texture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.assign(pixels, pixels + size);
    stbi_image_free(pixels);
    return {std::move(picture), {}};
}

std::string encodePng(const Texture& picture) {
    auto expected = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4;
    if (picture.width <= 0 || picture.height <= 0 || picture.rgba.size() != expected) return {};
    std::string png;
    if (!stbi_write_png_to_func(append, &png, picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4))
        return {};
    return png;
}

}  // namespace vx
