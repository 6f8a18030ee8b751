/*
 * Produces the PNG bytes served for each game, either by painting them or by reading them from a
 * folder. Painting works on a canvas of float pixels with straight alpha: drawIcon() calls layer()
 * for each picture, layer() takes colours from sample(), and over() blends them in. The order of
 * the layers is therefore the order of the calls. Both public functions key their result by the
 * game's ic, which Catalogue::parse() has made unique.
 */
#include "app/promo/icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/net/http.h"
#include "engine/net/png.h"
#include "game/content/art.h"

namespace vx::app::promo {
namespace {

constexpr int kSize = 128;
using Rgba = std::array<float, 4>;

// Bilinear sample at (u, v) in [0, 1], rows from the top, straight alpha.
Rgba sample(const Texture& t, float u, float v) {
    // Pixel centres lie at half units, hence the 0.5: in a picture 4 wide, u = 0.5 gives x = 1.5,
    // an even mix of columns 1 and 2. The clamp makes the outer half pixel repeat the edge.
    float x = std::clamp(u * t.width - 0.5f, 0.0f, t.width - 1.0f);
    float y = std::clamp(v * t.height - 0.5f, 0.0f, t.height - 1.0f);
    int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    int x1 = std::min(x0 + 1, t.width - 1), y1 = std::min(y0 + 1, t.height - 1);
    float fx = x - x0, fy = y - y0;
    Rgba out{};
    for (int c = 0; c < 4; ++c) {
        auto px = [&](int xx, int yy) { return t.rgba[(std::size_t(yy) * t.width + xx) * 4 + c] / 255.0f; };
        float top = px(x0, y0) * (1 - fx) + px(x1, y0) * fx;
        float bottom = px(x0, y1) * (1 - fx) + px(x1, y1) * fx;
        out[c] = top * (1 - fy) + bottom * fy;
    }
    return out;
}

// Straight alpha has to be divided out again: half-opaque over half-opaque gives a = 0.75, with
// the source weighing 2/3 and the old colour 1/3. Where both are fully transparent there is
// nothing to divide by, and dst stays as it was.
void over(Rgba& dst, const Rgba& src) {
    float a = src[3] + dst[3] * (1 - src[3]);
    if (a <= 0) return;
    for (int c = 0; c < 3; ++c) dst[c] = (src[c] * src[3] + dst[c] * dst[3] * (1 - src[3])) / a;
    dst[3] = a;
}

// Lays picture over the canvas in the square at (left, top) with that side, in canvas units of 0..1.
void layer(std::vector<Rgba>& canvas, const Texture& picture, float left, float top, float side) {
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Works backwards from each canvas pixel's centre to a place in the picture, so no
            // pixel is missed when the picture is enlarged. With left 0.14 and side 0.72, column
            // 64 gives u = (0.504 - 0.14) / 0.72, about 0.505.
            float u = ((x + 0.5f) / kSize - left) / side, v = ((y + 0.5f) / kSize - top) / side;
            if (u < 0 || u > 1 || v < 0 || v > 1) continue;
            over(canvas[std::size_t(y) * kSize + x], sample(picture, u, v));
        }
}

// A backdrop's middle square, the ball skin's preview in the middle, the glyph in a corner on a
// dark disc, all inside a rounded square.
Texture drawIcon(const Game& game) {
    // Keys missing from art take these defaults, and a picture the art code does not return just
    // leaves its layer out.
    int backdrop = game.art.value("backdrop", 0), skin = game.art.value("skin", 0);
    std::string glyph = game.art.value("glyph", std::string("star"));
    // The base is opaque, so blending keeps every alpha at 1 and only the corner mask below makes
    // pixels transparent.
    std::vector<Rgba> canvas(std::size_t(kSize) * kSize, Rgba{0.1f, 0.1f, 0.2f, 1});
    if (auto b = game::art::backdrop(backdrop % game::art::backdropCount())) {
        float side = static_cast<float>(b->height) / b->width;  // the portrait picture's width spans the icon
        layer(canvas, *b, 0, (1 - side) / 2, side);
    }
    if (auto s = game::art::skinPicture(skin % std::max(1, game::art::skinCount()))) layer(canvas, *s->texture, 0.14f, 0.1f, 0.72f);
    if (auto g = game::art::icon(glyph)) {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                float dx = (x + 0.5f) / kSize - 0.78f, dy = (y + 0.5f) / kSize - 0.78f;
                // The distance to the disc's rim is turned into pixels, so the clamp gives a fade
                // one pixel wide. The disc's centre, 0.78, is also that of the glyph's square,
                // 0.64 + 0.28 / 2.
                float edge = std::clamp((0.17f - std::sqrt(dx * dx + dy * dy)) * kSize, 0.0f, 1.0f);
                over(canvas[std::size_t(y) * kSize + x], Rgba{0.05f, 0.05f, 0.12f, 0.85f * edge});
            }
        layer(canvas, *g->texture, 0.64f, 0.64f, 0.28f);
    }
    Texture icon{game.ic, kSize, kSize, {}};
    icon.rgba.reserve(std::size_t(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Rounded corners, a fifth of the side, with a pixel of soft edge.
            float cx = std::max({0.0f, 25.6f - (x + 0.5f), (x + 0.5f) - (kSize - 25.6f)});
            float cy = std::max({0.0f, 25.6f - (y + 0.5f), (y + 0.5f) - (kSize - 25.6f)});
            // cx and cy are zero outside the corner strips. Pixel (0, 0) has 25.1 for both, a
            // distance of 35.5, and becomes transparent; pixel (0, 64) has 25.1 and 0, and stays
            // opaque.
            float inside = std::clamp(25.6f - std::sqrt(cx * cx + cy * cy) + 0.5f, 0.0f, 1.0f);
            const Rgba& p = canvas[std::size_t(y) * kSize + x];
            for (int c = 0; c < 3; ++c) icon.rgba.push_back(static_cast<std::uint8_t>(std::lround(p[c] * 255)));
            icon.rgba.push_back(static_cast<std::uint8_t>(std::lround(p[3] * inside * 255)));
        }
    return icon;
}

}  // namespace

Icons drawIcons(const Catalogue& catalogue) {
    Icons icons;
    for (const Game& game : catalogue.games()) icons[game.ic] = encodePng(drawIcon(game));
    return icons;
}

Icons readIcons(const Catalogue& catalogue, const std::filesystem::path& folder) {
    Icons icons;
    for (const Game& game : catalogue.games()) {
        std::filesystem::path path = folder / game.ic;
        std::error_code ec;
        // With an error code these calls do not throw: a missing file counts as not regular, and a
        // failed file_size() returns the largest value, which is over the cap too. The size is
        // checked before any bytes are loaded.
        if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > kIconCap)
            throw CatalogueError(path.string() + " is not a regular file of at most 512 KiB");
        std::ifstream in(path, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        // Decoding serves only as a check; the file's own bytes are what is kept.
        if (!decodePng(bytes).picture) throw CatalogueError(path.string() + " is not a PNG of at most 1024 x 1024");
        icons[game.ic] = std::move(bytes);
    }
    return icons;
}

}  // namespace vx::app::promo
