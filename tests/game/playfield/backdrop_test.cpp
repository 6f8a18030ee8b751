/*
 * Plays the game headlessly and checks the scenery: two stacked pictures that swap and fade, a
 * path colour that two materials share, and a slowly turning object. Each test drives the run by
 * touches, keys and waits, then reads the handler's live state, pending timers included. The tests
 * that wait long or pause first quiet the spawner, so that spawned objects don't disturb the run.
 */
#include <cmath>

#include "engine/render/render.h"
#include "game/playfield/field.h"
#include "game/playfield/game_bg_handler.h"

using namespace vx::game;

namespace {

class BackdropTest : public Field {
protected:
    GameBGHandler& backdrop() { return *GameBGHandler::inst.get(); }
    std::string front() { return backdrop().bgFront.get()->sprite->name; }
    std::string back() { return backdrop().bgBack.get()->sprite->name; }
    float gap(glm::vec4 a, glm::vec4 b) { return glm::length(a - b); }
    void quietRun() {
        startRun();
        spawner().cancelrunninginvok();
        spawner().Destroy_All_Clone_at_gameover();
    }
};

TEST_F(BackdropTest, StartsOnPictureZeroWithPictureOneBehindAndTheFirstPathColour) {
    game.frames(2);
    EXPECT_EQ(front(), "NewSprite/bg0");
    EXPECT_EQ(back(), "NewSprite/bg1");
    // The index goes with the picture waiting behind, not with the one on show.
    EXPECT_EQ(backdrop().currentBg, 1);
    EXPECT_EQ(backdrop().pathmaterial->color, backdrop().pathColors[0]);
    EXPECT_EQ(backdrop().obstaclesMat->color, backdrop().pathColors[0]);
}

// Three changes by points, two by the A key: the same change each time.
TEST_F(BackdropTest, EachChangeBringsTheNextPictureForwardAndGlidesToTheNextPathColour) {
    quietRun();
    struct Change {
        int scoreBefore;  // -1: the A key
        int back;
        int colour;
    };
    // Picture and colour share an index. After 4 it wraps to 1, not 0, so picture 0 and colour 0
    // belong to the start alone.
    const Change changes[] = {{5, 2, 2}, {11, 3, 3}, {17, 4, 4}, {-1, 1, 1}, {-1, 2, 2}};
    std::string shown = back();
    for (const Change& c : changes) {
        if (c.scoreBefore >= 0) {
            counters().score = c.scoreBefore;
            game.run("touch match");
            // The match must add exactly one point, as from 5 to 6, because a multiple of six
            // brings the change.
            ASSERT_EQ(counters().score % 6, 0);
        } else {
            game.run("key a");
        }
        EXPECT_EQ(front(), shown) << "the picture on show comes to the front";
        EXPECT_EQ(back(), "NewSprite/bg" + std::to_string(c.back));
        EXPECT_NEAR(backdrop().bgFront.get()->color.a, 0.97f, 1e-6f);  // full, then the first step in that frame
        game.wait(9);  // the glide closes the gap by the frame time at each 0.01 s step
        EXPECT_LT(gap(backdrop().pathmaterial->color, backdrop().pathColors[static_cast<std::size_t>(c.colour)]), 1e-4f);
        EXPECT_EQ(backdrop().obstaclesMat->color, backdrop().pathmaterial->color);
        // Steps of 0.03 from 1 pass zero at the 34th, near -0.02, and the value is not clamped.
        EXPECT_LT(backdrop().bgFront.get()->color.a, 0.0f);
        EXPECT_EQ(backdrop().pendingInvokes("FadeOut"), 0);
        EXPECT_EQ(backdrop().pendingInvokes("ChangePathColor"), 0);
        shown = back();
    }
}

TEST_F(BackdropTest, TheFrontFadesOutInAboutOnePointSevenSeconds) {
    quietRun();
    game.run("key a");
    game.wait(1.0);
    const float alpha = backdrop().bgFront.get()->color.a;
    EXPECT_GT(alpha, 0.3f);
    EXPECT_LT(alpha, 0.5f);
    // About 20 of the 34 steps are done after a second, which leaves alpha near 0.4 and the
    // repeating call still pending.
    EXPECT_EQ(backdrop().pendingInvokes("FadeOut"), 1);
    game.wait(0.8);
    EXPECT_EQ(backdrop().pendingInvokes("FadeOut"), 0);
}

TEST_F(BackdropTest, FadesAndGlidesStandStillWhilePaused) {
    quietRun();
    game.run("key a");
    game.wait(0.5);
    game.click("PauseButton");
    // Read after the click, so movement before the pause took hold does not count.
    const float alpha = backdrop().bgFront.get()->color.a;
    const glm::vec4 colour = backdrop().pathmaterial->color;
    game.wait(3);
    EXPECT_EQ(backdrop().bgFront.get()->color.a, alpha);
    EXPECT_EQ(backdrop().pathmaterial->color, colour);
}

TEST_F(BackdropTest, TheTumblerTurnsSlowlyAboutAllThreeAxesAndStopsWhilePaused) {
    quietRun();
    auto* tumbler = world().findObjectOfType<Background>();
    ASSERT_NE(tumbler, nullptr);
    // The speeds may have either sign, so only their size is bounded.
    for (float speed : {tumbler->speed1, tumbler->speed2, tumbler->speed3}) {
        EXPECT_GE(std::abs(speed), 0.05f);
        EXPECT_LE(std::abs(speed), 4.0f);
    }
    const glm::quat before = tumbler->transform().rotation();
    game.wait(1);
    // A quaternion and its negative are the same rotation, hence the absolute value: 1 would mean
    // no turn.
    EXPECT_LT(std::abs(glm::dot(before, tumbler->transform().rotation())), 1.0f - 1e-9f);
    game.click("PauseButton");
    const glm::quat paused = tumbler->transform().rotation();
    game.wait(1);
    EXPECT_EQ(tumbler->transform().rotation(), paused);
}

}  // namespace
