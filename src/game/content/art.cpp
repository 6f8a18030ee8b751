/*
 * Paints the game's pictures in code: icons, backdrops, the application icon, the lane texture and
 * the ball skins. Shapes are functions giving a signed distance, negative inside and positive
 * outside; Painting turns that distance into pixel coverage, blends the layers in the order they
 * are filled, and converts the result to a byte texture. Tables name the icon recipes and number
 * the skin rules, and the public functions at the end look up an entry, paint it on first request
 * and hand out the shared result from then on. The application icon is the exception: it is
 * painted or written out anew at each call, both forms from one list of shapes.
 */
#include "game/content/art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

#include "game/content/style.h"

namespace vx::game {

namespace art {
namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;

constexpr float pi = glm::pi<float>();

// ---- signed distances, in picture units (the picture's height spans -1..1, y up) ----

float circle(vec2 p, vec2 c, float r) { return glm::length(p - c) - r; }

// The box reaches c ± half with the rounding included, so radius should not exceed the smaller
// half side. For half (0.16, 0.22) and radius 0.05, the point (0.16, 0) gives q = (0.05, -0.17),
// and 0.05 + 0 - 0.05 = 0: exactly on the edge.
float roundBox(vec2 p, vec2 c, vec2 half, float radius) {
    vec2 q = glm::abs(p - c) - half + radius;
    return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// h is the place of the nearest point on the segment, held to 0..1 so that the ends come out
// round. The ends a and b must differ, since their squared distance is a divisor.
float capsule(vec2 p, vec2 a, vec2 b, float r) {
    vec2 pa = p - a, ba = b - a;
    float h = glm::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}

// Takes at least two points. With a single one no segment is measured and the huge start value
// stays, which paints nothing.
float polyline(vec2 p, std::initializer_list<vec2> points, float r) {
    float d = 1e9f;
    for (auto it = points.begin(); it + 1 != points.end(); ++it) d = std::min(d, capsule(p, it[0], it[1], r));
    return d;
}

// Any simple polygon, convex or not.
float polygon(vec2 p, std::span<const vec2> v) {
    // Keeps the squared distance to the nearest edge and takes the root once at the end. The sign
    // flips at each edge that a level ray from p crosses, so an odd count means inside, and
    // corners may be listed in either direction. Two equal neighbouring corners would divide by
    // zero.
    float d = glm::dot(p - v[0], p - v[0]);
    float sign = 1;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        vec2 e = v[j] - v[i], w = p - v[i];
        vec2 b = w - e * glm::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // One comparison includes equality and the other does not, so a corner exactly at the
        // height of p is not counted for both edges that meet there.
        bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
}

// A stroke of width 2w along a circle of radius r from angle a0 to a1 (radians, a0 < a1), round ends.
float arc(vec2 p, vec2 c, float r, float a0, float a1, float w) {
    vec2 q = p - c;
    float a = std::atan2(q.y, q.x);
    while (a < a0) a += 2 * pi;
    // The angle has been raised to at least a0, so a1 may lie beyond a full turn. For the restart
    // icon's 0.62 pi to 2.33 pi, a point at angle 0 becomes 2 pi and is on the stroke, while 0.5
    // pi becomes 2.5 pi and falls in the gap, where the nearer round end counts.
    if (a <= a1) return std::abs(glm::length(q) - r) - w;
    vec2 e0 = c + r * vec2(std::cos(a0), std::sin(a0)), e1 = c + r * vec2(std::cos(a1), std::sin(a1));
    return std::min(glm::length(p - e0), glm::length(p - e1)) - w;
}

// Lets callers write the corners in braces. The span points into the list, which lives until the
// call is over.
float polygon(vec2 p, std::initializer_list<vec2> v) { return polygon(p, std::span(v.begin(), v.size())); }

// w is half the band's width: radius 0.86 with w 0.11 covers 0.75 to 0.97.
float ring(vec2 p, vec2 c, float r, float w) { return std::abs(glm::length(p - c) - r) - w; }

// What is in a but not in b: negating a distance swaps inside and outside, and the maximum keeps
// what both have in common.
float cut(float a, float b) { return std::max(a, -b); }

// Ten corners 36 degrees apart, starting straight up and alternating between the two radii: the
// outer one at 90 degrees, an inner one at 126, and so on.
std::vector<vec2> starPoints(float outer, float inner) {
    std::vector<vec2> v;
    for (int i = 0; i < 10; ++i) {
        float a = pi / 2 + i * pi / 5;
        float r = i % 2 ? inner : outer;
        v.push_back(r * vec2(std::cos(a), std::sin(a)));
    }
    return v;
}

// ---- painting ----

std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(glm::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); }

// Straight-alpha RGBA in floats while painting; layers are laid over each other with
// coverage from the signed distance, one pixel of soft edge.
class Painting {
public:
    // Starts fully transparent, so whatever is not filled stays see-through in the texture.
    Painting(int width, int height) : w_(width), h_(height), px_(std::size_t(width) * height, vec4(0)) {}

    int width() const { return w_; }
    int height() const { return h_; }
    // Picture units: y from -1 (bottom) to 1 (top), x scaled alike around the centre.
    vec2 point(int x, int y) const {
        // Half the height is one unit, and the sample is taken at the pixel's centre. In a 128 by
        // 128 picture pixel (0, 0) is at (-0.992, 0.992); in the 384 by 160 button x runs to about
        // ±2.4.
        float unit = h_ / 2.0f;
        return {(x + 0.5f - w_ / 2.0f) / unit, (h_ / 2.0f - y - 0.5f) / unit};
    }
    float pixelSize() const { return 2.0f / h_; }

    // Works in blocks: a distance bound at a block's centre settles the whole block as outside
    // or inside the shape, so only pixels near an edge measure their own distance.
    template <class Shape, class Paint>
    [[gnu::flatten]] void fill(const Shape& shape, const Paint& paint) {
        const int block = 8;
        // In pixels, a block's farthest pixel centre is 3.5 * 1.414 = 4.95 from its middle, and
        // the soft edge adds 0.5; reach is 8 * 0.7072 + 0.5 = 6.16. The slack lets a shape's value
        // grow a little faster than true distance, as the wavy hills do (by up to 1.08). A much
        // steeper function would lose whole blocks.
        const float px = pixelSize(), reach = (block * 0.7072f + 0.5f) * px;
        for (int by = 0; by < h_; by += block)
            for (int bx = 0; bx < w_; bx += block) {
                int ex = std::min(bx + block, w_), ey = std::min(by + block, h_);
                // Taken from the first and last pixel really in the block, so blocks cut short at
                // the right or bottom border have their true middle.
                vec2 centre = (point(bx, by) + point(ex - 1, ey - 1)) * 0.5f;
                float d = shape(centre);
                if (d > reach) continue;
                bool inside = d < -reach;
                for (int y = by; y < ey; ++y)
                    for (int x = bx; x < ex; ++x) {
                        vec2 p = point(x, y);
                        // The edge itself gives one half: half a pixel inside is already 1 and
                        // half a pixel outside is 0. Blocks known to be inside skip the shape and
                        // only ask for paint.
                        float coverage = inside ? 1.0f : glm::clamp(0.5f - shape(p) / px, 0.0f, 1.0f);
                        if (coverage > 0) over(at(x, y), paint(p), coverage);
                    }
            }
    }
    // One colour for the whole shape: wraps it in a paint function and passes it to the general
    // fill.
    template <class Shape>
    void fill(const Shape& shape, vec4 colour) {
        fill(shape, [colour](vec2) { return colour; });
    }
    // Replaces each pixel instead of blending, alpha included, so it belongs before any fill whose
    // result should remain.
    template <class Paint>
    [[gnu::flatten]] void shade(const Paint& paint) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) at(x, y) = paint(point(x, y));
    }
    // Row 0 is the top one. The indices are not checked, so callers must keep them within the
    // picture.
    vec4& at(int x, int y) { return px_[std::size_t(y) * w_ + x]; }

    // The painting stays as it is. Rows go out top first, four bytes a pixel, with colour not
    // multiplied by alpha.
    [[gnu::flatten]] std::shared_ptr<Texture> texture(std::string name) const {
        auto t = std::make_shared<Texture>();
        t->name = std::move(name);
        t->width = w_;
        t->height = h_;
        t->rgba.resize(px_.size() * 4);
        std::uint8_t* out = t->rgba.data();
        for (const vec4& c : px_) {
            out[0] = toByte(c.r), out[1] = toByte(c.g), out[2] = toByte(c.b), out[3] = toByte(c.a);
            out += 4;
        }
        return t;
    }

private:
    // Colours are weighted by alpha and divided by the combined alpha. Over an empty pixel the
    // result keeps the source colour and only its alpha drops, so soft edges do not turn dark;
    // half-covered white over opaque black gives 0.5 grey. The early return avoids dividing by
    // zero when both are transparent.
    static void over(vec4& dst, vec4 src, float coverage) {
        float a = src.a * coverage;
        float outA = a + dst.a * (1 - a);
        if (outA <= 0) return;
        vec3 rgb = (vec3(src) * a + vec3(dst) * dst.a * (1 - a)) / outA;
        dst = vec4(rgb, outA);
    }

    int w_, h_;
    std::vector<vec4> px_;
};

// t is held to 0..1, so gradients keep their end colour beyond their ends and callers need not
// clamp.
vec4 mixColour(vec4 a, vec4 b, float t) { return glm::mix(a, b, glm::clamp(t, 0.0f, 1.0f)); }

// A repeatable hash for scattering stars and dots.
float hash(int i, int salt) {
    // Unsigned arithmetic wraps on overflow by definition, so the same pair gives the same value
    // in each run. The lowest 24 bits are scaled to the range 0 to 1, as many as a float holds
    // exactly.
    unsigned h = static_cast<unsigned>(i) * 374761393u + static_cast<unsigned>(salt) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xffffff) / float(0xffffff);
}

std::shared_ptr<const Sprite> sprite(std::string name, std::shared_ptr<Texture> texture) {
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    s->texture = std::move(texture);
    return s;
}

// ---- icons ----

constexpr vec4 white{1.0f};
// At this size a pixel is 1/64 of a picture unit, about 0.016.
constexpr int iconSize = 128;

float speaker(vec2 p) {
    float box = roundBox(p, {-0.55f, 0}, {0.16f, 0.22f}, 0.05f);
    // Subtracting a constant from a distance grows the shape by that much and rounds its corners,
    // a step used for many polygons below.
    float cone = polygon(p, {{-0.45f, 0.22f}, {-0.08f, 0.58f}, {-0.08f, -0.58f}, {-0.45f, -0.22f}}) - 0.03f;
    return std::min(box, cone);
}

// size is the reach of each arm along x and y from c, before the radius r adds its round ends.
float cross(vec2 p, vec2 c, float size, float r) {
    return std::min(capsule(p, c + vec2(-size, -size), c + vec2(size, size), r),
                    capsule(p, c + vec2(-size, size), c + vec2(size, -size), r));
}

void drawRestart(Painting& c) {
    // The stroke runs counter-clockwise from about 112 degrees to 60 degrees one turn later, which
    // leaves the gap at the top. The full turn is added because arc() needs its first angle to be
    // the smaller.
    const float r = 0.56f, endAngle = pi / 3;
    c.fill([=](vec2 p) { return arc(p, {0, 0}, r, pi * 0.62f, endAngle + 2 * pi, 0.12f); }, white);
    vec2 end = r * vec2(std::cos(endAngle), std::sin(endAngle));
    // At the stroke's end, radial points outward and ahead is the same vector turned a quarter
    // counter-clockwise, the way the stroke is heading. The head's tip lies 0.34 ahead and its
    // base 0.04 behind the end, so it overlaps the stroke without a gap.
    vec2 radial = glm::normalize(end), ahead{-radial.y, radial.x};
    std::vector<vec2> head{end + ahead * 0.34f, end + radial * 0.3f - ahead * 0.04f, end - radial * 0.3f - ahead * 0.04f};
    c.fill([=](vec2 p) { return polygon(p, head) - 0.02f; }, white);
}

void drawGem(Painting& c) {
    const vec4 light = style::rgb(0xA6FFF6), mid = style::gem, dark = style::rgb(0x1A9C9F),
               deep = style::rgb(0x12707A);
    std::vector<vec2> outline{{-0.78f, 0.28f}, {-0.42f, 0.66f}, {0.42f, 0.66f}, {0.78f, 0.28f}, {0, -0.8f}};
    // The layers build up from back to front: the grown outline leaves a 0.06 rim, the full stone
    // covers its middle, then come the light crown and the two side facets. The facet between them
    // is the middle colour left showing.
    c.fill([=](vec2 p) { return polygon(p, outline) - 0.06f; }, deep);  // dark rim shows on light cards
    c.fill([=](vec2 p) { return polygon(p, outline); }, mid);
    c.fill([](vec2 p) { return polygon(p, {{-0.78f, 0.28f}, {-0.42f, 0.66f}, {0.42f, 0.66f}, {0.78f, 0.28f}}); }, light);
    c.fill([](vec2 p) { return polygon(p, {{-0.78f, 0.28f}, {-0.28f, 0.28f}, {0, -0.8f}}); }, dark);
    c.fill([](vec2 p) { return polygon(p, {{0.28f, 0.28f}, {0.78f, 0.28f}, {0, -0.8f}}); }, mixColour(mid, light, 0.35f));
    c.fill([](vec2 p) { return polygon(p, {{-0.25f, 0.6f}, {-0.1f, 0.6f}, {-0.28f, 0.34f}, {-0.45f, 0.34f}}); },
           vec4(1, 1, 1, 0.85f));
}

void drawStar(Painting& c) {
    auto points = starPoints(0.9f, 0.4f);
    // The dark star is grown by 0.04 and the face shrunk by 0.02, so a rim 0.06 wide shows. The
    // face's gradient reaches its ends at heights -0.625 and 0.625.
    c.fill([&](vec2 p) { return polygon(p, points) - 0.04f; }, style::rgb(0xC98A00));
    c.fill([&](vec2 p) { return polygon(p, points) + 0.02f; },
           [](vec2 p) { return mixColour(style::rgb(0xFFB300), style::accent, p.y * 0.8f + 0.5f); });
}

float trophy(vec2 p) {
    // The maximum with the height above 0.52 cuts off the upper half of the circle and leaves a
    // bowl.
    float bowl = std::max(circle(p, {0, 0.52f}, 0.5f), p.y - 0.52f);
    float rim = roundBox(p, {0, 0.6f}, {0.52f, 0.09f}, 0.04f);
    float handles = std::min(arc(p, {-0.5f, 0.36f}, 0.2f, pi * 0.5f, pi * 1.6f, 0.06f),
                             arc(p, {0.5f, 0.36f}, 0.2f, -pi * 0.6f, pi * 0.5f, 0.06f));
    float stem = roundBox(p, {0, -0.2f}, {0.08f, 0.22f}, 0.02f);
    float plate = roundBox(p, {0, -0.42f}, {0.24f, 0.06f}, 0.03f);
    float base = roundBox(p, {0, -0.62f}, {0.4f, 0.13f}, 0.05f);
    return std::min({bowl, rim, handles, stem, plate, base});
}

void drawTrophy(Painting& c) {
    // The same silhouette grown by 0.05 goes under the coloured one as an outline, so a change in
    // trophy() carries over to both.
    c.fill([](vec2 p) { return trophy(p) - 0.05f; }, style::rgb(0xB07800));
    c.fill(trophy, [](vec2 p) { return mixColour(style::rgb(0xFFB300), style::accent, p.y * 0.6f + 0.5f); });
    auto badge = starPoints(0.17f, 0.075f);
    c.fill([&](vec2 p) { return polygon(p - vec2(0, 0.3f), badge); }, style::rgb(0xFFF3C0));
}

float gear(vec2 p) {
    const int teeth = 8;
    // Eight teeth cost one measurement: p is turned back by the nearest multiple of 45 degrees and
    // compared with the tooth on the x axis. A point at 50 degrees is turned by 45 and measured at
    // 5. The tooth starts at 0.46, inside the 0.6 disc, so the two join.
    float a = std::atan2(p.y, p.x), step = 2 * pi / teeth;
    float sector = std::round(a / step) * step;
    vec2 q{std::cos(-sector) * p.x - std::sin(-sector) * p.y, std::sin(-sector) * p.x + std::cos(-sector) * p.y};
    float tooth = roundBox(q, {0.66f, 0}, {0.2f, 0.14f}, 0.04f);
    return cut(std::min(circle(p, {0, 0}, 0.6f), tooth), circle(p, {0, 0}, 0.24f));
}

float lock(vec2 p) {
    float body = roundBox(p, {0, -0.3f}, {0.56f, 0.46f}, 0.12f);
    // Half a ring with two straight legs. The legs run down to height 0, below the body's top at
    // 0.16, so no gap opens between them.
    float shackle = std::min(arc(p, {0, 0.26f}, 0.32f, 0, pi, 0.1f),
                             std::min(capsule(p, {-0.32f, 0.26f}, {-0.32f, 0}, 0.1f),
                                      capsule(p, {0.32f, 0.26f}, {0.32f, 0}, 0.1f)));
    float keyhole = std::min(circle(p, {0, -0.2f}, 0.12f), roundBox(p, {0, -0.4f}, {0.05f, 0.16f}, 0.02f));
    return cut(std::min(body, shackle), keyhole);
}

float house(vec2 p) {
    float roof = polygon(p, {{-0.86f, 0.02f}, {0, 0.8f}, {0.86f, 0.02f}}) - 0.05f;
    float body = roundBox(p, {0, -0.36f}, {0.52f, 0.42f}, 0.06f);
    // The door reaches down to -0.85, past the body's bottom at -0.78, so the cut is open at the
    // foot.
    float door = roundBox(p, {0, -0.55f}, {0.15f, 0.3f}, 0.06f);
    return cut(std::min(roof, body), door);
}

float share(vec2 p) {
    vec2 a{0.45f, 0.52f}, b{-0.45f, 0}, d{0.45f, -0.52f};
    float dots = std::min({circle(p, a, 0.22f), circle(p, b, 0.22f), circle(p, d, 0.22f)});
    return std::min(dots, std::min(capsule(p, a, b, 0.07f), capsule(p, b, d, 0.07f)));
}

float video(vec2 p) {
    float body = roundBox(p, {-0.18f, 0}, {0.52f, 0.4f}, 0.12f);
    float lens = polygon(p, {{0.3f, 0}, {0.82f, 0.36f}, {0.82f, -0.36f}}) - 0.04f;
    float play = polygon(p, {{-0.34f, 0.2f}, {-0.34f, -0.2f}, {0.0f, 0}});
    return cut(std::min(body, lens), play);
}

float mail(vec2 p) {
    float envelope = roundBox(p, {0, 0}, {0.8f, 0.56f}, 0.1f);
    // The fold is cut through the envelope, so what lies behind the icon shows in it, and it needs
    // no second colour.
    float fold = polyline(p, {{-0.62f, 0.36f}, {0, -0.08f}, {0.62f, 0.36f}}, 0.06f);
    return cut(envelope, fold);
}

float bag(vec2 p) {
    float body = roundBox(p, {0, -0.22f}, {0.62f, 0.54f}, 0.12f);
    float handle = arc(p, {0, 0.32f}, 0.3f, 0, pi, 0.08f);
    float clasp = std::min(circle(p, {-0.3f, 0.1f}, 0.07f), circle(p, {0.3f, 0.1f}, 0.07f));
    return std::min(cut(body, clasp), handle);
}

// Interface shapes are white so an Image's colour gives them their role; the button shades a
// little toward its bottom edge so it reads as something to press.
void drawCard(Painting& c) {
    // x spans ± aspect, so taking 0.02 from both half sides gives an equal margin all round: about
    // two pixels at 192, room for the soft edge.
    float aspect = float(c.width()) / c.height();
    c.fill([=](vec2 p) { return roundBox(p, {0, 0}, {aspect - 0.02f, 0.98f}, 0.3f); }, white);
}

// The card's outline alone, for a highlight that leaves what the card holds in view.
void drawFrame(Painting& c) {
    float aspect = float(c.width()) / c.height();
    // The absolute value turns the box into a band 0.05 to either side of its edge. Its outer side
    // is at 0.93 + 0.05 = 0.98 with corners of 0.25 + 0.05 = 0.3, the same as the card, so the two
    // need to change together.
    c.fill([=](vec2 p) { return std::abs(roundBox(p, {0, 0}, {aspect - 0.07f, 0.93f}, 0.25f)) - 0.05f; }, white);
}

void drawButton(Painting& c) {
    float aspect = float(c.width()) / c.height();
    // The first edge of the smoothstep is the larger, so the ramp runs downward: nothing at height
    // 0.2, full at -0.9, where white has dropped to 0.93.
    c.fill([=](vec2 p) { return roundBox(p, {0, 0}, {aspect - 0.02f, 0.97f}, 0.6f); },
           [](vec2 p) { return vec4(vec3(1.0f - 0.07f * glm::smoothstep(0.2f, -0.9f, p.y)), 1); });
}

// A soft blot, opaque in the middle and fading to nothing at the rim: laid dark behind the HUD,
// it keeps white digits readable over the brightest backdrop.
void drawHalo(Painting& c) {
    c.shade([](vec2 p) {
        // Opaque up to 0.35 from the middle and gone at 1, so the corners, which lie farther out,
        // stay clear.
        float fade = glm::smoothstep(1.0f, 0.35f, glm::length(p));
        return vec4(1, 1, 1, fade);
    });
}

void drawShine(Painting& c) {
    c.shade([](vec2 p) {
        // (0.8, 0.6) has length 1, so d is the true distance from a slanted line through the
        // centre. Alpha falls evenly from 0.7 on that line to 0 at 0.35 from it.
        float d = std::abs(p.x * 0.8f + p.y * 0.6f);
        return vec4(1, 1, 1, 0.7f * std::max(0.0f, 1 - d / 0.35f));
    });
}

// The name is only a view, and iconNames() and the cache in icon() keep copies of that view, so it
// must refer to text that lasts, such as a literal.
struct IconRecipe {
    std::string_view name;
    int width, height;
    std::function<void(Painting&)> draw;
};

// Wraps a bare distance function as a recipe that fills it in white; the shape is copied into the
// returned function.
template <class Shape>
std::function<void(Painting&)> plain(Shape shape) {
    return [shape](Painting& c) { c.fill(shape, white); };
}

// Built on first use and not changed afterwards, so views and iterators into it stay valid. A new
// entry is at once found by icon() and listed by iconNames(), in this order.
const std::vector<IconRecipe>& recipes() {
    static const std::vector<IconRecipe> list{
        {"play", iconSize, iconSize, plain([](vec2 p) { return polygon(p, {{-0.42f, 0.66f}, {0.7f, 0}, {-0.42f, -0.66f}}) - 0.07f; })},
        {"pause", iconSize, iconSize, plain([](vec2 p) {
             return std::min(roundBox(p, {-0.3f, 0}, {0.15f, 0.62f}, 0.07f), roundBox(p, {0.3f, 0}, {0.15f, 0.62f}, 0.07f));
         })},
        {"gem", iconSize, iconSize, drawGem},
        {"lock", iconSize, iconSize, plain(lock)},
        {"video", iconSize, iconSize, plain(video)},
        {"m_on", iconSize, iconSize, plain([](vec2 p) {
             // Both waves share a centre near the cone and open 0.85 radians, about 49 degrees, up
             // and down.
             return std::min({speaker(p), arc(p, {-0.1f, 0}, 0.36f, -0.85f, 0.85f, 0.075f),
                              arc(p, {-0.1f, 0}, 0.66f, -0.85f, 0.85f, 0.075f)});
         })},
        {"m_off", iconSize, iconSize, plain([](vec2 p) { return std::min(speaker(p), cross(p, {0.46f, 0}, 0.24f, 0.08f)); })},
        {"home", iconSize, iconSize, plain(house)},
        {"restart", iconSize, iconSize, drawRestart},
        {"share", iconSize, iconSize, plain(share)},
        {"close", iconSize, iconSize, plain([](vec2 p) { return cross(p, {0, 0}, 0.52f, 0.13f); })},
        {"star", iconSize, iconSize, drawStar},
        {"trophy", iconSize, iconSize, drawTrophy},
        {"settings", iconSize, iconSize, plain(gear)},
        {"shop", iconSize, iconSize, plain(bag)},
        {"mail", iconSize, iconSize, plain(mail)},
        {"back", iconSize, iconSize, plain([](vec2 p) {
             return std::min(capsule(p, {-0.58f, 0}, {0.62f, 0}, 0.11f),
                             polyline(p, {{-0.1f, 0.5f}, {-0.6f, 0}, {-0.1f, -0.5f}}, 0.11f));
         })},
        {"check", iconSize, iconSize, plain([](vec2 p) { return polyline(p, {{-0.6f, 0.02f}, {-0.18f, -0.42f}, {0.62f, 0.46f}}, 0.12f); })},
        {"card", 192, 192, drawCard},
        {"frame", 192, 192, drawFrame},
        {"button", 384, 160, drawButton},
        {"circle", iconSize, iconSize, plain([](vec2 p) { return circle(p, {0, 0}, 0.98f); })},
        {"dial", 256, 256, plain([](vec2 p) { return ring(p, {0, 0}, 0.86f, 0.11f); })},
        {"ring", 256, 256, plain([](vec2 p) { return ring(p, {0, 0}, 0.9f, 0.08f); })},
        {"shine", iconSize, iconSize, drawShine},
        {"halo", iconSize, iconSize, drawHalo},
    };
    return list;
}

// ---- backdrops ----

vec4 verticalGradient(vec2 p, vec4 top, vec4 bottom) { return mixColour(bottom, top, p.y * 0.5f + 0.5f); }

// Each dot draws on four hashes, salt to salt + 3, so a second scatter in the same picture needs a
// salt at least 4 away to look unrelated.
void softDots(Painting& c, int count, int salt, vec4 colour) {
    float aspect = float(c.width()) / c.height();
    for (int i = 0; i < count; ++i) {
        vec2 centre{(hash(i, salt) * 2 - 1) * aspect, hash(i, salt + 1) * 2 - 1};
        float r = 0.06f + 0.22f * hash(i, salt + 2);
        vec4 tint = colour * vec4(1, 1, 1, 0.4f + 0.6f * hash(i, salt + 3));
        // Alpha falls linearly from the centre to 30 percent of it at the rim, where the shape's
        // own edge ends the dot.
        c.fill([=](vec2 p) { return circle(p, centre, r); },
               [=](vec2 p) { return vec4(vec3(tint), tint.a * (1 - glm::length(p - centre) / r * 0.7f)); });
    }
}

void stars(Painting& c, int count, int salt) {
    for (int i = 0; i < count; ++i) {
        int x = int(hash(i, salt) * c.width()), y = int(hash(i, salt + 1) * c.height());
        // Brightness runs from 0.35 upward, so the faintest star still shows. The pixel is mixed
        // directly, without a distance shape, which keeps the star one pixel in size.
        float b = 0.35f + 0.65f * hash(i, salt + 2);
        c.at(x, y) = mixColour(c.at(x, y), vec4(1, 1, 1, 1), b);
        // Only bright stars glow onto their four neighbours, at 0.45 of their strength: 0.9 gives
        // about 0.4. A star on the border gets no glow, since at() would be asked for pixels
        // outside the picture.
        if (b > 0.85f && x > 0 && y > 0 && x + 1 < c.width() && y + 1 < c.height())
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                c.at(x + dx, y + dy) = mixColour(c.at(x + dx, y + dy), vec4(1), b * 0.45f);
    }
}

// Each case begins with shade(), which overwrites the whole picture; the details must follow it.
// Numbers without a case of their own get the last backdrop.
[[gnu::flatten]] void drawBackdrop(Painting& c, int n) {
    switch (n) {
    case 0:  // dusk violet with drifting light
        c.shade([](vec2 p) { return verticalGradient(p, style::rgb(0x1B1D4F), style::rgb(0x5B2A86)); });
        softDots(c, 14, 10, style::rgb(0xC77DFF, 0.22f));
        break;
    case 1:  // deep sea with diagonal light rays
        c.shade([](vec2 p) {
            vec4 base = verticalGradient(p, style::rgb(0x0B3D5C), style::rgb(0x06182E));
            // The sine is brought to 0..1 and squared below, which narrows the rays. The last
            // factor fades them from full strength at the top to nothing at the bottom.
            float ray = 0.5f + 0.5f * std::sin((p.x * 0.7f + p.y) * 9.0f);
            return mixColour(base, style::rgb(0x1FA2A8), 0.18f * ray * ray * (p.y * 0.5f + 0.5f));
        });
        break;
    case 2:  // sunset with a low sun
        c.shade([](vec2 p) {
            vec4 base = verticalGradient(p, style::rgb(0xFF9A5A), style::rgb(0x6A1B6F));
            // 1 at the sun's centre and 0 from 0.9 away; squared, it is down to a quarter at half
            // that distance.
            float glow = std::max(0.0f, 1 - glm::length(p - vec2(0, 0.25f)) / 0.9f);
            return mixColour(base, style::rgb(0xFFE08A), glow * glow);
        });
        c.fill([](vec2 p) { return circle(p, {0, 0.25f}, 0.22f); }, style::rgb(0xFFF1B8, 0.9f));
        break;
    case 3:  // emerald hills in bands
        c.shade([](vec2 p) { return verticalGradient(p, style::rgb(0x0E5E4A), style::rgb(0x04221E)); });
        // Painted from the far band to the near one, each 0.22 lower and darker than the last and
        // shifted by its own phase. The shape is the height above a wave, negative below it, so a
        // band fills everything down to the bottom edge.
        for (int band = 0; band < 4; ++band) {
            float height = -0.2f - band * 0.22f, phase = band * 1.7f;
            vec4 colour = mixColour(style::rgb(0x2BB673), style::rgb(0x0A3B2E), band / 3.0f);
            c.fill([=](vec2 p) { return p.y - (height + 0.08f * std::sin(p.x * 5 + phase)); }, colour * vec4(1, 1, 1, 0.75f));
        }
        break;
    default:  // midnight with stars
        c.shade([](vec2 p) { return verticalGradient(p, style::rgb(0x02030F), style::rgb(0x18205A)); });
        stars(c, 260, 40);
        break;
    }
}

// ---- the application icon ----

// A rounded tile of night sky, the track running into it and the orange ball on its middle lane
// below a prism: a few plain shapes that still read at 16 pixels. Each shape has a colour that
// glides from `from` at height y0 to `to` at height y1 (one colour where the two are alike); the
// PNGs are drawn from these shapes and the scalable SVG is written from them, so the two agree.
struct IconShape {
    enum class Kind { Tile, Polygon, Capsule, Circle } kind;
    std::vector<vec2> points;  // a polygon's corners, a capsule's two ends, a circle's centre
    float radius = 0;          // of a capsule or a circle; how far a polygon is grown, rounded
    bool onTile = false;       // cut to the tile
    vec4 from, to;
    // These must differ, since iconPaint() divides by their difference; the defaults serve shapes
    // of one colour. y0 may be the higher of the two, as for the track.
    float y0 = 0, y1 = 1;
};

constexpr vec2 iconTileHalf{0.92f, 0.92f};
constexpr float iconTileRadius = 0.36f;

// The order is the painting order in both the PNG and the SVG. The tile must stay first, because
// drawAppIcon() takes the front shape as the background of a full-bleed icon.
const std::vector<IconShape>& appIconShapes() {
    using K = IconShape::Kind;
    // Evaluated at each call but used only by the first, which fills the static list.
    const vec4 rail = style::mutedText * vec4(1, 1, 1, 0.7f), shadow(0, 0, 0, 0.3f), shine(1, 1, 1, 0.55f);
    static const std::vector<IconShape> shapes{
        {K::Tile, {}, 0, false, style::background, style::rgb(0x5B2A86), -1, 1},
        {K::Polygon, {{-0.2f, 0.16f}, {0.2f, 0.16f}, {0.86f, -0.94f}, {-0.86f, -0.94f}}, 0, true, style::card,
         style::cardEdge, 2 / 3.0f, -1},
        {K::Capsule, {{-0.07f, 0.16f}, {-0.29f, -0.94f}}, 0.025f, true, rail, rail},
        {K::Capsule, {{0.07f, 0.16f}, {0.29f, -0.94f}}, 0.025f, true, rail, rail},
        {K::Polygon, {{0, 0.72f}, {0.2f, 0.36f}, {-0.2f, 0.36f}}, 0.02f, false, style::gem, style::gem},
        {K::Circle, {{0.03f, -0.56f}}, 0.32f, false, shadow, shadow},
        {K::Circle, {{0, -0.4f}}, 0.34f, false, style::rgb(0xC85A00), style::primary, -0.74f, -0.74f + 1 / 1.4f},
        {K::Circle, {{-0.11f, -0.28f}}, 0.09f, false, shine, shine},
    };
    return shapes;
}

float iconTile(vec2 p) { return roundBox(p, {0, 0}, iconTileHalf, iconTileRadius); }

// The points are read by position, so a capsule needs two and a circle one. The maximum with the
// tile's distance keeps only the part that lies on the tile.
float iconDistance(const IconShape& s, vec2 p) {
    using K = IconShape::Kind;
    float d = s.kind == K::Tile      ? iconTile(p)
              : s.kind == K::Polygon ? polygon(p, s.points) - s.radius
              : s.kind == K::Capsule ? capsule(p, s.points[0], s.points[1], s.radius)
                                     : circle(p, s.points[0], s.radius);
    return s.onTile ? std::max(iconTile(p), d) : d;
}

// For the track, y0 is 2/3 and y1 is -1, so its top edge at 0.16 is already 30 percent of the way
// to the second colour.
vec4 iconPaint(const IconShape& s, vec2 p) { return mixColour(s.from, s.to, (p.y - s.y0) / (s.y1 - s.y0)); }

// The safe zone of a maskable icon: a circle of four fifths of the half side.
constexpr float maskSafeRadius = 0.8f;

void drawAppIcon(Painting& c, bool fullBleed) {
    const auto& shapes = appIconShapes();
    if (!fullBleed) {
        for (const IconShape& s : shapes)
            c.fill([&](vec2 p) { return iconDistance(s, p); }, [&](vec2 p) { return iconPaint(s, p); });
        return;
    }
    // The tile's colours everywhere, then the tile's picture shrunk until its corners (where the
    // track meets the tile's edge) are inside the safe circle.
    c.shade([&](vec2 p) { return iconPaint(shapes.front(), p); });
    // The tile's corner is 0.92 * 1.414 = 1.301 from the centre, so the zoom is 0.8 / 1.301, about
    // 0.615.
    const float zoom = maskSafeRadius / glm::length(iconTileHalf);
    // Dividing p by the zoom shrinks the picture. The distance is multiplied back so that it is
    // again in this picture's units; otherwise the soft edge would no longer be one pixel wide.
    // The tile is skipped, as its colours already cover everything.
    for (const IconShape& s : shapes)
        if (s.kind != IconShape::Kind::Tile)
            c.fill([&](vec2 p) { return zoom * iconDistance(s, p / zoom); }, [&](vec2 p) { return iconPaint(s, p / zoom); });
}

std::string svgColour(vec4 c) {
    // Exactly a hash sign, six digits and the closing zero. The clamp keeps each channel to two
    // digits; alpha is left out and written by the callers as an opacity.
    char text[8];
    auto byte = [](float v) { return int(std::lround(glm::clamp(v, 0.0f, 1.0f) * 255)); };
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return text;
}

std::string svgNumber(float v) {
    char text[32];
    // Four significant digits without trailing zeros: 2/3 becomes 0.6667 and 1.84 stays 1.84.
    std::snprintf(text, sizeof text, "%.4g", double(v));
    return text;
}

std::string svgPoint(vec2 p) { return svgNumber(p.x) + "," + svgNumber(p.y); }

// The shape's fill: its colour, or the gradient defined for it as paint N.
std::string svgFill(const IconShape& s, std::size_t n) {
    // The same comparison decides in appIconSvg() whether a gradient is defined, so a reference
    // here has its definition there. The plain opacity applies to the whole element, a polygon's
    // stroke included.
    if (s.from == s.to) return " fill=\"" + svgColour(s.from) + "\" opacity=\"" + svgNumber(s.from.a) + "\"";
    return " fill=\"url(#paint" + std::to_string(n) + ")\"";
}

// ---- the track ----// ---- the track ----

// The deck at a fifth of the path colour keeps even the darkest mode's obstacles 3:1 off it.
constexpr float deckShade = 0.2f;

// Three lanes of 32 pixels. Columns 0, 1, 30 and 31 of each are bright, so neighbouring lanes
// share a line four pixels wide and the outer edges have two.
[[gnu::flatten]] std::shared_ptr<Texture> drawLanes() {
    Painting c(96, 8);
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const bool edge = x % 32 < 2 || x % 32 > 29;
            c.at(x, y) = vec4(vec3(edge ? 1.0f : deckShade), 1);
        }
    return c.texture("Lanes");
}

// ---- skins ----

constexpr int skinWidth = 128, skinHeight = 64;

// Each skin is a colour rule over (u, v) in [0,1), u around the ball and v from top to bottom,
// repeating in u so the seam does not show.
using SkinRule = vec4 (*)(float u, float v);

// Gives 0 within width of the middle of each period and 1 farther out, with a soft step 1/40 of a
// period wide: for width 0.25, x = 0.5 gives 0, 0.1 gives 1 and 0.76 gives 0.4. x must not be
// negative, as fmod would keep the sign.
float stripe(float x, float width) { return glm::clamp((std::abs(std::fmod(x, 1.0f) - 0.5f) - width) * 40.0f, 0.0f, 1.0f); }

// A rule's position is its skin number and the name of its texture, so reordering would change
// which skin a stored name means. New rules go at the end, with the array size raised to match.
const std::array<SkinRule, 10>& skinRules() {
    static const std::array<SkinRule, 10> rules{
        // 0 sunrise: white with an orange equator band and two thin rings, so the ball never wears
        // the colour of the obstacles, whatever the mode
        +[](float, float v) {
            // t is the distance from the equator. The band ends at 0.11, and the rings lie 0.27
            // away, at v 0.23 and 0.77, so the two terms do not overlap and their sum stays within
            // 1.
            float t = std::abs(v - 0.5f);
            float band = glm::clamp((0.11f - t) * 60, 0.0f, 1.0f) + glm::clamp((0.025f - std::abs(t - 0.27f)) * 60, 0.0f, 1.0f);
            return mixColour(style::white, style::primary, band);
        },
        // 1 checker
        +[](float u, float v) {
            // Eight columns, an even number, so the first and last differ in colour and the
            // pattern carries on across the seam.
            bool odd = (int(u * 8) + int(v * 4)) % 2;
            return odd ? style::rgb(0x1E4FD8) : style::rgb(0xF2F5FF);
        },
        // 2 polka dots
        +[](float u, float v) {
            vec2 cell{std::fmod(u * 8, 1.0f) - 0.5f, std::fmod(v * 4, 1.0f) - 0.5f};
            return mixColour(style::white, style::rgb(0xFF4F9A), glm::clamp((glm::length(cell) - 0.25f) * 30, 0.0f, 1.0f));
        },
        // 3 chevrons
        +[](float u, float v) {
            // A triangle wave from 0 to 0.125 that bends the stripes. Twelve whole periods go
            // round the ball, so the ends meet.
            float zig = std::abs(std::fmod(u * 12, 1.0f) - 0.5f) * 0.25f;
            return mixColour(style::rgb(0xFFE14D), style::rgb(0x1FAA59), stripe(v * 6 + zig, 0.25f));
        },
        // 4 rings of latitude
        +[](float, float v) { return mixColour(style::rgb(0x8A3FFC), style::rgb(0x33D1FF), stripe(v * 7, 0.22f)); },
        // 5 beach ball: six coloured segments
        +[](float u, float) {
            static const vec4 colours[6] = {style::rgb(0xFF4D5E), style::white, style::rgb(0xFFC93F),
                                            style::white, style::rgb(0x3D7BFF), style::white};
            // The remainder covers a product that rounds up to 6 when u is just below 1.
            return colours[int(u * 6) % 6];
        },
        // 6 twilight: a lilac-to-periwinkle sky with white stars (light enough to see on any deck)
        +[](float u, float v) {
            // Numbers the cells of a 16 by 8 grid, and the number seeds the hash. About four cells
            // in ten hold a star, with a radius of 0.18 to 0.3 of a cell.
            int cell = int(u * 16) + 16 * int(v * 8);
            vec2 in{std::fmod(u * 16, 1.0f) - 0.5f, std::fmod(v * 8, 1.0f) - 0.5f};
            bool star = hash(cell, 7) > 0.6f && glm::length(in) < 0.18f + 0.12f * hash(cell, 8);
            return star ? style::white : mixColour(style::rgb(0xF2A8FF), style::rgb(0x7F98FF), v);
        },
        // 7 marble
        +[](float u, float v) {
            // The angle enters only as whole multiples inside sines, so the pattern closes after
            // one turn. The sixth power keeps the veins thin: full strength where vein is 0, under
            // 2 percent where it is 0.5.
            float a = u * 2 * pi;
            float vein = std::sin(v * 14 + 2.2f * std::sin(a * 2) + 1.3f * std::sin(a * 5 + v * 9));
            return mixColour(style::rgb(0xE9ECF5), style::rgb(0x59627F), std::pow(1 - std::abs(vein), 6.0f));
        },
        // 8 lava: glowing cracks in hot rock
        +[](float u, float v) {
            float a = u * 2 * pi;
            // The product is near 0 along the zero lines of either factor, and those lines become
            // the glowing cracks. From 0.3 upward it is plain rock.
            float crack = std::abs(std::sin(a * 3 + std::sin(v * 11) * 1.5f) * std::sin(v * 9 + std::cos(a * 2)));
            return mixColour(style::rgb(0xFFE066), style::rgb(0xD9421A), glm::smoothstep(0.0f, 0.3f, crack));
        },
        // 9 watermelon
        +[](float u, float) {
            float band = stripe(u * 10 + 0.08f * std::sin(u * 60), 0.18f);
            return mixColour(style::rgb(0x0E6B2C), style::rgb(0x6BD34A), band);
        },
    };
    return rules;
}

// Samples at pixel centres, so u and v stay strictly between 0 and 1. The number is not checked
// here; skin() does that first.
[[gnu::flatten]] std::shared_ptr<Texture> drawSkin(int n) {
    Painting c(skinWidth, skinHeight);
    SkinRule rule = skinRules()[n];
    for (int y = 0; y < skinHeight; ++y)
        for (int x = 0; x < skinWidth; ++x) c.at(x, y) = rule((x + 0.5f) / skinWidth, (y + 0.5f) / skinHeight);
    return c.texture(std::to_string(n));  // the record's keys and "SelectedBall" are these names
}

// The skin wrapped on a lit ball seen from the front, for the shop.
[[gnu::flatten]] std::shared_ptr<Texture> drawSkinPicture(int n) {
    const int size = 96;
    SkinRule rule = skinRules()[n];
    const vec3 light = glm::normalize(vec3(-0.5f, 0.6f, 0.8f));
    Painting c(size, size);
    c.fill([](vec2 p) { return circle(p, {0.04f, -0.06f}, 0.9f); }, vec4(0, 0, 0, 0.3f));  // contact shadow
    c.fill([](vec2 p) { return circle(p, {0, 0}, 0.9f); }, [&](vec2 p) {
        // Scaled so that the rim has length 1. Edge pixels can lie slightly beyond it and still be
        // painted, which is why the value under the root is held at 0 or more.
        vec2 q = p / 0.9f;
        float z = std::sqrt(std::max(0.0f, 1 - glm::dot(q, q)));
        vec3 normal{q.x, q.y, z};
        // The side facing the viewer covers u from 0.25 to 0.75, and v runs from 0 at the top pole
        // to 1 at the bottom. The quarter turn added below puts u = 0.75 in the middle, and fmod
        // brings values past 1 back round.
        float u = std::atan2(normal.x, normal.z) / (2 * pi) + 0.5f, v = std::acos(glm::clamp(normal.y, -1.0f, 1.0f)) / pi;
        vec4 base = rule(std::fmod(u + 0.25f, 1.0f), v);
        // Light adds to a floor of 0.45, so the shaded side keeps its colour. Fully lit it comes
        // to 1.1, and the minimum below cuts that off at 1.
        float diffuse = 0.45f + 0.65f * std::max(0.0f, glm::dot(normal, light));
        // Strength of the mirrored light toward the viewer; the high power shrinks it to a small
        // spot.
        float highlight = std::pow(std::max(0.0f, glm::dot(glm::reflect(-light, normal), vec3(0, 0, 1))), 24.0f);
        return vec4(glm::min(vec3(base) * diffuse + highlight * 0.6f, vec3(1)), 1);
    });
    return c.texture(std::to_string(n));
}

// ---- caches ----

template <class Key, class Value>
class Cache {
public:
    template <class Make>
    std::shared_ptr<const Value> get(const Key& key, Make make) {
        // The lock is held while make runs, so threads asking for the same picture get one copy,
        // and requests for other keys wait as well. make must not call get() on the same cache, as
        // the mutex cannot be locked twice by one thread. A null result is not kept: the next
        // request tries again.
        std::lock_guard lock(mutex_);
        auto& slot = items_[key];
        if (!slot) slot = make();
        return slot;
    }

private:
    std::mutex mutex_;
    std::map<Key, std::shared_ptr<const Value>> items_;
};

}  // namespace

// The span refers to a static list, so callers may hold on to it.
std::span<const std::string_view> iconNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> list;
        for (const auto& r : recipes()) list.push_back(r.name);
        return list;
    }();
    return names;
}

std::shared_ptr<const Sprite> icon(std::string_view name) {
    auto recipe = std::find_if(recipes().begin(), recipes().end(), [&](const IconRecipe& r) { return r.name == name; });
    if (recipe == recipes().end()) return nullptr;
    static Cache<std::string_view, Sprite> cache;
    // The key is the recipe's own name, not the caller's view, whose text may be gone after the
    // call while the cache lives on.
    return cache.get(recipe->name, [&] {
        Painting c(recipe->width, recipe->height);
        recipe->draw(c);
        return sprite(std::string(recipe->name), c.texture(std::string(recipe->name)));
    });
}

std::shared_ptr<const Texture> backdrop(int n) {
    // Checked before the cache, so a bad number leaves no empty entry behind.
    if (n < 0 || n >= backdropCount()) return nullptr;
    static Cache<int, Texture> cache;
    return cache.get(n, [n] {
        // A 9:16 portrait, so x spans only about ±0.56 in the drawing code.
        Painting c(144, 256);
        drawBackdrop(c, n);
        return c.texture("bg" + std::to_string(n));
    });
}

// Painted afresh at each size, not scaled from a larger picture, so the edges stay one pixel soft
// even in small icons. A size of zero or less gives null.
std::shared_ptr<const Texture> appIcon(int size, bool fullBleed) {
    if (size <= 0) return nullptr;
    Painting c(size, size);
    drawAppIcon(c, fullBleed);
    return c.texture("com.velorix.game");
}

// One pass over the shapes fills two strings, the definitions and the drawing, which are joined at
// the end. Each kind of shape has its SVG counterpart here, so a new kind needs a case both here
// and in iconDistance().
std::string appIconSvg() {
    using K = IconShape::Kind;
    const auto& shapes = appIconShapes();
    std::string defs, body;
    defs += "<clipPath id=\"tile\"><rect x=\"" + svgNumber(-iconTileHalf.x) + "\" y=\"" + svgNumber(-iconTileHalf.y) +
            "\" width=\"" + svgNumber(2 * iconTileHalf.x) + "\" height=\"" + svgNumber(2 * iconTileHalf.y) +
            "\" rx=\"" + svgNumber(iconTileRadius) + "\"/></clipPath>\n";
    for (std::size_t n = 0; n < shapes.size(); ++n) {
        const IconShape& s = shapes[n];
        // The gradient is given in the drawing's own units, so y0 and y1 mean what they mean in
        // iconPaint(). Beyond its ends SVG holds the end colours by default, as the clamp in
        // mixColour() does.
        if (s.from != s.to)
            defs += "<linearGradient id=\"paint" + std::to_string(n) +
                    "\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" + svgNumber(s.y0) + "\" x2=\"0\" y2=\"" +
                    svgNumber(s.y1) + "\"><stop offset=\"0\" stop-color=\"" + svgColour(s.from) +
                    "\" stop-opacity=\"" + svgNumber(s.from.a) + "\"/><stop offset=\"1\" stop-color=\"" +
                    svgColour(s.to) + "\" stop-opacity=\"" + svgNumber(s.to.a) + "\"/></linearGradient>\n";
        const std::string fill = svgFill(s, n);
        const std::string clip = s.onTile ? " clip-path=\"url(#tile)\"" : "";
        std::string points;
        for (vec2 p : s.points) points += (points.empty() ? "" : " ") + svgPoint(p);
        switch (s.kind) {
        case K::Tile:
            body += "<rect x=\"" + svgNumber(-iconTileHalf.x) + "\" y=\"" + svgNumber(-iconTileHalf.y) + "\" width=\"" +
                    svgNumber(2 * iconTileHalf.x) + "\" height=\"" + svgNumber(2 * iconTileHalf.y) + "\" rx=\"" +
                    svgNumber(iconTileRadius) + "\"" + fill + "/>\n";
            break;
        // Half of a stroke lies outside the outline, hence twice the radius: 0.02 for the prism
        // gives a width of 0.04. The stroke has only the first colour, so a grown polygon should
        // have a single one.
        case K::Polygon:
            // Grown by its radius with rounded corners, as a round-joined stroke of twice that width.
            body += "<polygon points=\"" + points + "\"" + fill +
                    (s.radius > 0 ? " stroke=\"" + svgColour(s.from) + "\" stroke-width=\"" + svgNumber(2 * s.radius) +
                                        "\" stroke-linejoin=\"round\""
                                  : "") +
                    clip + "/>\n";
            break;
        // A round-capped line has no area to fill, so the colour goes to the stroke. Only `from`
        // is used, and a capsule with a gradient would lose it.
        case K::Capsule:
            body += "<line x1=\"" + svgNumber(s.points[0].x) + "\" y1=\"" + svgNumber(s.points[0].y) + "\" x2=\"" +
                    svgNumber(s.points[1].x) + "\" y2=\"" + svgNumber(s.points[1].y) + "\" stroke=\"" +
                    svgColour(s.from) + "\" stroke-opacity=\"" + svgNumber(s.from.a) + "\" stroke-width=\"" +
                    svgNumber(2 * s.radius) + "\" stroke-linecap=\"round\"" + clip + "/>\n";
            break;
        case K::Circle:
            body += "<circle cx=\"" + svgNumber(s.points[0].x) + "\" cy=\"" + svgNumber(s.points[0].y) + "\" r=\"" +
                    svgNumber(s.radius) + "\"" + fill + clip + "/>\n";
            break;
        }
    }
    // The shapes are in picture units (y up): the group turns them into the SVG's y down.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"-1 -1 2 2\">\n"
           "<g transform=\"scale(1,-1)\">\n<defs>\n" +
           defs + "</defs>\n" + body + "</g>\n</svg>\n";
}

// Painted on the first call and shared afterwards; the language runs the initialiser of a local
// static once, even with several threads calling.
std::shared_ptr<const Texture> laneTexture() {
    static const std::shared_ptr<const Texture> lanes = drawLanes();
    return lanes;
}

int skinCount() { return static_cast<int>(skinRules().size()); }

std::shared_ptr<const Texture> skin(int n) {
    if (n < 0 || n >= skinCount()) return nullptr;
    static Cache<int, Texture> cache;
    return cache.get(n, [n] { return drawSkin(n); });
}

// Kept in a cache apart from skin(), although both use the number as key and name: that one holds
// the flat texture for wrapping, this one the lit ball.
std::shared_ptr<const Sprite> skinPicture(int n) {
    if (n < 0 || n >= skinCount()) return nullptr;
    static Cache<int, Sprite> cache;
    return cache.get(n, [n] { return sprite(std::to_string(n), drawSkinPicture(n)); });
}

}  // namespace art

}  // namespace vx::game
