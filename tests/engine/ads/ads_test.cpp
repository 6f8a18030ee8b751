// The simulated ad network: loads that fill or fail after their delay, adverts on show until
// closed, rewarded videos paid out or closed early, and events that reach their handlers on the
// main thread, in order, only once a frame has drained them.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "engine/ads/ads.h"
#include "engine/core/screen.h"

namespace vx {
namespace {

// One frame at 60 frames a second. The network's clock and the world both move by this step, so
// frame counts below read as time: 60 frames are one second, and 299 are one frame short of five.
constexpr double kFrame = 1.0 / 60.0;

// Subscribes to every event of the interstitial and the rewarded video and notes them in order,
// with the thread each handler ran on.
struct Journal {
    std::vector<std::string> events;
    // Grows alongside events but is not emptied by take(), so it keeps the thread of every handler
    // call since the journal was made.
    std::vector<std::thread::id> threads;

    // The returned handler accepts any arguments, so the same one fits events of different
    // signatures. It captures this, so the journal must stay at its address for as long as a
    // subscribed event can still fire.
    auto note(std::string name) {
        return [this, name](auto&&...) {
            events.push_back(name);
            threads.push_back(std::this_thread::get_id());
        };
    }
    void watch(InterstitialAd& ad) {
        ad.loaded.subscribe(note("interstitial.loaded"));
        ad.failedToLoad.subscribe(note("interstitial.failed"));
        ad.opening.subscribe(note("interstitial.opening"));
        ad.closed.subscribe(note("interstitial.closed"));
    }
    void watch(RewardedVideoAd& ad) {
        ad.loaded.subscribe(note("rewarded.loaded"));
        ad.failedToLoad.subscribe(note("rewarded.failed"));
        ad.opening.subscribe(note("rewarded.opening"));
        ad.started.subscribe(note("rewarded.started"));
        ad.rewarded.subscribe(note("rewarded.rewarded"));
        ad.closed.subscribe(note("rewarded.closed"));
    }
    // Leaves the list empty, so each call yields just what arrived since the one before. Tests use
    // it both to check a stretch of frames and to start the next one afresh.
    std::vector<std::string> take() { return std::exchange(events, {}); }
};

// A network on the frame clock, as the headless backend runs it.
struct FrameClockAds : ::testing::Test {
    // Static because it runs while the fixture's members are still being initialised. With the
    // manual clock, ad time moves by advance() alone, which makes the frame counts exact.
    static SimulatedAdSettings settings() {
        SimulatedAdSettings s;
        s.manualClock = true;
        return s;
    }
    // Members are initialised in the order they are declared: the network needs the world, and the
    // two references below it need the network. Keep this order.
    World world;
    SimulatedAdNetwork network{world, settings()};
    InterstitialAd& interstitial = network.createInterstitial("velorix-test-android-interstitial");
    RewardedVideoAd& video = network.rewardedVideo();
    Journal journal;

    void SetUp() override {
        journal.watch(interstitial);
        journal.watch(video);
    }
    // The network's clock moves first, then the world's step hands over what came due. The other
    // way round, an event would reach its handler one frame later and the exact counts in these
    // tests would be off by one.
    void frame() {
        network.advance(kFrame);
        world.step(kFrame);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Takes the video through its default two-second load (120 frames) and drops the
    // "rewarded.loaded" entry, so a test's journal starts empty. A failed ASSERT here returns from
    // this helper only; the calling test carries on.
    void loadVideo() {
        video.load({}, "velorix-test-android-rewarded");
        frames(120);
        ASSERT_TRUE(video.isLoaded());
        journal.take();
    }
};

struct LoadCase {
    const char* name;
    AdKind kind;
    bool fill;
    int frames;  // until the load completes, at 60 frames a second with the default delays
    AdState after;
    const char* event;  // nullptr: the kind raises none
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in LoadCase's namespace. A
// failing case is then printed by its name rather than as raw bytes.
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

class LoadAfterDelay : public FrameClockAds, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadAfterDelay, CompletesOnTheFrameItsDelayEnds) {
    const LoadCase& c = GetParam();
    network.setFill(c.kind, c.fill);
    BannerAd& banner = network.createBanner("velorix-test-android-banner", {}, AdPosition::Bottom);
    if (c.kind == AdKind::Interstitial) interstitial.load({});
    if (c.kind == AdKind::Rewarded) video.load({}, "velorix-test-android-rewarded");
    if (c.kind == AdKind::Banner) banner.load({});
    EXPECT_EQ(network.state(c.kind), AdState::Loading);

    // Stops one frame short, so that a load completing early fails as surely as a late one: for 60
    // frames, it must still be loading after 59 and done after the 60th.
    frames(c.frames - 1);
    EXPECT_EQ(network.state(c.kind), AdState::Loading);
    EXPECT_TRUE(journal.events.empty());
    frame();
    EXPECT_EQ(network.state(c.kind), c.after);
    std::vector<std::string> expected;
    if (c.event) expected.push_back(c.event);
    // For the banner cases the expected list is empty, so this also checks that nothing was
    // raised.
    EXPECT_EQ(journal.take(), expected);
}

// A failed load goes back to None rather than to a state of its own, and a filled banner is on
// show without a call to show(). The names become part of the test names, so they must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Ads, LoadAfterDelay,
    ::testing::Values(LoadCase{"InterstitialFills", AdKind::Interstitial, true, 60, AdState::Loaded, "interstitial.loaded"},
                      LoadCase{"InterstitialFails", AdKind::Interstitial, false, 60, AdState::None, "interstitial.failed"},
                      LoadCase{"RewardedFills", AdKind::Rewarded, true, 120, AdState::Loaded, "rewarded.loaded"},
                      LoadCase{"RewardedFails", AdKind::Rewarded, false, 120, AdState::None, "rewarded.failed"},
                      LoadCase{"BannerFillsShown", AdKind::Banner, true, 60, AdState::Shown, nullptr},
                      LoadCase{"BannerFails", AdKind::Banner, false, 60, AdState::None, nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(FrameClockAds, AShownInterstitialStaysUntilClosed) {
    interstitial.load({});
    frames(60);
    interstitial.show();
    EXPECT_EQ(network.state(AdKind::Interstitial), AdState::Showing);
    EXPECT_FALSE(interstitial.isLoaded()) << "shown once only";
    frames(600);
    EXPECT_EQ(network.state(AdKind::Interstitial), AdState::Showing);
    // close() is accepted at once, but its event waits for the next frame: the journal read just
    // below still ends with the opening.
    ASSERT_TRUE(network.close());
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"interstitial.loaded", "interstitial.opening"}));
    frame();
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"interstitial.closed"}));
    EXPECT_EQ(network.state(AdKind::Interstitial), AdState::None);
    EXPECT_FALSE(network.close()) << "nothing is on show any more";
}

TEST_F(FrameClockAds, AVideoRewardedThenClosed) {
    loadVideo();
    video.show();
    frame();
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"rewarded.opening", "rewarded.started"}));
    ASSERT_TRUE(network.reward());
    ASSERT_TRUE(network.close());
    EXPECT_TRUE(journal.events.empty()) << "nothing arrives before a frame drains it";
    frame();
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"rewarded.rewarded", "rewarded.closed"}));
    EXPECT_EQ(network.state(AdKind::Rewarded), AdState::None);
}

TEST_F(FrameClockAds, AVideoClosedEarlyPaysNothing) {
    network.setVideoLength(5.0);
    loadVideo();
    video.show();
    // Two seconds into a five-second video.
    frames(120);
    ASSERT_TRUE(network.close());
    EXPECT_FALSE(network.reward()) << "a video on its way out cannot pay";
    // Ten more seconds, well past where the video would have ended, to show that its end no longer
    // pays once it has been closed.
    frames(600);
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"rewarded.opening", "rewarded.started", "rewarded.closed"}));
}

TEST_F(FrameClockAds, AVideoWatchedToItsEndPaysOutAndWaitsForTheClose) {
    network.setVideoLength(5.0);
    loadVideo();
    video.show();
    // Five seconds are 300 frames; the reward must be absent after 299 and arrive with the next
    // one.
    frames(299);
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"rewarded.opening", "rewarded.started"}));
    frame();
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"rewarded.rewarded"}));
    frames(60);
    EXPECT_EQ(network.state(AdKind::Rewarded), AdState::Showing);
    network.close();
    frame();
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"rewarded.closed"}));
}

TEST_F(FrameClockAds, ShowsAndRewardsWithoutAnAdvertAreRefused) {
    EXPECT_FALSE(network.reward());
    EXPECT_FALSE(network.close());
    interstitial.show();
    video.show();
    EXPECT_EQ(network.state(AdKind::Interstitial), AdState::None);
    EXPECT_EQ(network.state(AdKind::Rewarded), AdState::None);
    interstitial.load({});
    interstitial.load({});  // a second request while one is on its way is the same request
    frames(60);
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"interstitial.loaded"}));
}

TEST_F(FrameClockAds, AReplacedInterstitialDropsItsPendingEvents) {
    interstitial.load({});
    network.advance(1.0);  // loaded on the network's clock, not yet handed over
    EXPECT_EQ(network.state(AdKind::Interstitial), AdState::Loading) << "the game sees it in the next frame";
    InterstitialAd& again = network.createInterstitial("velorix-test-android-interstitial");
    journal.watch(again);
    // Two seconds, enough for the old load's event to have shown up had it survived the
    // replacement.
    frames(120);
    EXPECT_TRUE(journal.events.empty());
    EXPECT_EQ(network.state(AdKind::Interstitial), AdState::None);
}

TEST_F(FrameClockAds, ABannerKeepsItsVisibilityAcrossTheLoad) {
    BannerAd& banner = network.createBanner("velorix-test-android-banner", {320, 50}, AdPosition::Bottom);
    EXPECT_EQ(banner.heightInPixels(), 0.0f);
    banner.hide();
    banner.load({});
    frames(60);
    EXPECT_EQ(network.state(AdKind::Banner), AdState::Hidden);
    // A hidden banner still reports its height once loaded; before the load and after destroy() it
    // is zero.
    EXPECT_EQ(banner.heightInPixels(), 50.0f);
    banner.show();
    EXPECT_EQ(network.state(AdKind::Banner), AdState::Shown);
    banner.destroy();
    EXPECT_EQ(network.state(AdKind::Banner), AdState::None);
    EXPECT_EQ(banner.heightInPixels(), 0.0f);
}

// A banner is 50 points tall on every screen: on a phone of three pixels a point, 150 pixels.
TEST_F(FrameClockAds, ABannerIsAsTallInPointsOnEveryScreen) {
    BannerAd& banner = network.createBanner("velorix-test-android-banner", {320, 50}, AdPosition::Bottom);
    banner.load({});
    frames(60);
    for (float pixelsPerPoint : {1.0f, 2.0f, 2.625f, 3.0f}) {
        world.service<Screen>().pixelsPerPoint = pixelsPerPoint;
        // The banner is not reloaded between densities, so the height has to follow the screen's
        // current value. It is not rounded either: 50 points at 2.625 are 131.25 pixels.
        EXPECT_EQ(banner.heightInPixels(), 50 * pixelsPerPoint);
        EXPECT_EQ(network.bannerHeightInPixels(), 50 * pixelsPerPoint);
    }
}

// On real time, as on the desktop: the worker raises events on its own; only a frame hands them over.
TEST(RealTimeAds, EventsReachHandlersOnTheMainThreadOnlyWhenAFrameDrainsThem) {
    World world;
    SimulatedAdSettings settings;
    // Short delays keep the test quick. The video's is the shorter and it is requested first,
    // hence its place ahead of the interstitial in the expected order.
    settings.interstitialLoadDelay = 0.02;
    settings.rewardedLoadDelay = 0.01;
    SimulatedAdNetwork network(world, settings);
    Journal journal;
    InterstitialAd& interstitial = network.createInterstitial("velorix-test-android-interstitial");
    journal.watch(interstitial);
    journal.watch(network.rewardedVideo());
    bool initialised = false;
    network.initialize([&] { initialised = true; });
    network.rewardedVideo().load({}, "velorix-test-android-rewarded");
    interstitial.load({});

    // The worker loads both in the meantime; the game sees neither the events nor the states
    // until a frame hands them over.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(journal.events.empty());
    EXPECT_FALSE(initialised);
    EXPECT_EQ(network.state(AdKind::Interstitial), AdState::Loading);

    // Steps frames until both loads have been handed over, giving up after five seconds so that a
    // lost event fails the checks below instead of hanging the test.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (journal.events.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        world.step(kFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(initialised);
    EXPECT_EQ(journal.events, (std::vector<std::string>{"rewarded.loaded", "interstitial.loaded"}));
    EXPECT_EQ(network.state(AdKind::Interstitial), AdState::Loaded);
    for (std::thread::id id : journal.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(AdNames, KindsAndStatesHaveTheirConsoleNames) {
    EXPECT_EQ(adKindName(AdKind::Interstitial), "interstitial");
    EXPECT_EQ(adKindNamed("rewarded"), AdKind::Rewarded);
    // Names are matched with their case, and an unknown one gives no kind rather than a default.
    EXPECT_EQ(adKindNamed("Banner"), std::nullopt);
    EXPECT_EQ(adStateName(AdState::Loading), "loading");
    EXPECT_EQ(adStateName(AdState::Hidden), "hidden");
}

}  // namespace
}  // namespace vx
