/*
 * Drives the ball sideways with the on-screen buttons and checks where it ends up, then stops and
 * resumes the run with the pause button. A click starts a clip on the ball, the clip carries it
 * between lanes at x -3, 0 and 3, and the tests read the position once settle() has let the clip
 * run out. The pause tests look at the time scale, the manager's flags, the music and the order of
 * the screens together, because one press changes them all. Collisions are switched off wherever
 * waves could reach the ball while a test waits.
 */
#include <algorithm>

#include "game/audio/audio_manager.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/playfield/field.h"
#include "game/playfield/game_play_screen_manager.h"

using namespace vx::game;

namespace {

class LanesTest : public Field {
protected:
    GamePlayScreenManager& screen() { return *world().findObjectOfType<GamePlayScreenManager>(); }
    float x() { return ball().transform().position().x; }
    vx::Animation& clips() { return *ball().gameObject().get<vx::Animation>(); }
    void settle() { game.wait(0.4); }  // a lane clip lasts a quarter second
    // Sets the position past the buttons and their clips, then runs a frame so that the next press
    // meets the ball already there.
    void placeBall(float atX) {
        ball().transform().setPosition({atX, 0, 0});
        game.frames(1);
    }
    // Names in sibling order, as copies, so a list taken before a press can be compared with the
    // order after it.
    std::vector<std::string> childNames(vx::GameObject& parent) {
        std::vector<std::string> names;
        for (int i = 0; i < parent.transform().childCount(); ++i)
            names.push_back(parent.transform().child(i)->gameObject().name);
        return names;
    }
};

TEST_F(LanesTest, EachButtonMovesOneLaneAndStopsAtTheEdges) {
    startRun();
    ghostBall();
    struct Move {
        const char* button;
        float to;
    };
    // From the middle: left, left again (refused), right twice, right again (refused), left.
    for (Move m : {Move{"LeftButton", -3}, Move{"LeftButton", -3}, Move{"RightButton", 0}, Move{"RightButton", 3},
                   Move{"RightButton", 3}, Move{"LeftButton", 0}}) {
        game.click(m.button);
        settle();
        EXPECT_EQ(x(), m.to) << m.button;  // exactly: the next move compares for equality
        // The clip lifts the ball on its way, so the height must be back at exactly 0 as well.
        EXPECT_EQ(ball().transform().position().y, 0.0f);
    }
}

TEST_F(LanesTest, APressDuringAMoveIsDroppedEvenTowardTheOtherSide) {
    startRun();
    ghostBall();
    game.click("LeftButton");
    ASSERT_TRUE(clips().isPlaying("FirstLeft"));
    // Neither press may be queued: a remembered right would bring the ball back to 0 after
    // landing, and the final check wants -3.
    game.click("RightButton");
    game.click("LeftButton");
    EXPECT_TRUE(clips().isPlaying("FirstLeft"));
    settle();
    EXPECT_EQ(x(), -3.0f);
}

// A move starts on the frame of its press (the ball leaves its lane before that frame is drawn),
// and the frame after it lands takes the next press: quick taps lose nothing but the presses made
// while the ball is in the air.
TEST_F(LanesTest, AMoveStartsOnItsPressFrameAndTheNextPressIsTakenOnLanding) {
    startRun();
    ghostBall();
    game.click("RightButton");
    EXPECT_GT(x(), 0.0f);
    while (clips().isPlaying()) game.frames(1);
    EXPECT_EQ(x(), 3.0f);
    // No settle() here: the loop above ends on the first frame without a clip, and the press has
    // to be taken right then.
    game.click("LeftButton");
    EXPECT_TRUE(clips().isPlaying("SecondLeft"));
    EXPECT_LT(x(), 3.0f);
}

TEST_F(LanesTest, LeftThenRightComesBackToTheMiddleExactly) {
    startRun();
    ghostBall();
    game.click("LeftButton");
    settle();
    game.click("RightButton");
    // The clip depends on the lane the ball leaves: a right press at -3 plays SecondRight, which
    // ends at 0.
    EXPECT_TRUE(clips().isPlaying("SecondRight"));
    settle();
    EXPECT_EQ(x(), 0.0f);
}

TEST_F(LanesTest, ABallOffTheLanesIgnoresBothButtons) {
    startRun();
    ghostBall();
    // 1.5 lies halfway between the lanes at 0 and 3 and so equals none of them. Neither button
    // finds a lane to start from, and no clip plays.
    placeBall(1.5f);
    game.click("LeftButton");
    game.click("RightButton");
    EXPECT_FALSE(clips().isPlaying());
    EXPECT_EQ(x(), 1.5f);
}

TEST_F(LanesTest, PauseFreezesTheRunAndPlayResumesIt) {
    startRun();
    ghostBall();
    game.click("PauseButton");
    EXPECT_EQ(world().timeScale(), 0.0);
    EXPECT_TRUE(manager().is_pause);
    EXPECT_FALSE(manager().Fog.get()->activeSelf());
    EXPECT_EQ(screen().pauseBtn.get()->sprite->name, "play");
    EXPECT_TRUE(AudioManager::inst.get()->backgroundMusic1.get()->isPaused());
    EXPECT_FALSE(screen().jumpleftbutton.get()->activeSelf());
    EXPECT_FALSE(screen().jumprightbutton.get()->activeSelf());
    EXPECT_TRUE(manager().pausebtnoverlaypanel);

    // The same button resumes, and everything the first press changed has to come back.
    game.click("PauseButton");
    EXPECT_EQ(world().timeScale(), 1.0);
    EXPECT_FALSE(manager().is_pause);
    EXPECT_TRUE(manager().Fog.get()->activeSelf());
    EXPECT_EQ(screen().pauseBtn.get()->sprite->name, "pause");
    EXPECT_TRUE(AudioManager::inst.get()->backgroundMusic1.get()->isPlaying());
    EXPECT_TRUE(screen().jumpleftbutton.get()->activeSelf());
    EXPECT_FALSE(manager().pausebtnoverlaypanel);
}

TEST_F(LanesTest, PausingTwiceRestoresTheCanvasOrderAndLeavesTheGameScreenLast) {
    startRun();
    ghostBall();
    vx::GameObject& canvas = *manager().maincanvas.get();
    vx::GameObject& screens = *manager().screenParent.get();
    const std::vector<std::string> canvasBefore = childNames(canvas);
    // Exactly three children, since the expected order below is built from indices 0 to 2.
    ASSERT_EQ(canvasBefore.size(), 3u);
    ASSERT_EQ(childNames(screens).front(), "GameScreen");

    game.click("PauseButton");
    // Pausing moves the first child to the end: a, b, c becomes b, c, a. The second press has to
    // undo this, or the order would drift with every pause.
    EXPECT_EQ(childNames(canvas), (std::vector<std::string>{canvasBefore[1], canvasBefore[2], canvasBefore[0]}));
    EXPECT_EQ(childNames(screens).back(), "GameScreen");
    EXPECT_EQ(childNames(screens).end()[-2], "PauseOverlay");

    game.click("PauseButton");
    EXPECT_EQ(childNames(canvas), canvasBefore);
    EXPECT_EQ(childNames(screens).back(), "GameScreen");
    // Kept in a variable because begin() and end() must come from the same list, and childNames()
    // builds a new one at each call.
    const std::vector<std::string> after = childNames(screens);
    EXPECT_EQ(std::count(after.begin(), after.end(), "PauseOverlay"), 0);
}

TEST_F(LanesTest, AMoveInProgressWaitsOutThePause) {
    startRun();
    ghostBall();
    game.click("LeftButton");
    // Five frames are about 0.08 of the clip's 0.25 seconds. The two assertions below make sure
    // that the ball really is between lanes before the pause.
    game.frames(5);
    const float midway = x();
    ASSERT_LT(midway, 0.0f);
    ASSERT_GT(midway, -3.0f);
    game.click("PauseButton");
    // A full second would be ample for the clip to finish if it ran on real time.
    game.wait(1);
    EXPECT_EQ(x(), midway);
    game.click("PauseButton");
    settle();
    EXPECT_EQ(x(), -3.0f);
}

TEST_F(LanesTest, AnyTimeScaleOtherThanOneCountsAsPaused) {
    startRun();
    world().setTimeScale(0.5);
    // The button treats only a scale of exactly 1 as running, so at 0.5 it resumes to 1 instead of
    // pausing.
    screen().PausePlayBtn();
    EXPECT_EQ(world().timeScale(), 1.0);
    EXPECT_FALSE(manager().is_pause);
}

}  // namespace
