#include "engine/device/frame_record.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <utility>

namespace vx::device {
namespace {

constexpr std::size_t mostAreas = 24;  // each is a pass over the draws it meets
// What a pass costs besides its pieces' pixels, in pixels of its box outside them: those the
// stencil turns away before they are shaded, at about a quarter of the price of one drawn.
constexpr long long passPixels = 16384;
constexpr double wholeShare = 0.8;  // of the picture in boxes: beyond it, one clear and one pass cost less
constexpr double tiles = 64;        // many small areas gather first into one box a tile

// The areas whose centres fall in one tile as one box: the pairwise merging after is quadratic
// in their number a step, and specks a few pixels apart are drawn in one pass anyway.
std::vector<Area> gatheredByTile(const std::vector<Area>& areas, glm::ivec2 pixels) {
    const int tile = std::max(1, int(std::ceil(std::sqrt(double(pixels.x) * pixels.y / tiles))));
    std::map<std::pair<int, int>, Area> boxes;
    for (const Area& a : areas) {
        auto [box, fresh] = boxes.try_emplace({(a.x + a.z) / 2 / tile, (a.y + a.w) / 2 / tile}, a);
        if (!fresh) box->second = joined(box->second, a);
    }
    std::vector<Area> gathered;
    for (const auto& [at, box] : boxes) gathered.push_back(box);
    return gathered;
}

// Few areas from many: two become one where that adds fewer pixels than a pass costs, then the
// pair that adds fewest, until few enough are left.
std::vector<Area> merged(std::vector<Area> areas, glm::ivec2 pixels) {
    if (areas.size() > mostAreas) areas = gatheredByTile(areas, pixels);
    auto cost = [&](std::size_t i, std::size_t j) { return size(joined(areas[i], areas[j])) - size(areas[i]) - size(areas[j]); };
    for (;;) {
        std::size_t bestI = 0, bestJ = 0;
        long long best = std::numeric_limits<long long>::max();
        for (std::size_t i = 0; i < areas.size(); ++i)
            for (std::size_t j = i + 1; j < areas.size(); ++j)
                if (long long c = cost(i, j); c < best) std::tie(best, bestI, bestJ) = std::tuple(c, i, j);
        if (areas.size() < 2 || (best > passPixels && areas.size() <= mostAreas)) return areas;
        areas[bestI] = joined(areas[bestI], areas[bestJ]);
        areas.erase(areas.begin() + std::ptrdiff_t(bestJ));
    }
}

}  // namespace

long long size(const Area& a) { return a.z > a.x && a.w > a.y ? (long long)(a.z - a.x) * (a.w - a.y) : 0; }
Area joined(const Area& a, const Area& b) { return {glm::min(a.x, b.x), glm::min(a.y, b.y), glm::max(a.z, b.z), glm::max(a.w, b.w)}; }
Area common(const Area& a, const Area& b) { return {glm::max(a.x, b.x), glm::max(a.y, b.y), glm::min(a.z, b.z), glm::min(a.w, b.w)}; }

Area boundsOf(const glm::vec3* points, std::size_t count, const glm::mat4& toClip, glm::ivec2 pixels) {
    glm::vec2 low(1e9f), high(-1e9f);
    for (std::size_t i = 0; i < count; ++i) {
        glm::vec4 clip = toClip * glm::vec4(points[i], 1);
        if (clip.w <= 1e-6f) return {0, 0, pixels.x, pixels.y};
        glm::vec2 at = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(pixels);
        low = glm::min(low, at);
        high = glm::max(high, at);
    }
    glm::vec2 limit(pixels);
    low = glm::clamp(glm::floor(low) - 1.0f, glm::vec2(0), limit);
    high = glm::clamp(glm::ceil(high) + 1.0f, glm::vec2(0), limit);
    return {int(low.x), int(low.y), int(high.x), int(high.y)};
}

Signature& Signature::bytes(const void* data, std::size_t size) {
    const auto* at = static_cast<const unsigned char*>(data);
    for (; size >= 8; size -= 8, at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        mix(word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, at, size);
    mix(tail ^ (std::uint64_t(size) << 56));
    return *this;
}

void Signature::mix(std::uint64_t word) {
    value_ = (value_ ^ word) * 0x9e3779b97f4a7c15ULL;
    value_ ^= value_ >> 29;
}

// The draws of both lists left over when as many of them as can be are paired with an equal one
// of the other list, in order (a longest common subsequence). A pixel that none of them touches
// is drawn by the same draws in the same order in both frames, so it is as it was.
std::optional<Damage> damagedAreas(const FrameRecord& last, const FrameRecord& next) {
    const std::vector<Footprint>& old = last.draws;
    const std::vector<Footprint>& now = next.draws;
    if (old.empty() || last.pixels != next.pixels || last.clearColour != next.clearColour) return std::nullopt;
    // Alike draws at the start and at the end pair up at once; the rest are paired in a table.
    std::size_t start = 0, n = old.size(), m = now.size();
    while (start < std::min(n, m) && old[start] == now[start]) ++start;
    while (n > start && m > start && old[n - 1] == now[m - 1]) --n, --m;
    // paired[i][j]: the most pairs between old's draws from start + i on and now's from start + j on.
    const std::size_t rows = n - start, columns = m - start;
    std::vector<std::uint32_t> paired((rows + 1) * (columns + 1), 0);
    auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return paired[i * (columns + 1) + j]; };
    for (std::size_t i = rows; i-- > 0;)
        for (std::size_t j = columns; j-- > 0;)
            at(i, j) = old[start + i] == now[start + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    std::vector<Area> areas;
    auto add = [&](const Footprint& draw) {
        if (draw.pieces.empty()) areas.push_back(draw.bounds);
        areas.insert(areas.end(), draw.pieces.begin(), draw.pieces.end());
    };
    for (std::size_t i = 0, j = 0; i < rows || j < columns;) {
        if (i < rows && j < columns && old[start + i] == now[start + j]) {
            ++i;
            ++j;
        } else if (j == columns || (i < rows && at(i + 1, j) >= at(i, j + 1))) {
            add(old[start + i++]);
        } else {
            add(now[start + j++]);
        }
    }
    std::erase_if(areas, [](const Area& a) { return size(a) == 0; });
    Damage damage{merged(areas, next.pixels), std::move(areas)};
    long long total = 0;
    for (const Area& a : damage.boxes) total += size(a);
    if (double(total) > wholeShare * double(next.pixels.x) * next.pixels.y) return std::nullopt;
    return damage;
}

}  // namespace vx::device
