#include "engine/net/png.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

#include <spng.h>

namespace vx {
namespace {

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

DecodedPng refused(std::string error) {
    return {std::nullopt, std::move(error)};
}

std::uint32_t bigEndian32(std::string_view at) {
    auto byte = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(at[static_cast<std::size_t>(i)])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// The file with only the chunks an RGBA8 picture needs: the critical ones and tRNS. The rest
// (text, colour profiles, gamma) never changes the pixels decoded here, and some of them are
// compressed: a chunk of a few hundred KB can inflate to hundreds of MB. A chunk that runs past
// the end is kept as it stands, for the decoder to refuse.
std::string pictureChunks(std::string_view bytes) {
    constexpr std::size_t kSignature = 8, kFrame = 12;  // length, type, CRC
    if (bytes.size() < kSignature) return std::string(bytes);
    std::string kept(bytes.substr(0, kSignature));
    std::size_t at = kSignature;
    while (bytes.size() - at >= kFrame) {
        std::size_t length = bigEndian32(bytes.substr(at));
        if (length > bytes.size() - at - kFrame) break;
        std::string_view chunk = bytes.substr(at, kFrame + length);
        std::string_view type = chunk.substr(4, 4);
        bool critical = (static_cast<unsigned char>(type[0]) & 0x20) == 0;
        if (critical || type == "tRNS") kept.append(chunk);
        at += chunk.size();
        if (type == "IEND") return kept;
    }
    kept.append(bytes.substr(at));
    return kept;
}

}  // namespace

DecodedPng decodePng(std::string_view file, PngLimits limits) {
    if (file.empty()) return refused("empty file");
    std::string bytes = pictureChunks(file);
    Context ctx(spng_ctx_new(0));
    if (!ctx) return refused("out of memory");
    spng_set_image_limits(ctx.get(), static_cast<std::uint32_t>(limits.maxWidth),
                          static_cast<std::uint32_t>(limits.maxHeight));
    spng_set_chunk_limits(ctx.get(), bytes.size(), 64 * 1024);
    if (int err = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size())) return refused(spng_strerror(err));
    spng_ihdr ihdr{};
    if (int err = spng_get_ihdr(ctx.get(), &ihdr)) return refused(spng_strerror(err));
    std::size_t size = 0;
    if (int err = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size)) return refused(spng_strerror(err));
    if (size > limits.maxDecodedBytes)
        return refused("decoded picture of " + std::to_string(size) + " bytes is over the limit");
    Texture picture;
    picture.width = static_cast<int>(ihdr.width);
    picture.height = static_cast<int>(ihdr.height);
    picture.rgba.resize(size);
    if (int err = spng_decode_image(ctx.get(), picture.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
        return refused(spng_strerror(err));
    // The picture data's checksums are checked only as the chunks are read to the end.
    if (int err = spng_decode_chunks(ctx.get())) return refused(spng_strerror(err));
    return {std::move(picture), {}};
}

std::string encodePng(const Texture& picture) {
    auto expected = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4;
    if (picture.width <= 0 || picture.height <= 0 || picture.rgba.size() != expected) return {};
    Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return {};
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(picture.width);
    ihdr.height = static_cast<std::uint32_t>(picture.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (spng_set_ihdr(ctx.get(), &ihdr)) return {};
    if (spng_encode_image(ctx.get(), picture.rgba.data(), picture.rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE))
        return {};
    std::size_t length = 0;
    int err = 0;
    void* buffer = spng_get_png_buffer(ctx.get(), &length, &err);
    if (!buffer) return {};
    std::string png(static_cast<const char*>(buffer), length);
    std::free(buffer);
    return png;
}

}  // namespace vx
