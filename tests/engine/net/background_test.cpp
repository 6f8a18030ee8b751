// Background jobs without a thread: Inline runs every queued job in the next input step, one a
// frame runs the oldest only, so that many jobs never make one frame long; both in the order posted.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/net/background.h"

namespace vx {
namespace {

TEST(BackgroundJobs, WithoutAThreadJobsRunInOrderAllAtOnceOrOneAFrame) {
    struct Case {
        BackgroundJobs::Mode mode;
        std::vector<std::string> afterEachDelivery;
    } cases[] = {
        {BackgroundJobs::Mode::Inline, {"abc", "abc", "abc"}},
        {BackgroundJobs::Mode::OneAFrame, {"a", "ab", "abc"}},
    };
    for (const Case& c : cases) {
        World world;
        BackgroundJobs jobs(world, c.mode);
        std::string done;
        for (char name : std::string("abc"))
            jobs.post([&done, name] { return BackgroundJobs::Completion([&done, name] { done += name; }); });
        EXPECT_EQ(jobs.outstanding(), 3);
        for (const std::string& expected : c.afterEachDelivery) {
            jobs.deliver();
            EXPECT_EQ(done, expected) << int(c.mode);
        }
        EXPECT_EQ(jobs.outstanding(), 0);
    }
}

}  // namespace
}  // namespace vx
