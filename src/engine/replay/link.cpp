#include <cstring>
#include <memory>

#include "engine/replay/replay.h"

// stb's zlib, its own functions static to this file: the WebAssembly build has it too (and no
// zlib), so a link made by either build opens in the other.
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace vx {
namespace {

// A link's recording, unpacked, is at most this large: minutes of play take a few KB, and a
// link a hostile page made must not unpack into the tab's whole memory.
constexpr int kLargestLinked = 1 << 20;
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string base64url(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? std::uint8_t(bytes[i + k]) : 0);
        for (std::size_t k = 0; k <= n; ++k) out += kAlphabet[(v >> (18 - 6 * k)) & 63];
    }
    return out;
}

std::optional<std::string> fromBase64url(std::string_view text) {
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t v = 0;
    int bits = 0;
    for (char c : text) {
        auto at = kAlphabet.find(c);
        if (at == std::string_view::npos) return std::nullopt;
        v = v << 6 | std::uint32_t(at);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((v >> bits) & 0xff);
        }
    }
    return out;
}

}  // namespace

std::string replayLink(std::string_view webGame, std::string_view recordingFile) {
    int length = 0;
    std::unique_ptr<unsigned char, decltype(&std::free)> packed(
        stbi_zlib_compress(reinterpret_cast<unsigned char*>(const_cast<char*>(recordingFile.data())),
                           int(recordingFile.size()), &length, 8),
        &std::free);
    std::string_view bytes(reinterpret_cast<const char*>(packed.get()), std::size_t(packed ? length : 0));
    return std::string(webGame.substr(0, webGame.find('#'))) + std::string(kReplayFragment) + base64url(bytes);
}

std::optional<std::string> recordingInFragment(std::string_view fragment) {
    if (fragment.substr(0, kReplayFragment.size()) != kReplayFragment) return std::nullopt;
    auto packed = fromBase64url(fragment.substr(kReplayFragment.size()));
    if (!packed) throw ReplayError("the link is damaged: it is cut short or changed");
    std::string bytes(std::size_t(kLargestLinked), '\0');
    int length = stbi_zlib_decode_buffer(bytes.data(), kLargestLinked, packed->data(), int(packed->size()));
    if (length < 0) throw ReplayError("the link is damaged: it is cut short or changed");
    bytes.resize(std::size_t(length));
    return bytes;
}

}  // namespace vx
