// Text for the screens with a GPU (desktop and web): a regular and a bold TrueType face drawn
// with stb_truetype, text measured for the interface's layout, and text pictures uploaded as
// textures and cached by content and size. Needs a current GL context; main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/ui/ui.h"

namespace vx::device {

using GlId = unsigned int;

struct GpuTexture {
    GlId id = 0;
    int width = 0, height = 0;  // of the picture
    // New at every upload, so a picture is never taken for an earlier one that had its id.
    std::uint64_t serial = 0;
    // The share of the texture's width and height the picture fills, from its first texel.
    float filledWidth = 1, filledHeight = 1;
};

std::uint64_t newTextureSerial();

// Pictures unused for a few seconds are dropped. Sizes are em sizes in pixels.
class Fonts {
public:
    // Throws std::runtime_error when a file is missing or not a font.
    Fonts(const std::filesystem::path& regular, const std::filesystem::path& bold);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    float width(std::string_view utf8, float pixelSize, bool bold) const;
    // White text on transparent, one line per '\n', lines centred; uploaded once per content, at
    // the top left of a texture whose sides are powers of two (see upload).
    const GpuTexture& picture(const std::string& utf8, int pixelSize, bool bold, long frame);
    void dropUnused(long frame);

private:
    struct Face;
    struct Key {
        std::string text;
        int size;
        bool bold;
        // Spelled out: not every standard library compares strings with <=>.
        bool operator<(const Key& o) const { return std::tie(text, size, bold) < std::tie(o.text, o.size, o.bold); }
    };
    struct Entry {
        GpuTexture texture;
        long lastUsed;
    };
    const Face& face(bool bold) const { return *faces_[bold ? 1 : 0]; }

    std::unique_ptr<Face> faces_[2];
    std::map<Key, Entry> pictures_;
};

// TextMetrics for the interface's layout, from the real fonts.
class FontMetrics final : public TextMetrics {
public:
    explicit FontMetrics(const Fonts& fonts) : fonts_(fonts) {}
    float width(std::string_view utf8, float fontSize, bool bold) const override;

private:
    const Fonts& fonts_;
};

}  // namespace vx::device
