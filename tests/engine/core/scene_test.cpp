// Engine rules: lifecycle order, scheduling, routines, destruction, handles, child order.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace vx {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Writes every hook it receives into a shared journal.
class Recorder : public Component {
    VX_COMPONENT(Recorder)
public:
    explicit Recorder(std::vector<std::string>& journal, std::string label = "r")
        : journal_(journal), label_(std::move(label)) {}
    void Tick() { journal_.push_back(label_ + ".Tick@" + std::to_string(world().frameCount())); }
    const Operations& operations() const override {
        static const Operations ops = operationsOf<Recorder>({VX_OPERATION(Tick)});
        return ops;
    }
    Routine counter(int* steps) {
        for (;;) {
            ++*steps;
            co_await NextFrame{};
        }
    }
    Routine sleeper(bool* woke, double seconds) {
        co_await WaitSeconds{seconds};
        *woke = true;
    }

protected:
    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void update() override {
        if (logUpdates) note("update");
    }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }
    void onApplicationPause(bool paused) override { note(paused ? "pause" : "resume"); }

public:
    bool logUpdates = false;

private:
    void note(const char* hook) { journal_.push_back(label_ + "." + hook); }
    std::vector<std::string>& journal_;
    std::string label_;
};

struct SceneTest : ::testing::Test {
    std::vector<std::string> journal;  // outlives the world, whose teardown hooks still write to it
    World world;
    void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) world.step(dt);
    }
};

TEST_F(SceneTest, LifecycleOrderOnCreateActivateDeactivateDestroy) {
    GameObject& o = world.create("o");
    auto& r = o.add<Recorder>(journal);
    r.logUpdates = true;
    EXPECT_EQ(journal, (std::vector<std::string>{"r.awake", "r.onEnable"}));
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"r.awake", "r.onEnable", "r.start", "r.update"}));
    journal.clear();
    o.setActive(false);
    o.setActive(true);
    frames(1);
    world.destroy(o);
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"r.onDisable", "r.onEnable", "r.update", "r.update",
                                                 "r.onDisable", "r.onDestroy"}));
}

TEST_F(SceneTest, ObjectCreatedInactiveWakesOnFirstActivation) {
    GameObject& parent = world.create("parent");
    parent.setActive(false);
    GameObject& child = world.create("child", &parent.transform());
    child.add<Recorder>(journal);
    EXPECT_TRUE(journal.empty());
    frames(2);
    EXPECT_TRUE(journal.empty());
    parent.setActive(true);
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"r.awake", "r.onEnable", "r.start"}));
}

TEST_F(SceneTest, BuildHoldsHooksUntilItClosesThenWakesInCreationOrder) {
    world.build([&] {
        world.create("a").add<Recorder>(journal, "a");
        world.create("b").add<Recorder>(journal, "b");
        EXPECT_TRUE(journal.empty());
    });
    EXPECT_EQ(journal, (std::vector<std::string>{"a.awake", "a.onEnable", "b.awake", "b.onEnable"}));
}

TEST_F(SceneTest, ABuildOpenOverSeveralCallsWakesAtItsCloseNotAtANestedOne) {
    world.openBuild();
    world.create("a").add<Recorder>(journal, "a");
    world.build([&] { world.create("b").add<Recorder>(journal, "b"); });
    EXPECT_TRUE(journal.empty());
    world.closeBuild();
    EXPECT_EQ(journal, (std::vector<std::string>{"a.awake", "a.onEnable", "b.awake", "b.onEnable"}));
}

TEST_F(SceneTest, FirstFrameHookRunsInTheNextFrameBeforeTheFirstUpdate) {
    // A component created during frame 1 starts and updates from frame 2 on.
    struct Spawner : Component {
        std::vector<std::string>* journal;
        bool spawned = false;
        void update() override {
            if (spawned) return;
            spawned = true;
            world().create("late").add<Recorder>(*journal).logUpdates = true;
        }
    };
    world.create("s").add<Spawner>().journal = &journal;
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"r.awake", "r.onEnable"}));
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"r.awake", "r.onEnable", "r.start", "r.update"}));
}

TEST_F(SceneTest, EveryUpdateHookRunsInCreationOrderWhateverItsAccessOrWhereItIsDeclared) {
    // Kinds that keep the empty hook are left out of the update loop: none that has one may be.
    struct Journaled : Component {
        std::vector<std::string>* journal = nullptr;
    };
    struct Public : Journaled {
        void update() override { journal->push_back("public"); }
    };
    struct Protected : Journaled {
    protected:
        void update() override { journal->push_back("protected"); }
    };
    struct Private : Journaled {
    private:
        void update() override { journal->push_back("private"); }
    };
    struct Inherited : Protected {};
    struct Silent : Journaled {};
    GameObject& o = world.create("o");
    o.add<Private>().journal = &journal;
    o.add<Silent>().journal = &journal;
    world.create("p").add<Inherited>().journal = &journal;
    o.add<Public>().journal = &journal;
    GameObject& gone = world.create("gone");
    gone.add<Protected>().journal = &journal;
    frames(1);
    world.destroy(gone);  // it still updates in this frame
    frames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"private", "protected", "public", "protected",  //
                                                 "private", "protected", "public", "protected",  //
                                                 "private", "protected", "public"}));
}

// An update that enables, disables, deactivates or destroys another component decides at once
// whether that one still updates in this frame, by where it stands in the update order.
TEST(UpdateLoopTest, AnUpdateChangingAnotherComponentDecidesItsUpdateInTheSameFrame) {
    struct Actor : Component {
        std::function<void()> act;
        void update() override {
            if (act) std::exchange(act, {})();
        }
    };
    enum class Target { Live, PausedAfterStart, OffSinceCreated };
    struct Case {
        const char* what;
        bool actorFirst;
        Target target;
        std::function<void(World&, Recorder&)> act;
        std::vector<std::string> frame, nextFrame;
    };
    auto disable = [](World&, Recorder& t) { t.setEnabled(false); };
    auto enable = [](World&, Recorder& t) { t.setEnabled(true); };
    const Case cases[] = {
        {"disabled by an earlier update", true, Target::Live, disable, {"t.onDisable"}, {}},
        {"disabled by a later update", false, Target::Live, disable, {"t.update", "t.onDisable"}, {}},
        {"its object deactivated by an earlier update", true, Target::Live,
         [](World&, Recorder& t) { t.gameObject().setActive(false); }, {"t.onDisable"}, {}},
        {"disabled and enabled again by an earlier update", true, Target::Live,
         [](World&, Recorder& t) {
             t.setEnabled(false);
             t.setEnabled(true);
         },
         {"t.onDisable", "t.onEnable", "t.update"}, {"t.update"}},
        {"destroyed by an earlier update, which waits for the frame's end", true, Target::Live,
         [](World& w, Recorder& t) { w.destroy(t.gameObject()); }, {"t.update", "t.onDisable", "t.onDestroy"}, {}},
        {"enabled again by an earlier update", true, Target::PausedAfterStart, enable, {"t.onEnable", "t.update"},
         {"t.update"}},
        {"enabled again by a later update", false, Target::PausedAfterStart, enable, {"t.onEnable"}, {"t.update"}},
        {"enabled for the first time by an earlier update", true, Target::OffSinceCreated, enable, {"t.onEnable"},
         {"t.start", "t.update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> journal;
        World world;
        // Destroyed in the first frame, so that every later place in the update order moves down one.
        GameObject& gone = world.create("gone");
        gone.add<Recorder>(journal, "gone");
        world.destroy(gone);
        Actor* actor = c.actorFirst ? &world.create("actor").add<Actor>() : nullptr;
        auto& target = world.create("target").add<Recorder>(journal, "t");
        target.logUpdates = true;
        if (c.target == Target::OffSinceCreated) target.setEnabled(false);
        if (!actor) actor = &world.create("actor").add<Actor>();
        world.step(kFrame);
        if (c.target == Target::PausedAfterStart) target.setEnabled(false);
        journal.clear();
        actor->act = [&] { c.act(world, target); };
        world.step(kFrame);
        EXPECT_EQ(journal, c.frame);
        journal.clear();
        world.step(kFrame);
        EXPECT_EQ(journal, c.nextFrame);
    }
}

TEST_F(SceneTest, RepeatingCallCatchesUpOnEveryDueCallInOneLongFrame) {
    auto& r = world.create("o").add<Recorder>(journal);
    r.invokeRepeating("Tick", 0.05, 0.05);
    frames(1, 0.26);  // due at 0.05, 0.10, 0.15, 0.20, 0.25
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "r.Tick@1"), 5);
    EXPECT_EQ(r.pendingInvokes("Tick"), 1);
}

TEST_F(SceneTest, CancelByNameRemovesEveryPendingCallOfThatName) {
    auto& r = world.create("o").add<Recorder>(journal);
    r.invoke("Tick", 0.1);
    r.invoke("Tick", 0.2);
    r.invokeRepeating("Tick", 0.3, 1);
    EXPECT_EQ(r.pendingInvokes("Tick"), 3);
    r.cancelInvoke("Tick");
    frames(120);
    EXPECT_EQ(r.pendingInvokes("Tick"), 0);
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(), [](auto& s) { return s.starts_with("r.Tick"); }), 0);
}

TEST_F(SceneTest, AnUnknownOperationIsRefusedWithALogLineWhenScheduled) {
    log::init();
    log::takeRecorded();
    auto& r = world.create("o").add<Recorder>(journal);
    r.invoke("Tock", 0.1);
    r.invokeRepeating("Tock", 0.1, 0.1);
    const std::string refusal = "[error] Recorder cannot schedule unknown operation 'Tock'";
    EXPECT_EQ(log::takeRecorded(), (std::vector<std::string>{refusal, refusal}));
    EXPECT_EQ(r.pendingInvokes("Tock"), 0);
    frames(30);
    EXPECT_EQ(log::takeRecorded(), std::vector<std::string>{});
}

TEST_F(SceneTest, PendingCallsSurviveDeactivationAndEndWithDestruction) {
    GameObject& o = world.create("o");
    auto& r = o.add<Recorder>(journal);
    r.invoke("Tick", 0.05);
    r.invoke("Tick", 0.5);
    o.setActive(false);
    frames(6);
    EXPECT_EQ(journal.back(), "r.Tick@3");  // 3 frames make 0.05 s; fires although the object is inactive
    world.destroy(o);
    frames(60);
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(), [](auto& s) { return s.starts_with("r.Tick"); }), 1);
}

TEST_F(SceneTest, TimeScaleZeroStopsScheduledWaitedAndTimedWorkButNotUpdates) {
    GameObject& o = world.create("o");
    auto& r = o.add<Recorder>(journal);
    r.logUpdates = true;
    bool woke = false;
    r.invoke("Tick", 0.1);
    r.startRoutine(r.sleeper(&woke, 0.1));
    GameObject& doomed = world.create("doomed");
    Handle<GameObject> doomedHandle = doomed.handle();
    world.destroy(doomed, 0.1);
    world.setTimeScale(0);
    frames(60);
    EXPECT_FALSE(woke);
    EXPECT_TRUE(doomedHandle);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "r.update"), 60);
    EXPECT_EQ(world.time(), 0.0);
    world.setTimeScale(1);
    frames(7);
    EXPECT_TRUE(woke);
    EXPECT_FALSE(doomedHandle);
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(), [](auto& s) { return s.starts_with("r.Tick"); }), 1);
}

struct Manager : Component {
    static inline Handle<Manager> inst;
    void awake() override { inst = this; }
};

TEST_F(SceneTest, HandleAndStaticSlotReadMissingOnlyAfterTheFrameOfTheDestroy) {
    GameObject& o = world.create("m");
    o.add<Manager>();
    Handle<GameObject> handle = o.handle();
    struct Destroyer : Component {
        Handle<GameObject> target;
        bool seenDuringFrame = false;
        void update() override {
            if (auto* t = target.get()) {
                world().destroy(*t);
                seenDuringFrame = Manager::inst && target;
            }
        }
    };
    auto& d = world.create("d").add<Destroyer>();
    d.target = handle;
    frames(1);
    EXPECT_TRUE(d.seenDuringFrame);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(Manager::inst);
    EXPECT_EQ(Manager::inst.need(), nullptr);  // a logged no-op, never a crash
}

TEST_F(SceneTest, SecondDelayedDestroyDoesNotPostponeTheFirst) {
    GameObject& o = world.create("o");
    Handle<GameObject> h = o.handle();
    world.destroy(o, 0.1);
    world.destroy(o, 5.0);
    frames(5);
    EXPECT_TRUE(h);
    frames(2);
    EXPECT_FALSE(h);
}

TEST_F(SceneTest, DestroyTakesTheWholeSubtree) {
    GameObject& parent = world.create("p");
    GameObject& child = world.create("c", &parent.transform());
    child.add<Recorder>(journal);
    Handle<GameObject> ch = child.handle();
    world.destroy(parent);
    frames(1);
    EXPECT_FALSE(ch);
    EXPECT_EQ(journal.back(), "r.onDestroy");
    EXPECT_EQ(world.objectCount(), 0u);
}

// Lookups by type match a component's own class and the classes it derives from, and nothing else,
// whichever kind is asked about first.
struct Shape : Component {};
struct Box final : Shape {};
struct Ball final : Shape {};
struct Label final : Component {};

TEST_F(SceneTest, LookupsByTypeFindTheClassAndItsBasesOnly) {
    GameObject& first = world.create("first");
    Label& label = first.add<Label>();
    Box& box = first.add<Box>();
    GameObject& second = world.create("second");
    Ball& ball = second.add<Ball>();

    EXPECT_EQ(first.get<Shape>(), &box);  // past the label, which is asked first
    EXPECT_EQ(first.get<Label>(), &label);
    EXPECT_EQ(first.get<Ball>(), nullptr);
    EXPECT_EQ(second.get<Shape>(), &ball);
    EXPECT_EQ(second.get<Box>(), nullptr);
    EXPECT_EQ(ball.as<Box>(), nullptr);
    EXPECT_EQ(box.as<Component>(), &box);
    EXPECT_EQ(world.findObjectOfType<Shape>(), &box);  // the first in creation order
    EXPECT_EQ(world.findObjectOfType<Ball>(), &ball);
    box.setEnabled(false);
    EXPECT_EQ(world.findObjectOfType<Shape>(), &ball);
}

TEST_F(SceneTest, RoutinesStopOnDeactivationAndStopAll) {
    GameObject& o = world.create("o");
    auto& r = o.add<Recorder>(journal);
    int steps = 0;
    r.startRoutine(r.counter(&steps));
    EXPECT_EQ(steps, 1);  // runs at once up to its first wait
    frames(3);
    EXPECT_EQ(steps, 4);
    o.setActive(false);
    o.setActive(true);
    frames(3);
    EXPECT_EQ(steps, 4);
    r.startRoutine(r.counter(&steps));
    r.startRoutine(r.counter(&steps));
    frames(1);
    EXPECT_EQ(steps, 8);
    r.stopAllRoutines();
    frames(3);
    EXPECT_EQ(steps, 8);
}

TEST_F(SceneTest, WaitSecondsResumesOnTheFirstFrameAtOrPastItsTime) {
    auto& r = world.create("o").add<Recorder>(journal);
    bool woke = false;
    r.startRoutine(r.sleeper(&woke, 0.1));
    frames(5);  // 0.0833 s
    EXPECT_FALSE(woke);
    frames(1);  // 0.1 s
    EXPECT_TRUE(woke);
}

TEST_F(SceneTest, ChildMovesGiveTheExpectedOrders) {
    struct Case {
        const char* name;
        std::function<void(Transform&)> move;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"first to end", [](Transform& p) { p.child(0)->setAsLastSibling(); }, "BCA"},
        {"first to 1", [](Transform& p) { p.child(0)->setSiblingIndex(1); }, "BAC"},
        {"last to 0", [](Transform& p) { p.child(2)->setSiblingIndex(0); }, "CAB"},
        {"pause then resume", [](Transform& p) { p.child(0)->setAsLastSibling(); p.child(2)->setSiblingIndex(0); }, "ABC"},
        {"shop there and back", [](Transform& p) { p.child(0)->setSiblingIndex(1); p.child(1)->setSiblingIndex(0); }, "ABC"},
        {"index past the end", [](Transform& p) { p.child(0)->setSiblingIndex(99); }, "BCA"},
    };
    for (const Case& c : cases) {
        World w;
        GameObject& parent = w.create("parent");
        for (const char* n : {"A", "B", "C"}) w.create(n, &parent.transform());
        c.move(parent.transform());
        std::string order;
        for (int i = 0; i < parent.transform().childCount(); ++i) order += parent.transform().child(i)->gameObject().name;
        EXPECT_EQ(order, c.expected) << c.name;
    }
}

TEST_F(SceneTest, ReparentingKeepsWorldPositionUnlessToldOtherwise) {
    GameObject& a = world.create("a");
    a.transform().localPosition = {10, 0, 0};
    GameObject& b = world.create("b");
    b.transform().localPosition = {1, 2, 3};
    b.transform().setParent(&a.transform());
    EXPECT_EQ(b.transform().position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(b.transform().localPosition, glm::vec3(-9, 2, 3));
    b.transform().setParent(nullptr, false);
    EXPECT_EQ(b.transform().position(), glm::vec3(-9, 2, 3));
}

TEST_F(SceneTest, WorldValuesFollowEveryDirectWriteAnywhereUpTheChain) {
    // World values are kept between reads: each write below, to any level, must still show.
    Transform& top = world.create("top").transform();
    Transform& middle = world.create("middle", &top).transform();
    Transform& leaf = world.create("leaf", &middle).transform();
    Transform& other = world.create("other").transform();
    leaf.localPosition = {1, 0, 0};
    const glm::quat quarterTurn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    struct Step {
        const char* what;
        std::function<void()> write;
        glm::vec3 position;
        glm::vec3 scale;
    };
    const std::vector<Step> steps = {
        {"top moves", [&] { top.localPosition = {0, 10, 0}; }, {1, 10, 0}, {1, 1, 1}},
        {"middle scales", [&] { middle.localScale = {2, 3, 4}; }, {2, 10, 0}, {2, 3, 4}},
        {"top turns", [&] { top.localRotation = quarterTurn; }, {0, 12, 0}, {2, 3, 4}},
        {"leaf moves", [&] { leaf.localPosition = {0, 1, 0}; }, {-3, 10, 0}, {2, 3, 4}},
        {"middle's parent changes", [&] { middle.setParent(&other, false); }, {0, 3, 0}, {2, 3, 4}},
        {"the old parent moves", [&] { top.localPosition = {5, 5, 5}; }, {0, 3, 0}, {2, 3, 4}},
        {"middle leaves", [&] { middle.setParent(nullptr, false); }, {0, 3, 0}, {2, 3, 4}},
    };
    for (const Step& step : steps) {
        step.write();
        EXPECT_NEAR(glm::distance(leaf.position(), step.position), 0.0f, 1e-5f) << step.what;
        EXPECT_NEAR(glm::distance(glm::vec3(leaf.localToWorld()[3]), step.position), 0.0f, 1e-5f) << step.what;
        EXPECT_EQ(leaf.lossyScale(), step.scale) << step.what;
    }
    EXPECT_NEAR(glm::dot(leaf.rotation(), glm::quat(1, 0, 0, 0)), 1.0f, 1e-6f);  // top's turn left with it
}

TEST_F(SceneTest, ApplicationEventsReachLiveComponentsOnly) {
    world.create("live").add<Recorder>(journal, "live");
    GameObject& off = world.create("off");
    off.add<Recorder>(journal, "off");
    off.setActive(false);
    journal.clear();
    world.sendApplicationPause(true);
    world.sendApplicationPause(false);
    EXPECT_EQ(journal, (std::vector<std::string>{"live.pause", "live.resume"}));
}

TEST(RandomTest, SeededDrawsRepeatAndRespectTheirBounds) {
    Random a(7), b(7);
    bool sawMin = false;
    for (int i = 0; i < 2000; ++i) {
        int n = a.range(0, 3);
        EXPECT_EQ(n, b.range(0, 3));
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 3);
        sawMin |= n == 0;
        float f = a.range(-1.0f, 1.0f);
        b.range(-1.0f, 1.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
    }
    EXPECT_TRUE(sawMin);
    EXPECT_EQ(a.range(5, 5), 5);
}

}  // namespace
}  // namespace vx
