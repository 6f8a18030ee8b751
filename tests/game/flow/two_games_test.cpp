// Two games in one process, each on its own world and store, played in turns: each reaches its
// own managers through the instance slots, so each comes to its own home screen, and what the
// player does in one leaves the other as it was.
#include <gtest/gtest.h>

#include "support/test_game.h"

namespace {

TEST(TwoGames, EachComesToItsOwnHomeScreenAndPlaysOnItsOwn) {
    TestGame first, second;
    for (TestGame* game : {&first, &second}) game->run("ads interstitial fill off");
    for (int turn = 0; turn < 71; ++turn)
        for (TestGame* game : {&first, &second}) game->wait(0.1);
    for (TestGame* game : {&first, &second}) {
        auto screens = game->dump()["screens"];
        EXPECT_FALSE(screens["splash"]);
        EXPECT_TRUE(screens["startPanel"]);
        EXPECT_FALSE(screens["gamepanel"]);
    }

    int gemsOfSecond = second.dump()["gems"];
    first.run("set gems 123\nclick StartButton");
    first.frames(2);
    second.frames(2);
    EXPECT_TRUE(first.dump()["screens"]["gamepanel"]);
    EXPECT_EQ(first.dump()["gems"], 123);
    EXPECT_TRUE(second.dump()["screens"]["startPanel"]);
    EXPECT_FALSE(second.dump()["screens"]["gamepanel"]);
    EXPECT_EQ(second.dump()["gems"], gemsOfSecond);
}

}  // namespace
