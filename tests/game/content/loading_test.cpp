// The game loaded a slice at a time, as the web page loads it between its frames: it wakes only
// with the last slice, and from then on it is the game loaded at once.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/headless/headless.h"
#include "game/content/game.h"
#include "game/flow/score_gemes_increment_manager.h"

namespace {

using vx::game::Score_Gemes_Increment_Manager;

// Every component as its object's name, its kind and whether it is active, in the world's order.
std::vector<std::string> scene(const vx::World& world) {
    std::vector<std::string> parts;
    for (const vx::Component* c : world.allComponents())
        parts.push_back(c->gameObject().name + "/" + std::string(c->typeName()) +
                        (c->gameObject().activeInHierarchy() ? "" : " (inactive)"));
    return parts;
}

TEST(Loading, InSlicesTheGameWakesWithTheLastSliceThenPlaysAsTheGameLoadedAtOnce) {
    vx::Headless atOnce, inSlices;
    vx::game::content::loadGame(atOnce.world());
    auto slices = vx::game::content::loadingSlices(inSlices.world());
    ASSERT_GT(slices.size(), 1u);
    for (std::size_t n = 0; n + 1 < slices.size(); ++n) slices[n]();
    inSlices.world().makeCurrent();
    EXPECT_EQ(Score_Gemes_Increment_Manager::Inst.get(), nullptr) << "woken before the scene was whole";
    slices.back()();
    EXPECT_NE(Score_Gemes_Increment_Manager::Inst.get(), nullptr);
    EXPECT_EQ(scene(inSlices.world()), scene(atOnce.world()));
    // Through the splash to the home screen.
    for (int second = 1; second <= 8; ++second) {
        atOnce.runSeconds(1);
        inSlices.runSeconds(1);
        EXPECT_EQ(scene(inSlices.world()), scene(atOnce.world())) << "after " << second << " s";
    }
}

}  // namespace
