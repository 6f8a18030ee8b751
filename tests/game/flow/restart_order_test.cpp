// The game-over screen's restart and a key pressed within the first second after it (every
// frame where presses can meet, then every sixth), and around the opening and closing of the
// restart's advert. Whatever the order, the advert never shows over a live run, and the run that
// follows is live: paused with its overlay when the pause key reached it, moving otherwise.
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/ui.h"
#include "support/test_game.h"

namespace {

enum class From { Restart, AdvertShown, AdvertClosed };

struct Order {
    vx::Key key;
    From from;
    int frame;  // after that moment; negative: before it, 0: in the same frame
};

std::string describe(const Order& o, std::uint64_t seed) {
    const char* from[] = {"restart", "advert shown", "advert closed"};
    return std::string(o.key == vx::Key::Space ? "P" : "Enter") + " at frame " + std::to_string(o.frame) + " from " +
           from[int(o.from)] + ", seed " + std::to_string(seed);
}

bool flag(const vx::app::Json& dump, const char* screen) { return dump["screens"][screen].get<bool>(); }
bool advertShowing(const vx::app::Json& dump) { return dump["ads"]["interstitial"] == "showing"; }

// Enter a frame earlier has pressed it already: then there is nothing to tap.
void tapRestart(vx::World& world) {
    vx::Button* button = vx::topmostButtonNamed(world, "RestartButton");
    if (!button) return;
    glm::vec2 at = vx::centreOf(*button->gameObject().get<vx::RectTransform>());
    world.input().pointer({vx::PointerEvent::Kind::Press, at});
    world.input().pointer({vx::PointerEvent::Kind::Release, at});
}

// Plays one order from a game over with a restart advert loaded; true when the advert showed.
bool play(const Order& order, std::uint64_t seed) {
    TestGame game(vx::HeadlessOptions{.seed = seed});
    game.run("ads rewarded fill off\nframes 1\nwait 2.1\nads close\nwait 1.2\nclick StartButton\ntouch mismatch\nframes 2");
    EXPECT_TRUE(flag(game.dump(), "endPanel"));
    vx::World& world = game.world();
    constexpr int kAdvertOnShow = 20;  // frames before the player closes it
    int shownAt = -1000, closedAt = -1000;
    bool showing = advertShowing(game.dump());
    for (int frame = -3; frame < 90; ++frame) {
        if (showing && shownAt < 0) shownAt = frame;
        if (showing && frame == shownAt + kAdvertOnShow) {
            game.run("ads close");
            closedAt = frame;
        }
        int at = order.from == From::Restart ? 0 : order.from == From::AdvertShown ? shownAt : closedAt;
        if (frame == 0) tapRestart(world);
        if (frame == at + order.frame) world.input().pressKey(order.key);
        game.session().frame();
        vx::app::Json dump = game.dump();
        showing = advertShowing(dump);
        if (showing) {
            EXPECT_TRUE(flag(dump, "endPanel")) << "an advert over a live run at frame " << frame;
        }
    }
    vx::app::Json dump = game.dump();
    EXPECT_FALSE(flag(dump, "endPanel"));
    EXPECT_TRUE(flag(dump, "gamepanel"));
    EXPECT_EQ(dump["score"], 0);
    if (flag(dump, "pausebtnoverlaypanel")) {
        EXPECT_EQ(dump["timeScale"], 0);
        game.run("key p");
    }
    double before = game.dump()["time"].get<double>();
    game.wait(0.3);
    dump = game.dump();
    EXPECT_EQ(dump["timeScale"], 1);
    EXPECT_GT(dump["time"].get<double>() - before, 0.25) << "the run stands still";
    EXPECT_TRUE(dump["player"]["alive"].get<bool>());
    return shownAt >= 0;
}

// Each key on each seed is a case of its own, so the cases run side by side.
class RestartOrder : public ::testing::TestWithParam<std::tuple<vx::Key, std::uint64_t>> {};

TEST_P(RestartOrder, NoAdvertOverALiveRunAndNoFrozenRunInAnyOrder) {
    auto [key, seed] = GetParam();
    // Every frame around the restart, where presses meet in one frame, then every sixth frame
    // to a second after it; and every frame around the advert's opening and closing.
    std::vector<Order> orders;
    for (int frame = -3; frame <= 60; frame += frame < 12 ? 1 : 6) orders.push_back({key, From::Restart, frame});
    for (From from : {From::AdvertShown, From::AdvertClosed})
        for (int frame = -1; frame <= 3; ++frame) orders.push_back({key, from, frame});
    int withAdvert = 0;
    for (const Order& order : orders) {
        SCOPED_TRACE(describe(order, seed));
        withAdvert += play(order, seed);
        if (HasFailure()) return;  // one order's trace is enough
    }
    // The first restart on seed 1 draws no advert, on seed 5 it does: both ways are tried.
    EXPECT_EQ(withAdvert > 0, seed == 5);
}

INSTANTIATE_TEST_SUITE_P(, RestartOrder,
                         ::testing::Combine(::testing::Values(vx::Key::Space, vx::Key::Enter),
                                            ::testing::Values(std::uint64_t{1}, std::uint64_t{5})),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param) == vx::Key::Space ? "P" : "Enter") +
                                    "OnSeed" + std::to_string(std::get<1>(param.param));
                         });

}  // namespace
