// The local clock: the date texts the daily rules compare, the moments a script may set, and
// the simulated clock running on unscaled time across midnight and month ends.
#include <gtest/gtest.h>

#include <spdlog/fmt/fmt.h>

#include "engine/core/local_clock.h"

namespace vx {
namespace {

TEST(LocalClock, FormatsDayFirstWithLeadingZeros) {
    LocalDateTime at{2027, 3, 4, 5, 6, 7};
    EXPECT_EQ(formatDate(at), "04/03/2027");
    EXPECT_EQ(formatDateTime(at), "04/03/2027 05:06:07");
}

TEST(LocalClock, ParsesOnlyRealMoments) {
    EXPECT_EQ(parseDateTime("2026-06-01 23:59:59"), (LocalDateTime{2026, 6, 1, 23, 59, 59}));
    EXPECT_EQ(parseDateTime("2028-02-29 00:00:00"), (LocalDateTime{2028, 2, 29, 0, 0, 0}));
    for (const char* bad : {"2027-02-29 00:00:00", "2026-13-01 00:00:00", "2026-06-31 00:00:00", "2026-06-01 24:00:00",
                            "2026-06-01 12:60:00", "2026-06-01 12:00:60", "2026-6-1 12:00:00", "2026-06-01T12:00:00",
                            "2026-06-01 12:00", "0000-01-01 00:00:00", "2026-06-01 12:00:00 extra", "", "-026-06-01 12:00:00"})
        EXPECT_FALSE(parseDateTime(bad)) << bad;
}

TEST(SimulatedLocalClock, StartsAtItsMomentAndRunsOnUnscaledTime) {
    World world;
    SimulatedLocalClock clock(world);
    EXPECT_EQ(formatDateTime(clock.now()), "01/06/2026 12:00:00");
    world.setTimeScale(0);  // a paused game: the day still goes by
    for (int i = 0; i < 150; ++i) world.step(0.01);
    EXPECT_EQ(formatDateTime(clock.now()), "01/06/2026 12:00:01");
}

TEST(SimulatedLocalClock, ASetMomentRollsOverMidnightMonthAndYear) {
    World world;
    world.step(5);  // the set counts from the moment of setting, not from launch
    SimulatedLocalClock clock(world);
    clock.set({2026, 12, 31, 23, 59, 59});
    EXPECT_EQ(clock.today(), "31/12/2026");
    world.step(1);
    EXPECT_EQ(formatDateTime(clock.now()), "01/01/2027 00:00:00");
    clock.set({2028, 2, 28, 23, 59, 58});
    world.step(2.5);
    EXPECT_EQ(formatDateTime(clock.now()), "29/02/2028 00:00:00");
}

TEST(SystemLocalClock, ReadsARealMoment) {
    LocalDateTime now = SystemLocalClock().now();
    EXPECT_TRUE(parseDateTime(fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", now.year, now.month, now.day, now.hour,
                                          now.minute, now.second)));
}

}  // namespace
}  // namespace vx
