/*
 * Follows what moves on the track: obstacles and gems rolling toward the ball, the icon that flies
 * off when a gem is collected, and the kill zone behind the ball. Tests begin with quietRun(),
 * which leaves the track empty, and then put down just the objects they want, by the console's
 * touch or by calling the spawner. A collected gem is paid only when its icon goes, so the gem
 * counter is read on both sides of that moment. Pauses are used to tell time of play from real
 * time.
 */
#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/playfield/field.h"
#include "game/playfield/moving_objects.h"

using namespace vx::game;

namespace {

// quietRun() has to start the run first, since starting is what brings the waves it then cancels
// and clears. Its last frame lets the cleared objects go before a test counts what is on the
// track.
class MovingTest : public Field {
protected:
    // A run with an empty track: the first wave is cleared and no other comes.
    void quietRun() {
        startRun();
        spawner().cancelrunninginvok();
        spawner().Destroy_All_Clone_at_gameover();
        game.frames(1);
    }
    // Null when no icon is flying, which the tests take as the sign that it has gone.
    vx::GameObject* icon() { return world().findNamed("FlyingGem"); }
};

TEST_F(MovingTest, ACollectedGemCountsWhenItsIconGoesHalfASecondLater) {
    quietRun();
    // The total need not start at zero, so the tests compare it with its value before the touch.
    const int before = counters().Gemes();
    game.run("touch gem");
    ASSERT_NE(icon(), nullptr);
    EXPECT_EQ(icon()->transform().parent()->gameObject().name, "Canvas");
    EXPECT_TRUE(spawnedWith<GemesControl>().empty());
    // 0.45 and then 0.1 seconds bracket the half second: the icon is still there at 0.45 and gone
    // by 0.55, and the gem is credited in between.
    game.wait(0.45);
    EXPECT_NE(icon(), nullptr);
    EXPECT_EQ(counters().Gemes(), before);
    game.wait(0.1);
    EXPECT_EQ(icon(), nullptr);
    EXPECT_EQ(counters().Gemes(), before + 1);
    EXPECT_EQ(counters().currentlevelgemes, 1);
}

TEST_F(MovingTest, AGemCollectedJustBeforeADeathIsStillCredited) {
    quietRun();
    const int before = counters().Gemes();
    // One script does both, so the ball dies while the icon is still in flight. The credit must
    // not depend on the ball being alive.
    game.run("touch gem\ntouch mismatch");
    EXPECT_FALSE(ball().alive());
    game.wait(0.6);
    EXPECT_EQ(counters().Gemes(), before + 1);
}

// Gems that roll past the ball, over the track and into the kill zone, are not paid.
TEST_F(MovingTest, OnlyTheBallCollectsAGem) {
    quietRun();
    ghostBall();
    const int before = counters().Gemes();
    spawner().Spawngemes();
    game.frames(10);
    EXPECT_FALSE(spawnedWith<GemesControl>().empty());  // on the track, among the others
    // Gems need about three seconds to pass; the limit of 300 frames, five seconds, keeps the loop
    // from hanging if they never go. An icon lives for only half a second, so it is looked for on
    // each frame.
    for (int i = 0; i < 5 * 60 && !spawnedWith<GemesControl>().empty(); ++i) {
        game.frames(1);
        EXPECT_EQ(icon(), nullptr) << "an icon at " << world().time();
    }
    EXPECT_TRUE(spawnedWith<GemesControl>().empty());  // the kill zone took them
    // Longer than an icon's flight, so a late credit would show up here.
    game.wait(0.6);
    EXPECT_EQ(counters().Gemes(), before);
    EXPECT_EQ(counters().currentlevelgemes, 0);
}

TEST_F(MovingTest, WhilePausedGemsSpinInPlace) {
    quietRun();
    ghostBall();
    spawner().Spawngemes();
    game.frames(30);
    game.click("PauseButton");
    vx::GameObject* gem = spawnedWith<GemesControl>().front();
    const glm::vec3 at = gem->transform().position();
    const glm::quat facing = gem->transform().rotation();
    game.frames(9);  // 90 degrees of spin
    EXPECT_EQ(gem->transform().position(), at);
    // The turn is multiplied on the left, so it is about the world's y axis, whatever way the gem
    // faced before.
    const glm::quat expected = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)) * facing;
    // q and -q are the same rotation, hence the absolute value. 0.9999 allows about 1.6 degrees,
    // while a spin one frame out, 10 degrees, gives 0.996 and fails.
    EXPECT_GT(std::abs(glm::dot(gem->transform().rotation(), expected)), 0.9999f);
    game.click("PauseButton");
    game.frames(5);
    EXPECT_LT(gem->transform().position().z, at.z);
}

TEST_F(MovingTest, ObstaclesTurnAtTheirFirstFrameAndRollTowardTheBall) {
    quietRun();
    ghostBall();
    spawner().Spawn();
    game.frames(2);
    for (vx::GameObject* o : spawnedWith<ObstacleMovement>()) {
        // The object's own y axis after its turn: +90 degrees about x takes (0, 1, 0) to (0, 0,
        // 1), and -90 takes it to (0, 0, -1).
        const glm::vec3 up = o->transform().up();
        if (o->tag == "Cube") {
            EXPECT_NEAR(up.z, 1, 1e-5) << "a cube turns +90 degrees about x";
        } else if (o->tag == "Prism") {
            EXPECT_NEAR(up.z, -1, 1e-5) << "a prism turns -90 degrees about x";
        } else {
            EXPECT_NEAR(up.y, 1, 1e-5) << "a sphere keeps its orientation";
        }
        const glm::vec3 v = o->get<vx::Rigidbody>()->velocity;
        // No sideways speed at all, or the obstacle would drift out of its lane.
        EXPECT_EQ(v.x, 0);
        EXPECT_LT(v.z, 0);
    }
}

// After its quarter turn an obstacle shows its shape as the ball wears the shape of that name:
// a prism on the track points up, as the ball's does.
TEST_F(MovingTest, OnTheTrackEachShapeStandsAsTheBallWearsIt) {
    quietRun();
    ghostBall();
    spawner().Spawn();
    game.frames(2);
    for (vx::GameObject* o : spawnedWith<ObstacleMovement>()) {
        SCOPED_TRACE(o->tag);
        const vx::Mesh& onTrack = *o->get<vx::MeshFilter>()->mesh;
        // An obstacle's tag is also the name of the ball's mesh for that shape, which is how the
        // two are paired.
        auto worn = std::find_if(ball().meshes.begin(), ball().meshes.end(), [&](const auto& m) { return m->name == o->tag; });
        ASSERT_NE(worn, ball().meshes.end());
        const vx::Mesh& onBall = **worn;
        // Corners are compared index by index, so both meshes need the same count and the same
        // order.
        ASSERT_EQ(onTrack.positions.size(), onBall.positions.size());
        const glm::quat turn = o->transform().rotation();
        for (std::size_t i = 0; i < onBall.positions.size(); ++i) {
            EXPECT_LT(glm::length(turn * onTrack.positions[i] - onBall.positions[i]), 1e-5f) << "corner " << i;
            EXPECT_LT(glm::length(turn * onTrack.normals[i] - onBall.normals[i]), 1e-5f) << "normal " << i;
        }
    }
}

TEST_F(MovingTest, TheKillZoneRemovesWhatRollsPastTheBall) {
    quietRun();
    ghostBall();
    spawner().Spawn();
    // This has to come after Spawn(), which schedules the wave that follows it.
    spawner().cancelrunninginvok();  // this one wave only
    spawner().Spawngemes();
    game.frames(2);
    // Without this the loop at the end would also pass if nothing had been spawned.
    ASSERT_FALSE(spawned().empty());
    game.wait(4);  // 48 units at 16 a second
    for (vx::GameObject* o : spawned()) ADD_FAILURE() << o->name << " at z " << o->transform().position().z;
}

TEST_F(MovingTest, AnIconFarFromTheCounterStillGoesAfterHalfASecond) {
    quietRun();
    // Far beyond what the icon can cover in its flight, so its end must come from the time and not
    // from reaching the target.
    manager().gemsTarget.get()->transform().setPosition({-1e5f, -1e5f, 0});
    game.run("touch gem");
    ASSERT_NE(icon(), nullptr);
    game.wait(0.55);
    EXPECT_EQ(icon(), nullptr);
}

TEST_F(MovingTest, DestroyMeRemovesItsObjectAfterItsTimeOfPlay) {
    quietRun();
    vx::GameObject& effect = world().create("Effect");
    effect.add<DestroyMe>().destyroyTime = 0.5f;
    // The handle turns false once the object is gone, when the plain reference may no longer be
    // used.
    vx::Handle<vx::GameObject> handle = &effect;
    game.wait(0.3);
    game.click("PauseButton");
    game.wait(1);  // no time of play passes
    EXPECT_TRUE(handle);
    game.click("PauseButton");
    // 0.3 and 0.3 seconds of play make 0.6, past the 0.5 set above. Had the paused second counted,
    // the object would have gone before the check in the pause.
    game.wait(0.3);
    EXPECT_FALSE(handle);
}

}  // namespace
