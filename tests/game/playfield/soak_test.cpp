#include <algorithm>

#include "game/flow/game_manager.h"
#include "game/flow/score_gemes_increment_manager.h"
#include "support/test_game.h"

using namespace vx::game;

namespace {

// Ten minutes of the autoplay from a fixed seed: runs end and restart, and the scene does not
// grow (every obstacle, gem, effect and icon goes again). A sanitizer report aborts the test.
TEST(AutoplaySoak, TenMinutesOfPlayKeepTheSceneBounded) {
    TestGame game(vx::HeadlessOptions{.seed = 1});
    game.run("autoplay on");
    vx::World& world = game.world();
    std::size_t most = 0;
    int gameOvers = 0, bestScore = 0;
    bool over = false;
    for (int frame = 0; frame < 60 * 600; ++frame) {
        game.session().frame();
        most = std::max(most, world.objectCount());
        const GameManager* manager = GameManager::inst.get();
        const bool nowOver = manager && manager->endPanel;
        gameOvers += nowOver && !over;
        over = nowOver;
        bestScore = std::max(bestScore, Score_Gemes_Increment_Manager::Inst.get()->score);
    }
    EXPECT_LT(most, 150u);
    EXPECT_GE(gameOvers, 3);
    EXPECT_GE(bestScore, 30);
}

}  // namespace
