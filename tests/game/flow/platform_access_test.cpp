// A backend that forgot a service: a debug or sanitizer build stops at the first use, a release
// build says where it went wrong and keeps running on a stand-in.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/flow/platform_access.h"

namespace vx::game {
namespace {

#ifndef NDEBUG
TEST(MissingService, StopsADebugBuildWithWhereAndWhat) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    log::init();
    log::setTerminalLevel(spdlog::level::info);
    World world;
    EXPECT_DEATH(flow::prefsOf(world), "platform_access\\.cpp:[0-9]+: the backend provides no preference store");
}
#else
TEST(MissingService, IsLoggedWithWhereAndWhatAndTheGameGoesOn) {
    log::init();
    log::takeRecorded();
    World world;
    flow::prefsOf(world).setInt("Audio", 1);
    EXPECT_FALSE(flow::soundSettingIsOn(world)) << "the stand-in store keeps what was written";
    flow::osOf(world).share("text", "title");

    auto lines = log::takeRecorded();
    auto logged = [&](const std::string& what) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.starts_with("[error] ") && line.find("platform_access.cpp:") != std::string::npos &&
                   line.find(what) != std::string::npos;
        });
    };
    EXPECT_EQ(logged("the backend provides no preference store"), 1) << "once, not at every use";
    EXPECT_EQ(logged("the backend provides no Os service"), 1);
}
#endif

}  // namespace
}  // namespace vx::game
