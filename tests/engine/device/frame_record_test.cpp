// What a change between two frames damages: the areas drawn again, or the whole picture.
#include <algorithm>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/device/frame_record.h"

namespace {

using vx::device::Area;
using vx::device::damagedAreas;
using vx::device::Footprint;
using vx::device::FrameRecord;

// A 200 x 200 picture of four small draws in a row, then a wide one along the bottom.
FrameRecord menu() {
    return {{200, 200},
            {0, 0, 0, 1},
            {{{0, 80, 10, 90}, 1}, {{20, 80, 30, 90}, 2}, {{40, 80, 50, 90}, 3}, {{60, 80, 70, 90}, 4}, {{0, 0, 200, 10}, 5}}};
}

TEST(FrameRecord, AChangeDamagesWhereTheOldAndTheNewDrawsLie) {
    struct Case {
        const char* what;
        void (*change)(FrameRecord&);
        std::vector<Area> damaged;
    };
    const Case cases[] = {
        {"nothing changes", [](FrameRecord&) {}, {}},
        {"a draw changes in place", [](FrameRecord& f) { f.draws[1].signature = 9; }, {{20, 80, 30, 90}}},
        // Moved far: their join would add more pixels than a second pass costs.
        {"a draw moves away",
         [](FrameRecord& f) { f.draws[0] = {{180, 180, 190, 190}, 1}; },
         {{0, 80, 10, 90}, {180, 180, 190, 190}}},
        // Moved near: one pass over both places costs less than two.
        {"a draw moves nearby", [](FrameRecord& f) { f.draws[0] = {{0, 40, 10, 50}, 1}; }, {{0, 40, 10, 90}}},
        // Moved a little: one area holds both places.
        {"a draw moves a pixel", [](FrameRecord& f) { f.draws[0] = {{1, 80, 11, 90}, 1}; }, {{0, 80, 11, 90}}},
        {"the last draw goes", [](FrameRecord& f) { f.draws.pop_back(); }, {{0, 0, 200, 10}}},
        // The draws after it are alike, one place on.
        {"a draw comes in the middle",
         [](FrameRecord& f) { f.draws.insert(f.draws.begin() + 2, Footprint{{40, 40, 50, 50}, 7}); },
         {{40, 40, 50, 50}}},
        // The draws between them are alike in both, the wide one too: drawn again only where
        // the two changes lie.
        {"the first draw changes and one comes last",
         [](FrameRecord& f) {
             f.draws[0].signature = 9;
             f.draws.push_back({{40, 40, 50, 50}, 7});
         },
         {{0, 40, 50, 90}}},
        {"an empty draw changes", [](FrameRecord& f) { f.draws.push_back({{30, 30, 30, 60}, 8}); }, {}},
    };
    for (const Case& c : cases) {
        FrameRecord next = menu();
        c.change(next);
        auto damaged = damagedAreas(menu(), next);
        ASSERT_TRUE(damaged) << c.what;
        EXPECT_EQ(damaged->boxes, c.damaged) << c.what;
    }
}

TEST(FrameRecord, TheWholePictureIsDrawnWhenPartsWouldNotDo) {
    struct Case {
        const char* what;
        FrameRecord last;
        void (*change)(FrameRecord&);
    };
    const Case cases[] = {
        {"nothing was drawn before", FrameRecord{{200, 200}, {0, 0, 0, 1}, {}}, [](FrameRecord&) {}},
        {"the size changes", menu(), [](FrameRecord& f) { f.pixels = {200, 220}; }},
        {"the clear colour changes", menu(), [](FrameRecord& f) { f.clearColour = {0, 0, 1, 1}; }},
        // Past 80 % of the picture one pass over everything costs less than the parts.
        {"most of the picture changes", menu(), [](FrameRecord& f) { f.draws.push_back({{0, 10, 200, 180}, 6}); }},
    };
    for (const Case& c : cases) {
        FrameRecord next = menu();
        c.change(next);
        EXPECT_FALSE(damagedAreas(c.last, next)) << c.what;
    }
}

// Many scattered changes become few boxes, each a pass over the draws it meets, and every
// changed pixel stays inside one of them, and in a piece of its own.
TEST(FrameRecord, ManyChangesMergeIntoFewAreasThatHoldThemAll) {
    FrameRecord last{{4000, 4000}, {0, 0, 0, 1}, {}}, next = last;
    for (int i = 0; i < 300; ++i) {
        Area spot{i * 397 % 900, i * 241 % 900, i * 397 % 900 + 8, i * 241 % 900 + 8};
        last.draws.push_back({spot, std::uint64_t(i)});
        next.draws.push_back({spot, std::uint64_t(i + 1000)});
    }
    auto damaged = damagedAreas(last, next);
    ASSERT_TRUE(damaged);
    EXPECT_LE(damaged->boxes.size(), 24u);
    for (const Footprint& draw : next.draws) {
        bool held = false;
        for (const Area& a : damaged->boxes)
            held = held || vx::device::common(a, draw.bounds) == draw.bounds;
        EXPECT_TRUE(held) << draw.bounds.x << "," << draw.bounds.y;
        EXPECT_NE(std::find(damaged->pieces.begin(), damaged->pieces.end(), draw.bounds), damaged->pieces.end());
    }
}

// Specks scattered over the screen in one draw (particles) damage where they were and are,
// not the box around the draw: one pass over the box round them, drawing their pieces alone.
TEST(FrameRecord, AScatteredDrawDamagesAroundItsPieces) {
    auto specks = [](int shift) {
        Footprint draw{{0, 0, 200, 200}, std::uint64_t(shift)};
        for (int corner : {0, 90}) draw.pieces.push_back({corner + shift, corner, corner + shift + 4, corner + 4});
        return FrameRecord{{200, 200}, {0, 0, 0, 1}, {{{0, 0, 200, 200}, 7}, draw}};
    };
    auto damaged = damagedAreas(specks(0), specks(2));
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->boxes, (std::vector<Area>{{0, 0, 96, 94}}));
    EXPECT_EQ(damaged->pieces, (std::vector<Area>{{0, 0, 4, 4}, {90, 90, 94, 94}, {2, 0, 6, 4}, {92, 90, 96, 94}}));
}

// A draw's bounds are the pixels its shape can reach, a pixel more for rounding, within the
// screen; a point behind the eye says nothing of where it lands, so the whole screen.
TEST(FrameRecord, BoundsHoldEveryPixelAShapeCanReach) {
    const glm::vec3 square[] = {{10.2f, 20.5f, 0}, {30.7f, 20.5f, 0}, {30.7f, 40.3f, 0}, {-5, 40.3f, 0}};
    glm::mat4 pixelSpace = glm::ortho(0.0f, 100.0f, 0.0f, 50.0f);
    EXPECT_EQ(vx::device::boundsOf(square, 4, pixelSpace, {100, 50}), Area(0, 19, 32, 42));
    glm::mat4 eye = glm::perspective(1.0f, 1.0f, 0.1f, 100.0f);
    const glm::vec3 behind[] = {{0, 0, -5}, {0, 0, 5}};
    EXPECT_EQ(vx::device::boundsOf(behind, 2, eye, {100, 50}), Area(0, 0, 100, 50));
}

TEST(FrameRecord, ASignatureTellsEveryByteAndTheLength) {
    auto of = [](const char* bytes, std::size_t size) { return vx::device::Signature().bytes(bytes, size).value(); };
    const char text[] = "a draw of eleven bytes..";
    EXPECT_EQ(of(text, 11), of(text, 11));
    EXPECT_NE(of(text, 11), of("a draw of Eleven bytes..", 11));  // in the tail
    EXPECT_NE(of(text, 11), of("A draw of eleven bytes..", 11));  // in the first full word
    const char zeros[16] = {};
    EXPECT_NE(of(zeros, 3), of(zeros, 4));
    EXPECT_NE(of(zeros, 8), of(zeros, 16));
}

}  // namespace
