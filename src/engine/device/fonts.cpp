#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "engine/device/fonts.h"
#include "engine/device/gl.h"

namespace vx::device {
namespace {

constexpr long keepFrames = 300;  // a picture unused this long is dropped

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (true) {
        std::size_t end = text.find('\n');
        out.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return out;
        text.remove_prefix(end + 1);
    }
}

// The code points of UTF-8 text; a malformed byte stands for itself, so nothing is skipped.
std::vector<int> codePoints(std::string_view utf8) {
    std::vector<int> out;
    for (std::size_t i = 0; i < utf8.size();) {
        auto byte = static_cast<unsigned char>(utf8[i]);
        int length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
        bool whole = length > 0 && i + length <= utf8.size();
        for (int k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(utf8[i + k]) >> 6) == 2;
        if (!whole) {
            out.push_back(byte);
            ++i;
            continue;
        }
        int code = length == 1 ? byte : byte & (0x7f >> length);
        for (int k = 1; k < length; ++k) code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
        out.push_back(code);
        i += std::size_t(length);
    }
    return out;
}

int powerOfTwoFrom(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

// White text of this coverage, at the top left of a texture whose sides are powers of two, the
// rest of it transparent white like the picture's own blanks: the interface's other pictures and
// the plain white one have such sides, and a software renderer makes new code for each kind of
// texture a draw samples, so the first frame's text shares the splash's one.
GpuTexture upload(const std::vector<std::uint8_t>& coverage, int width, int height) {
    const int textureWidth = powerOfTwoFrom(width), textureHeight = powerOfTwoFrom(height);
    std::vector<std::uint8_t> rgba(std::size_t(textureWidth) * textureHeight * 4, 255);
    for (int y = 0; y < textureHeight; ++y)
        for (int x = 0; x < textureWidth; ++x)
            rgba[(std::size_t(y) * textureWidth + x) * 4 + 3] =
                x < width && y < height ? coverage[std::size_t(y) * width + x] : 0;
    GpuTexture t{0, width, height, newTextureSerial(), float(width) / float(textureWidth),
                 float(height) / float(textureHeight)};
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

}  // namespace

std::uint64_t newTextureSerial() {
    static std::uint64_t last = 0;
    return ++last;
}

// One TrueType file in memory, as stb_truetype reads it.
struct Fonts::Face {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;  // font units

    explicit Face(const std::filesystem::path& file) {
        // Read at once: through stream iterators, a byte at a time, it was a measurable part of starting.
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        const std::streamoff length = in ? std::streamoff(in.tellg()) : 0;
        data.resize(std::size_t(std::max<std::streamoff>(length, 0)));
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()))) data.clear();
        int offset = data.empty() ? -1 : stbtt_GetFontOffsetForIndex(data.data(), 0);
        if (offset < 0 || !stbtt_InitFont(&info, data.data(), offset))
            throw std::runtime_error("cannot read the font " + file.string());
        stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    }

    float scale(float pixelSize) const { return stbtt_ScaleForMappingEmToPixels(&info, pixelSize); }

    // Advance of one line in font units, kerning included.
    int advance(const std::vector<int>& codes) const {
        int total = 0;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&info, codes[i], &advance, &bearing);
            total += advance;
            if (i + 1 < codes.size()) total += stbtt_GetCodepointKernAdvance(&info, codes[i], codes[i + 1]);
        }
        return total;
    }

    // Draws one line's coverage into a grey picture of the given width, its baseline at baseline.
    void drawLine(const std::vector<int>& codes, float scale, float x, int baseline, std::vector<std::uint8_t>& grey,
                  int width) const {
        int height = int(grey.size()) / width;
        std::vector<std::uint8_t> glyph;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&info, codes[i], &advance, &bearing);
            float shift = x - std::floor(x);
            int x0, y0, x1, y1;
            stbtt_GetCodepointBitmapBoxSubpixel(&info, codes[i], scale, scale, shift, 0, &x0, &y0, &x1, &y1);
            int w = x1 - x0, h = y1 - y0;
            if (w > 0 && h > 0) {
                glyph.assign(std::size_t(w) * h, 0);
                stbtt_MakeCodepointBitmapSubpixel(&info, glyph.data(), w, h, w, scale, scale, shift, 0, codes[i]);
                // Neighbouring glyphs may overlap a pixel: the darker coverage wins, as ink would.
                for (int gy = 0; gy < h; ++gy)
                    for (int gx = 0; gx < w; ++gx) {
                        int px = int(std::floor(x)) + x0 + gx, py = baseline + y0 + gy;
                        if (px < 0 || py < 0 || px >= width || py >= height) continue;
                        std::uint8_t& to = grey[std::size_t(py) * width + px];
                        to = std::max(to, glyph[std::size_t(gy) * w + gx]);
                    }
            }
            x += advance * scale;
            if (i + 1 < codes.size()) x += stbtt_GetCodepointKernAdvance(&info, codes[i], codes[i + 1]) * scale;
        }
    }
};

Fonts::Fonts(const std::filesystem::path& regular, const std::filesystem::path& bold) {
    faces_[0] = std::make_unique<Face>(regular);
    faces_[1] = std::make_unique<Face>(bold);
}

Fonts::~Fonts() {
    for (auto& [key, entry] : pictures_) glDeleteTextures(1, &entry.texture.id);
}

float Fonts::width(std::string_view utf8, float pixelSize, bool bold) const {
    const Face& f = face(bold);
    int widest = 0;
    for (std::string_view line : lines(utf8)) widest = std::max(widest, f.advance(codePoints(line)));
    return widest * f.scale(pixelSize);
}

const GpuTexture& Fonts::picture(const std::string& utf8, int pixelSize, bool bold, long frame) {
    Key key{utf8, pixelSize, bold};
    auto found = pictures_.find(key);
    if (found != pictures_.end()) {
        found->second.lastUsed = frame;
        return found->second.texture;
    }
    const Face& f = face(bold);
    float scale = f.scale(float(std::clamp(pixelSize, 1, 512)));
    std::vector<std::vector<int>> text;
    for (std::string_view line : lines(utf8)) text.push_back(codePoints(line));
    int lineHeight = int(std::ceil((f.ascent - f.descent + f.lineGap) * scale));
    int ascent = int(std::ceil(f.ascent * scale));
    int width = 1;
    for (const auto& line : text) width = std::max(width, int(std::ceil(f.advance(line) * scale)) + 1);
    int height = std::max(1, lineHeight * int(text.size()));
    std::vector<std::uint8_t> grey(std::size_t(width) * height, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        float lineWidth = f.advance(text[i]) * scale;
        f.drawLine(text[i], scale, std::floor((width - lineWidth) / 2), int(i) * lineHeight + ascent, grey, width);
    }
    GpuTexture texture = upload(grey, width, height);
    return pictures_.emplace(std::move(key), Entry{texture, frame}).first->second.texture;
}

void Fonts::dropUnused(long frame) {
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (frame - it->second.lastUsed > keepFrames) {
            glDeleteTextures(1, &it->second.texture.id);
            it = pictures_.erase(it);
        } else {
            ++it;
        }
    }
}

float FontMetrics::width(std::string_view utf8, float fontSize, bool bold) const {
    return fonts_.width(utf8, fontSize, bold);
}

}  // namespace vx::device
