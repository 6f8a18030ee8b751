// A frame as the renderer records it, in plain numbers with no GL: where on screen each draw can
// change pixels and a signature of all that decides them. From the last frame's record and the
// next one's comes what must be drawn again: the few areas where they differ, or the whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>

namespace vx::device {

// Pixels as x0, y0, x1, y1, the far edges excluded.
using Area = glm::ivec4;

long long size(const Area& area);  // 0 when empty
Area joined(const Area& a, const Area& b);
Area common(const Area& a, const Area& b);

// The pixels whose centres the points' shape can cover, a pixel more on each side for rounding;
// the whole screen when a point lies behind the eye, where its projection says nothing.
Area boundsOf(const glm::vec3* points, std::size_t count, const glm::mat4& toClip, glm::ivec2 pixels);

// Tells what a draw changes apart from what it leaves: a 64-bit hash of the bytes it is given,
// eight at a time. Nobody chooses these bytes against it, so speed matters more than strength.
class Signature {
public:
    template <class T>
    Signature& add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return bytes(&value, sizeof value);
    }
    Signature& bytes(const void* data, std::size_t size);
    std::uint64_t value() const { return value_; }

private:
    void mix(std::uint64_t word);
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

struct Footprint {
    Area bounds;              // every pixel the draw can change, within the frame's clip
    std::uint64_t signature;  // of all that decides those pixels
    // Where a scattered draw (specks over the screen) can change pixels, piece by piece, when
    // its bounds would hold far more; none for a draw whose bounds are all of it.
    std::vector<Area> pieces = {};
    bool operator==(const Footprint&) const = default;
};

struct FrameRecord {
    glm::ivec2 pixels{0};
    glm::vec4 clearColour{0.0f};
    std::vector<Footprint> draws;  // in drawing order
};

// What a frame draws again: at most a few boxes, each a pass over the draws it meets, and in
// them the pieces that changed; a box's pixels outside its pieces are left as they were.
struct Damage {
    std::vector<Area> boxes;
    std::vector<Area> pieces;
    bool operator==(const Damage&) const = default;
};

// Where `next` differs from `last`; none when the whole picture is to be drawn: nothing was
// drawn before, the size or the clear colour changed, or the boxes would cover most of it anyway.
std::optional<Damage> damagedAreas(const FrameRecord& last, const FrameRecord& next);

}  // namespace vx::device
