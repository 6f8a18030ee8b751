// Frame pacing: the display sets the pace, the game's rate caps it, the user's choice overrides
// both, and nobody watching means a few frames a second.
#include <gtest/gtest.h>

#include "engine/core/frame_rate.h"

namespace vx {
namespace {

TEST(FramePacing, PeriodFollowsDisplayGameAndUser) {
    struct Case {
        const char* what;
        FramePacing pacing;
        double fps;  // 0: unpaced
    } cases[] = {
        {"display refresh, a hertz above its rounding", {.fps = {}, .displayHz = 144, .targetFps = 400}, 145},
        {"unknown display counts as 60 Hz", {.fps = {}, .displayHz = 0, .targetFps = 400}, 61},
        {"the game's rate is the upper bound", {.fps = {}, .displayHz = 144, .targetFps = 30}, 30},
        {"no game rate yet", {.fps = {}, .displayHz = 60}, 61},
        {"hidden or paused", {.fps = {}, .displayHz = 144, .targetFps = 400, .idle = true}, kIdleFps},
        {"the user's rate overrides", {.fps = 500, .displayHz = 60, .targetFps = 400, .idle = true}, 500},
        {"the user's 0 is unpaced", {.fps = 0, .displayHz = 60, .targetFps = 400}, 0},
    };
    for (const Case& c : cases) {
        double period = framePeriod(c.pacing);
        if (c.fps == 0)
            EXPECT_EQ(period, 0.0) << c.what;
        else
            EXPECT_NEAR(1.0 / period, c.fps, 1e-9) << c.what;
    }
}

}  // namespace
}  // namespace vx
