// The drawing resolution: the pixel ratio capped, lowered in steps while a run's frames come
// late, never below one pixel a CSS pixel; menus, stalls and the odd slow frame lower nothing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/render_scale.h"

namespace vx {
namespace {

constexpr double onTime = 1.0 / 60, late = 1.0 / 30;

// Plays `count` frames of that length, in a run or not; returns how often the ratio went down.
int play(RenderScale& scale, int count, double interval, bool inRun = true) {
    int lowered = 0;
    for (int i = 0; i < count; ++i) lowered += scale.frame(interval, inRun);
    return lowered;
}

TEST(RenderScale, CapsThePixelRatioButNeverGoesBelowTheScreensOwn) {
    RenderScale scale;
    EXPECT_EQ(scale.pixelRatio(3), 2);
    EXPECT_EQ(scale.pixelRatio(1.75), 1.75);
    EXPECT_EQ(scale.pixelRatio(1), 1);
    EXPECT_EQ(scale.pixelRatio(0.5), 0.5);  // a zoomed-out desktop page
}

TEST(RenderScale, LateFramesOfARunLowerItStepByStepDownToOnePixelACssPixel) {
    RenderScale scale;
    std::vector<double> ratios;
    for (int window = 0; window < 8; ++window) {
        play(scale, RenderScale::kWindow, late);
        ratios.push_back(scale.pixelRatio(3));
    }
    std::vector<double> expected{1.6, 1.28, 1.024, 1, 1, 1, 1, 1};
    ASSERT_EQ(ratios.size(), expected.size());
    for (size_t i = 0; i < ratios.size(); ++i) EXPECT_NEAR(ratios[i], expected[i], 1e-9) << "window " << i;
    // It stays down once the frames keep up.
    play(scale, 10 * RenderScale::kWindow, onTime);
    EXPECT_EQ(scale.pixelRatio(3), 1);
}

TEST(RenderScale, KeepsTheRatioWhereFramesKeepUpOrAreNotARunsOrAreStalls) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, double>> frames;  // count, interval
        bool inRun;
    } cases[] = {
        {"on time", {{600, onTime}}, true},
        {"a slow frame now and then", {{45, onTime}, {RenderScale::kLateInWindow, late}, {600, onTime}}, true},
        {"a menu that draws slowly", {{600, late}}, false},
        {"stalls: the page hidden and shown", {{600, 5.0}}, true},
    };
    for (const Case& c : cases) {
        RenderScale scale;
        int lowered = 0;
        for (auto [count, interval] : c.frames) lowered += play(scale, count, interval, c.inRun);
        EXPECT_EQ(lowered, 0) << c.what;
        EXPECT_EQ(scale.pixelRatio(3), 2) << c.what;
    }
}

TEST(RenderScale, LateFramesAreJudgedWithinOneRunOnly) {
    // Half a window of late frames at a run's end and half at the next one's start is no window.
    RenderScale scale;
    play(scale, RenderScale::kWindow / 2, late);
    play(scale, 1, onTime, false);
    play(scale, RenderScale::kWindow / 2, late);
    EXPECT_EQ(scale.pixelRatio(3), 2);
    play(scale, RenderScale::kWindow / 2, late);
    EXPECT_NEAR(scale.pixelRatio(3), 1.6, 1e-9);
}

}  // namespace
}  // namespace vx
