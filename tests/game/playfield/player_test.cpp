/*
 * Checks what each kind of contact does to the ball. The console's touch puts a matching obstacle,
 * a mismatching one or a gem on the ball, and the tests read the score, the ball's shape and
 * colour, its contact count, and the panels that a death opens. A match gives a point and a new
 * shape, a mismatch ends the run or leads to the continue offer, and a gem only adds a contact.
 * Ripples and bursts are found by name among the live objects.
 */
#include <set>

#include "game/audio/audio_manager.h"
#include "engine/render/render.h"
#include "game/playfield/field.h"

using namespace vx::game;

namespace {

using PlayerTest = Field;

// Looks only at the children after the spawner's fixed ones, where spawned objects are added, and
// returns the ripples in the order they were added.
std::vector<vx::GameObject*> ripples(Spawner& spawner) {
    std::vector<vx::GameObject*> out;
    vx::Transform& root = spawner.transform();
    for (int i = Spawner::kFixedChildren; i < root.childCount(); ++i)
        if (root.child(i)->gameObject().name == "Ripple") out.push_back(&root.child(i)->gameObject());
    return out;
}

TEST_F(PlayerTest, AMatchScoresReshapesAndMarksTheObstaclePassed) {
    startRun();
    std::set<std::string> shapesSeen;
    for (int point = 1; point <= 12; ++point) {
        // Taken before the touch, because the match gives the ball a new shape: the obstacle's tag
        // has to equal the old one.
        const std::string before = shape();
        game.run("touch match");
        EXPECT_EQ(counters().score, point);
        EXPECT_TRUE(ball().alive());
        shapesSeen.insert(shape());
        EXPECT_EQ(ball().playerMesh.get()->mesh->name, shape());
        // The obstacle just touched is expected to be the newest child, and so the last.
        vx::GameObject* obstacle = spawned().back();
        EXPECT_EQ(obstacle->tag, before);
        EXPECT_EQ(obstacle->get<vx::MeshRenderer>()->sharedMaterial, ball().obstaclesDetactMat);
        EXPECT_TRUE(AudioManager::inst.get()->scoreSound.get()->isPlaying());
        EXPECT_TRUE(vx::Camera::main(world())->gameObject().get<vx::Animation>()->isPlaying());
    }
    // Twelve matches have to bring up all three shapes at least once.
    EXPECT_EQ(shapesSeen, (std::set<std::string>{"Cube", "Prism", "Sphere"}));
}

TEST_F(PlayerTest, AMismatchKillsTheBallStopsTheSpawnerAndEndsARunWithTooFewPoints) {
    startRun();
    game.run("touch mismatch");
    EXPECT_FALSE(ball().alive());
    EXPECT_FALSE(ball().playerRen.get()->enabled());
    EXPECT_FALSE(ball().trailRen.get()->enabled());
    EXPECT_FALSE(ball().particleRen.get()->enabled());
    EXPECT_TRUE(AudioManager::inst.get()->deathSound.get()->isPlaying());
    EXPECT_EQ(spawner().pendingInvokes("Spawn"), 0);
    // Objects without a body have nothing to put to sleep and are skipped.
    for (vx::GameObject* o : spawned())
        if (auto* body = o->get<vx::Rigidbody>()) {
            EXPECT_TRUE(body->isSleeping());
        }
    EXPECT_TRUE(manager().endPanel);
    EXPECT_FALSE(manager().continuepanel);
    // Dead, the ball takes no further contact.
    std::istringstream script("touch mismatch");
    std::ostringstream out, err;
    // Run through the session to get the status itself: 1 is wanted here, because the touch has to
    // be refused.
    EXPECT_EQ(game.session().run(script, out, err), 1);
}

TEST_F(PlayerTest, AMismatchWithEnoughPointsAndGemsHandsOverToTheContinueOffer) {
    startRun();
    // Set before the touch, since the death itself decides between the offer and the end panel.
    counters().score = 15;
    counters().setGemes(40);
    game.run("touch mismatch");
    EXPECT_TRUE(manager().continuepanel);
    EXPECT_FALSE(manager().endPanel);
    game.click("GemsButton");
    EXPECT_TRUE(ball().alive());
    EXPECT_EQ(ball().collisioncount, 1);  // the track it rests on
    game.run("touch match");
    // 16, not 1: continuing keeps the 15 points the run had.
    EXPECT_EQ(counters().score, 16);
}

TEST_F(PlayerTest, AGemTouchOnlyCountsAContact) {
    startRun();
    // The track may already have counted as a contact, so the test looks at the difference.
    const int contacts = ball().collisioncount;
    game.run("touch gem");
    EXPECT_EQ(ball().collisioncount, contacts + 1);
    EXPECT_EQ(counters().score, 0);
    EXPECT_TRUE(ball().alive());
}

TEST_F(PlayerTest, TheFirstGroundContactAfterEnablingMakesNoRippleAndEachLandingReplacesIt) {
    startRun();
    ghostBall();
    ball().Enable_Player();
    game.frames(2);
    // Contact 1 is the track under the resting ball and leaves no ripple. The landing after the
    // jump below is contact 2, the first to make one.
    EXPECT_EQ(ball().collisioncount, 1);
    EXPECT_TRUE(ripples(spawner()).empty());

    game.run("call GamePlayScreenManager.JumpLeft\nwait 0.4");
    std::vector<vx::GameObject*> first = ripples(spawner());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(ball().collisioncount, 2);
    // The ripple lies 0.35 below the ball's centre and, by the next check, in the lane where the
    // ball landed.
    EXPECT_FLOAT_EQ(first[0]->transform().position().y, ball().transform().position().y - 0.35f);
    EXPECT_FLOAT_EQ(first[0]->transform().position().x, -3);
    // The next landing removes this ripple, so it is watched through a handle; the pointer in the
    // list must not be used after that.
    vx::Handle<vx::GameObject> old = first[0];

    game.run("call GamePlayScreenManager.JumpRight\nwait 0.4");
    std::vector<vx::GameObject*> second = ripples(spawner());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_FALSE(old);
    EXPECT_FLOAT_EQ(second[0]->transform().position().x, 0);
}

TEST_F(PlayerTest, InTintedPlayAMatchRecoloursTheBallAndTheBurstTakesItsColour) {
    startRun();
    spawner().cancelrunninginvok();  // no wave comes near while the bursts are watched
    spawner().Destroy_All_Clone_at_gameover();
    manager().modeIsNormal = false;
    // Tuples, because a set needs an ordering and glm's vectors have none.
    const std::set<std::tuple<float, float, float>> tints{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    for (int point = 0; point < 5; ++point) {
        game.run("touch match");
        const glm::vec4 body = ball().playerRen.get()->material().color;
        EXPECT_TRUE(tints.contains({body.r, body.g, body.b}));
        EXPECT_EQ(ball().trailRen.get()->material->color, body);
        EXPECT_EQ(ball().particleRen.get()->material().color, body);
        vx::GameObject* burst = world().findNamed("Burst");
        ASSERT_NE(burst, nullptr);
        EXPECT_EQ(burst->get<vx::ParticleRenderer>()->material().color, body);
        // Without this wait the search by name in the next round could find the old burst, in the
        // previous colour.
        game.wait(1.3);  // the burst is gone by then
        EXPECT_EQ(world().findNamed("Burst"), nullptr);
    }
}

TEST_F(PlayerTest, ANormalRunNeverRecoloursTheBall) {
    startRun();
    const glm::vec4 before = ball().playerRen.get()->material().color;
    // The shape changes with each match, but the colour has to stay exactly as it was.
    for (int point = 0; point < 5; ++point) game.run("touch match");
    EXPECT_EQ(ball().playerRen.get()->material().color, before);
}

}  // namespace
