// Physics: pushes and coasting on fixed steps of scaled time, sleep, and trigger-enter contacts.
#include <gtest/gtest.h>

#include "engine/physics/physics.h"

namespace vx {
namespace {

// Keeps the name of every object that entered this one's trigger; optionally reacts to it.
class ContactLog : public Component {
    VX_COMPONENT(ContactLog)
public:
    std::vector<std::string> entered;
    std::function<void(GameObject&)> react;

protected:
    void onTriggerEnter(GameObject& other) override {
        // The name is copied before react runs, because react may destroy the object that owns it.
        entered.push_back(other.name);
        if (react) react(other);
    }
};

// Every test gets a World of its own. The physics reference is initialised from world, so world
// has to stay declared above it.
struct PhysicsTest : ::testing::Test {
    World world;
    Physics& physics = world.service<Physics>();

    // The default dt equals one physics step, so frames(n) runs n steps at time scale 1.
    void frames(int n, double dt = 0.02) {
        for (int i = 0; i < n; ++i) world.step(dt);
    }
    // The body gets no collider, so it moves but touches nothing until a test adds one.
    Rigidbody& body(const std::string& name, glm::vec3 position = glm::vec3(0.0f)) {
        GameObject& o = world.create(name);
        o.transform().localPosition = position;
        return o.add<Rigidbody>();
    }
    // An object with a sphere trigger and a contact log, optionally with a kinematic body.
    ContactLog& probe(const std::string& name, glm::vec3 position, bool withBody) {
        GameObject& o = world.create(name);
        o.transform().localPosition = position;
        o.add<SphereCollider>().isTrigger = true;
        // A kinematic body supplies the body a contact needs without letting pushes move the
        // probe.
        if (withBody) o.add<Rigidbody>().isKinematic = true;
        return o.add<ContactLog>();
    }
};

TEST_F(PhysicsTest, PushGivesCoastingSpeed) {
    struct Case {
        const char* what;
        float mass, drag;
        bool kinematic;
        float expectedSpeedAfterOneSecond;
    };
    // 100 N over one 0.02 s step on 2 kg: 1 m/s; drag 1 damps each step by 1 / 1.02.
    const Case cases[] = {
        {"plain", 2, 0, false, 1.0f},
        {"drag", 2, 1, false, static_cast<float>(std::pow(1.02, -50))},
        {"kinematic", 2, 0, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rigidbody& rb = body(c.what);
        rb.mass = c.mass;
        rb.drag = c.drag;
        rb.isKinematic = c.kinematic;
        // The force acts in the first step only and the other 49 coast. The pushed step is damped
        // as well, so with drag 1 the speed is 1.02 to the power -50, about 0.37.
        rb.addForce({0, 0, -100});
        frames(50);
        EXPECT_NEAR(-rb.velocity.z, c.expectedSpeedAfterOneSecond, 1e-5f);
        // 50 steps of 0.02 s at 1 m/s make 1 m, which holds only if a step updates the velocity
        // before the position; the other order would give 0.98 m. With drag the distance no longer
        // equals the final speed, so it is not compared.
        if (c.drag == 0) {
            EXPECT_NEAR(rb.transform().position().z, -c.expectedSpeedAfterOneSecond, 1e-4f);
        }
        EXPECT_EQ(rb.velocity.x, 0.0f);
    }
}

TEST_F(PhysicsTest, LongFrameRunsSeveralStepsUpToTheCap) {
    Rigidbody& rb = body("b");
    rb.velocity = {0, 0, 1};
    frames(1, 0.1);  // five steps
    EXPECT_NEAR(rb.transform().position().z, 0.1f, 1e-5f);
    frames(1, 10.0);  // a stall: only maxStepsPerFrame steps, the rest is dropped
    EXPECT_NEAR(rb.transform().position().z, 0.1f + physics.maxStepsPerFrame * 0.02f, 1e-5f);
    // One ordinary frame moves the body by one step, 0.02 m, which shows that no time from the
    // stall was saved up.
    frames(1, 0.02);
    EXPECT_NEAR(rb.transform().position().z, 0.12f + physics.maxStepsPerFrame * 0.02f, 1e-5f);
}

TEST_F(PhysicsTest, NothingMovesOrTouchesAtTimeScaleZero) {
    Rigidbody& rb = body("mover", {0, 0, 5});
    rb.gameObject().add<BoxCollider>();
    ContactLog& target = probe("target", {0, 0, 0}, false);
    world.setTimeScale(0);
    // The force has to wait through 100 frames without a step and still act in full once time runs
    // again.
    rb.addForce({0, 0, -500});  // 10 m/s once a step runs
    frames(100);
    EXPECT_EQ(rb.transform().position(), glm::vec3(0, 0, 5));
    EXPECT_EQ(rb.velocity, glm::vec3(0.0f));
    EXPECT_TRUE(target.entered.empty());
    world.setTimeScale(1);
    // At 0.2 m a step the mover goes from z 5 to z -5, right through the target at 0, and is
    // reported once.
    frames(50);
    EXPECT_NEAR(rb.velocity.z, -10.0f, 1e-4f);
    EXPECT_EQ(target.entered, std::vector<std::string>{"mover"});
}

TEST_F(PhysicsTest, SleepingBodyStaysUntilWoken) {
    Rigidbody& rb = body("b");
    rb.velocity = {0, 0, -2};
    frames(5);
    rb.sleep();
    glm::vec3 frozen = rb.transform().position();
    frames(20);
    EXPECT_TRUE(rb.isSleeping());
    EXPECT_EQ(rb.transform().position(), frozen);
    rb.wakeUp();
    frames(5);
    // Sleep kept the velocity: 5 steps of 0.02 s at 2 m/s make 0.2 m.
    EXPECT_NEAR(rb.transform().position().z, frozen.z - 0.2f, 1e-5f);

    rb.sleep();
    rb.addForce({0, 0, -100});  // a push wakes the body
    frames(1);
    EXPECT_FALSE(rb.isSleeping());
    // The 2 m/s from before the sleep plus 100 N for 0.02 s on the default mass of 1, another 2
    // m/s.
    EXPECT_NEAR(rb.velocity.z, -4.0f, 1e-5f);
}

TEST_F(PhysicsTest, ContactNeedsATriggerAndABody) {
    struct Case {
        bool aTrigger, aBody, bTrigger, bBody, contact;
    };
    const Case cases[] = {
        {true, false, false, true, true},   {false, true, true, false, true}, {true, true, true, true, true},
        {false, true, false, true, false},  // two solid colliders: not a trigger contact
        {true, false, true, false, false},  // no body on either side
    };
    float x = 0;
    for (const Case& c : cases) {
        x += 100;  // each case far from the others
        auto make = [&](const char* name, bool trigger, bool withBody) -> ContactLog& {
            GameObject& o = world.create(name);
            o.transform().localPosition = {x, 0, 0};
            o.add<BoxCollider>().isTrigger = trigger;
            if (withBody) o.add<Rigidbody>();
            return o.add<ContactLog>();
        };
        ContactLog& a = make("a", c.aTrigger, c.aBody);
        ContactLog& b = make("b", c.bTrigger, c.bBody);
        frames(1);
        SCOPED_TRACE(testing::Message() << "case at x " << x);
        // Both logs get the entry, whichever side carries the trigger and whichever the body.
        EXPECT_EQ(a.entered.size(), c.contact ? 1u : 0u);
        EXPECT_EQ(b.entered.size(), c.contact ? 1u : 0u);
    }
}

TEST_F(PhysicsTest, ShapesOverlapInWorldSpace) {
    struct Case {
        const char* what;
        glm::vec3 boxPosition, boxScale, spherePosition;
        float radius;
        bool touching;
    };
    // An unscaled box reaches 0.5 from its centre. "Face contact" comes to 0.9 - 0.45 = 0.45 and
    // touches; "apart" stops at 1.1 - 0.5 = 0.6. Near the corner the sphere's bounds reach 0.3 on
    // each axis, but the corner is sqrt(3 * 0.3 * 0.3) = 0.52 away, more than the radius. Scaled
    // by 4 the box reaches 2, past 2.3 - 0.5 = 1.8.
    const Case cases[] = {
        {"sphere inside box", {0, 0, 0}, {1, 1, 1}, {0.2f, 0, 0}, 0.1f, true},
        {"face contact", {0, 0, 0}, {1, 1, 1}, {0.9f, 0, 0}, 0.45f, true},
        {"apart along x", {0, 0, 0}, {1, 1, 1}, {1.1f, 0, 0}, 0.5f, false},
        {"near a corner, bounds overlap only", {0, 0, 0}, {1, 1, 1}, {0.8f, 0.8f, 0.8f}, 0.5f, false},
        {"box scaled up reaches", {0, 0, 0}, {4, 1, 1}, {2.3f, 0, 0}, 0.5f, true},
        {"box moved by its position", {10, 0, 0}, {1, 1, 1}, {0, 0, 0}, 0.5f, false},
    };
    float z = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Boxes and spheres of earlier cases stay in the world, so each case gets its own stretch
        // of z.
        z += 100;
        glm::vec3 offset{0, 0, z};
        GameObject& box = world.create("box");
        box.transform().localPosition = c.boxPosition + offset;
        box.transform().localScale = c.boxScale;
        box.add<BoxCollider>();
        // The sphere has no body here, so the box must bring one or no case could make a contact.
        box.add<Rigidbody>().isKinematic = true;
        ContactLog& sphere = probe("sphere", c.spherePosition + offset, false);
        sphere.gameObject().get<SphereCollider>()->radius = c.radius;
        frames(1);
        EXPECT_EQ(sphere.entered.size(), c.touching ? 1u : 0u);
    }
}

TEST_F(PhysicsTest, TriggerEnterReachesBothOnceAndAgainAfterLeavingOrReenabling) {
    ContactLog& ball = probe("ball", {0, 0, 0}, true);
    GameObject& obstacle = world.create("obstacle");
    obstacle.transform().localPosition = {0, 0, 3};
    obstacle.add<BoxCollider>();
    obstacle.add<Rigidbody>();
    ContactLog& obstacleLog = obstacle.add<ContactLog>();
    frames(1);
    EXPECT_TRUE(ball.entered.empty());

    obstacle.transform().localPosition = {0, 0, 0.5f};
    frames(10);  // overlapping all along: one enter
    EXPECT_EQ(ball.entered, std::vector<std::string>{"obstacle"});
    EXPECT_EQ(obstacleLog.entered, std::vector<std::string>{"ball"});

    // One step spent apart ends the contact, so the return counts as a new enter.
    obstacle.transform().localPosition = {0, 0, 3};
    frames(1);
    obstacle.transform().localPosition = {0, 0, 0.5f};
    frames(1);
    EXPECT_EQ(ball.entered.size(), 2u);

    Collider& ballCollider = *ball.gameObject().get<SphereCollider>();
    ballCollider.setEnabled(false);
    frames(3);
    EXPECT_EQ(ball.entered.size(), 2u);  // a switched-off collider touches nothing
    // The shapes never moved apart; switching the collider back on is enough for a new enter.
    ballCollider.setEnabled(true);
    frames(1);
    EXPECT_EQ(ball.entered.size(), 3u);

    // No step runs while the collider is off, so comparing the overlaps of two steps would miss
    // this. The switch itself has to end the contact.
    ballCollider.setEnabled(false);  // off and on again between two steps
    ballCollider.setEnabled(true);
    frames(1);
    EXPECT_EQ(ball.entered.size(), 4u);

    obstacle.setActive(false);
    frames(1);
    obstacle.setActive(true);
    frames(1);
    EXPECT_EQ(ball.entered.size(), 5u);
    // The obstacle's log has kept pace with the ball's through every way of leaving and coming
    // back.
    EXPECT_EQ(obstacleLog.entered.size(), 5u);
}

TEST_F(PhysicsTest, HandlersMayDestroyAndCreateDuringDelivery) {
    ContactLog& ball = probe("ball", {0, 0, 0}, true);
    std::vector<ContactLog*> obstacles;
    // Both obstacles overlap the ball in the same step, so the second contact is still to be
    // delivered when the first handler destroys and creates objects.
    for (float x : {-0.3f, 0.3f}) {
        GameObject& o = world.create(x < 0 ? "left" : "right");
        o.transform().localPosition = {x, 0, 0};
        o.add<BoxCollider>();
        o.add<Rigidbody>();
        obstacles.push_back(&o.add<ContactLog>());
    }
    Handle<GameObject> spawned;
    ball.react = [&](GameObject& other) {
        world.destroy(other);
        GameObject& burst = world.create("burst");  // lands inside the ball: a contact of the next step
        burst.add<SphereCollider>();
        burst.add<Rigidbody>();
        spawned = &burst;
    };
    frames(1);
    // Left and right are both delivered, and the bursts made meanwhile are not added to the step
    // in progress.
    EXPECT_EQ(ball.entered.size(), 2u);
    frames(1);  // both obstacles gone, the last burst touches the ball
    EXPECT_FALSE(world.findNamed("left"));
    EXPECT_FALSE(world.findNamed("right"));
    EXPECT_EQ(ball.entered.back(), "burst");
    // With the reaction cleared and the ball gone, nothing destroys the last burst, so its handle
    // must still hold after three more steps.
    ball.react = nullptr;
    world.destroy(ball.gameObject());
    frames(3);
    EXPECT_TRUE(spawned);
}

TEST_F(PhysicsTest, ColliderSwitchedOffByAHandlerEndsItsOtherContactsOfTheStep) {
    ContactLog& ball = probe("ball", {0, 0, 0}, true);
    ball.react = [&](GameObject&) { ball.gameObject().get<SphereCollider>()->setEnabled(false); };
    for (float x : {-0.3f, 0.3f}) {
        GameObject& o = world.create("obstacle");
        o.transform().localPosition = {x, 0, 0};
        o.add<BoxCollider>();
        o.add<Rigidbody>();
    }
    frames(5);
    // Two contacts were due in the first step. The first handler switches the ball's collider off,
    // so the second is dropped, and the later steps add none.
    EXPECT_EQ(ball.entered.size(), 1u);
}

}  // namespace
}  // namespace vx
