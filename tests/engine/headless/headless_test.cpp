// The headless backend: the services it provides, its fixed frame clock, and adverts that
// complete on the same frame in every run.
#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/screen.h"
#include "engine/headless/headless.h"

namespace vx {
namespace {

HeadlessOptions withFrameTime(double frameTime) {
    HeadlessOptions options;
    options.frameTime = frameTime;
    return options;
}

HeadlessOptions withPrefsFile(std::filesystem::path file) {
    HeadlessOptions options;
    options.prefsFile = std::move(file);
    return options;
}

TEST(Headless, ProvidesEveryServiceTheGameReaches) {
    Headless backend;
    World& world = backend.world();
    EXPECT_EQ(world.find<Prefs>(), &backend.prefs());
    EXPECT_NE(dynamic_cast<MemoryPrefs*>(world.find<Prefs>()), nullptr) << "no file given: in memory";
    EXPECT_EQ(world.find<AdNetwork>(), &backend.ads());
    EXPECT_EQ(world.find<Os>(), &backend.os());
    ASSERT_NE(world.find<Screen>(), nullptr);
    EXPECT_EQ(world.find<Screen>()->width, 1080);
}

TEST(Headless, RunsFramesOnItsFixedFrameTime) {
    Headless backend(withFrameTime(0.1));
    backend.runFrames(3);
    EXPECT_EQ(backend.world().frameCount(), 3);
    EXPECT_NEAR(backend.world().unscaledTime(), 0.3, 1e-9);
    backend.world().setTimeScale(0);
    backend.runSeconds(1.0);
    EXPECT_EQ(backend.world().frameCount(), 13) << "runSeconds counts unscaled time";
    EXPECT_NEAR(backend.world().time(), 0.3, 1e-9);
}

// Summed frame times drift below the span over a long run; the frames are counted whole.
TEST(Headless, ALongSpanIsItsWholeFrames) {
    Headless backend;
    EXPECT_EQ(backend.framesIn(6000), 360000);
    EXPECT_EQ(backend.framesIn(0.5), 30);
    EXPECT_EQ(backend.framesIn(0.01), 1);
    EXPECT_EQ(backend.framesIn(0), 0);
    backend.runSeconds(600);
    EXPECT_EQ(backend.world().frameCount(), 36000);
}

TEST(Headless, AdvertsCompleteOnTheFrameTheirDelayEnds) {
    for (double frameTime : {1.0 / 60, 0.25}) {
        Headless backend(withFrameTime(frameTime));
        AdNetwork& ads = *backend.world().find<AdNetwork>();
        long loadedAt = -1;
        ads.rewardedVideo().loaded.subscribe([&] { loadedAt = backend.world().frameCount(); });
        ads.rewardedVideo().load({}, "velorix-test-android-rewarded");
        backend.runSeconds(3.0);
        EXPECT_EQ(loadedAt, std::lround(2.0 / frameTime)) << "frame time " << frameTime;
    }
}

// The threads of this process, as the kernel counts them.
int threadCount() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
    return -1;
}

// Adverts on the frame clock run their timers in the frame: the headless backend starts no thread.
TEST(Headless, RunsAdvertsWithoutAThreadOfItsOwn) {
    int before = threadCount();
    Headless backend;
    bool loaded = false;
    AdNetwork& ads = *backend.world().find<AdNetwork>();
    ads.rewardedVideo().loaded.subscribe([&] { loaded = true; });
    ads.rewardedVideo().load({}, "velorix-test-android-rewarded");
    backend.runSeconds(3.0);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(threadCount(), before);
    // The count sees a thread when there is one: a network on real time has its worker.
    SimulatedAdNetwork realTime(backend.world());
    EXPECT_EQ(threadCount(), before + 1);
}

TEST(Headless, AVideoOnShowWaitsForTheConsoleToRewardIt) {
    Headless backend;
    RewardedVideoAd& video = backend.ads().rewardedVideo();
    int rewards = 0;
    video.rewarded.subscribe([&](const AdReward&) { ++rewards; });
    video.load({}, "velorix-test-android-rewarded");
    backend.runSeconds(2.0);
    video.show();
    backend.runSeconds(30.0);
    EXPECT_EQ(rewards, 0);
    backend.ads().reward();
    backend.step();
    EXPECT_EQ(rewards, 1);
}

TEST(Headless, APrefsFileKeepsValuesBetweenRuns) {
    const char* root = std::getenv("VX_TEST_TMP");
    std::filesystem::path file =
        std::filesystem::path(root ? root : std::filesystem::temp_directory_path().string()) / "headless" / "prefs.db";
    std::filesystem::remove_all(file.parent_path());
    {
        Headless first(withPrefsFile(file));
        first.prefs().setInt("HighScore", 12);
    }
    Headless second(withPrefsFile(file));
    EXPECT_EQ(second.world().find<Prefs>()->getInt("HighScore"), 12);
}

}  // namespace
}  // namespace vx
