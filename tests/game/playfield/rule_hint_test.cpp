// The first-run hint: the rings follow the ball's shape and the waves, the line and rings leave
// at the first point for good (on a real store, across a relaunch), and nothing of the hint
// takes a press or lies over the pause button.
#include "game/playfield/rule_hint.h"

#include <algorithm>

#include "engine/ui/ui.h"
#include "game/flow/vocabulary.h"
#include "game/playfield/field.h"
#include "support/test_store.h"

using namespace vx::game;

namespace {

class RuleHintTest : public Field {
protected:
    explicit RuleHintTest(vx::HeadlessOptions options = {}) : Field(std::move(options)) {}
    RuleHint& hint() { return *world().findObjectOfType<RuleHint>(); }
    // Out beyond the lanes, where no wave reaches it, still alive.
    void ballBesideTheTrack() { ball().transform().setPosition({10, 0, 0}); }
    void wear(const std::string& shape) {
        auto worn = std::find_if(ball().meshes.begin(), ball().meshes.end(), [&](const auto& m) { return m->name == shape; });
        ball().gameObject().get<vx::MeshFilter>()->mesh = *worn;
        ball().playermeshname = shape;
    }
};

TEST_F(RuleHintTest, TheRingMarksTheNearestObstacleOfTheBallsShapeAsItChanges) {
    startRun();
    ASSERT_TRUE(hint().showing());
    ballBesideTheTrack();
    for (const char* shape : {"Cube", "Prism", "Sphere"}) {
        SCOPED_TRACE(shape);
        wear(shape);
        game.frames(1);
        ASSERT_NE(hint().target(), nullptr);
        EXPECT_EQ(hint().target()->tag, shape);
        EXPECT_TRUE(hint().targetMark.get()->gameObject().activeInHierarchy());
    }
    // Once the first wave's sphere has rolled past, the next wave's is marked.
    vx::Handle<vx::GameObject> first = hint().target();
    while (first && first.get()->transform().position().z > -1.4f) game.frames(1);
    game.frames(1);
    ASSERT_NE(hint().target(), nullptr);
    EXPECT_NE(hint().target(), first.get());
    EXPECT_GT(hint().target()->transform().position().z, 0);
    EXPECT_TRUE(hint().showing());
}

TEST_F(RuleHintTest, ADeathHidesItAndTheNextRunShowsItAgainUntilAPoint) {
    startRun();
    game.run("touch mismatch");
    EXPECT_FALSE(hint().showing());
    EXPECT_EQ(hint().target(), nullptr);
    EXPECT_FALSE(hint().ballMark.get()->gameObject().activeInHierarchy());
    game.click("RestartButton");
    game.frames(1);
    EXPECT_TRUE(hint().showing());
    EXPECT_FALSE(game.backend().prefs().has(vx::game::prefkey::firstPointScored));
    game.run("touch match");
    EXPECT_FALSE(hint().showing());
    EXPECT_EQ(hint().target(), nullptr);
    EXPECT_EQ(game.backend().prefs().getInt(vx::game::prefkey::firstPointScored), 1);
}

class RuleHintOnAStore : public RuleHintTest {
protected:
    static vx::HeadlessOptions onFile() {
        vx::HeadlessOptions options;
        options.prefsFile = freshStoreFile();
        return options;
    }
    RuleHintOnAStore() : RuleHintTest(onFile()) {}
    void relaunchAndStart() {
        game.run("app relaunch");
        startRun();
    }
};

TEST_F(RuleHintOnAStore, ARelaunchKeepsTheLessonUntilAPointAndThenNeverShowsItAgain) {
    startRun();
    relaunchAndStart();
    EXPECT_TRUE(hint().showing()) << "no point was scored before the relaunch";
    game.run("touch match");
    relaunchAndStart();
    EXPECT_FALSE(hint().showing());
    game.wait(3);  // waves come and go
    EXPECT_FALSE(hint().showing());
    EXPECT_EQ(hint().target(), nullptr);
}

// The lane halves under the hint still take the finger, and at every window shape neither the
// line nor a ring lies over the pause button while the first waves roll in.
TEST_F(RuleHintTest, ItTakesNoPressAndLeavesThePauseButtonClear) {
    startRun();
    const vx::Rect card = hint().line.get()->get<vx::RectTransform>()->rect();
    const glm::vec2 onCard(card.x + card.width * 0.25f, card.centre().y);
    world().input().pointer({vx::PointerEvent::Kind::Press, onCard});
    world().input().pointer({vx::PointerEvent::Kind::Release, onCard});
    game.wait(0.4);
    EXPECT_EQ(ball().transform().position().x, -3.0f) << "the left half moved the ball";
    ballBesideTheTrack();  // the waves roll by and the hint stays

    auto overlaps = [](const vx::Rect& a, const vx::Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    const vx::GameObject* pause = world().findNamed("PauseButton");
    ASSERT_NE(pause, nullptr);
    for (glm::ivec2 size : {glm::ivec2(540, 960), glm::ivec2(1280, 720), glm::ivec2(400, 900), glm::ivec2(1080, 2400)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        auto& screen = world().service<vx::Screen>();
        screen.width = size.x;
        screen.height = size.y;
        screen.safeArea = {0, 0, size.x, size.y};
        for (int frame = 0; frame < 120; ++frame) {
            game.frames(1);
            world().service<vx::UiSystem>().layout();
            const vx::Rect button = pause->get<vx::RectTransform>()->rect();
            for (const vx::RectTransform* part : {hint().line.get()->get<vx::RectTransform>(), hint().ballMark.get(),
                                                  hint().targetMark.get()}) {
                if (part->gameObject().activeInHierarchy()) {
                    EXPECT_FALSE(overlaps(part->rect(), button)) << part->gameObject().name;
                }
            }
        }
        EXPECT_TRUE(hint().showing());
    }
}

}  // namespace
