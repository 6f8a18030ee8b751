#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/ui/ui.h"

namespace vx {
namespace {

class UiTest : public ::testing::Test {
public:
    World world;
    Screen& screen = world.service<Screen>();
    GameObject& canvas = world.create("Canvas");

    UiTest() { canvas.add<Canvas>(); }

    RectTransform& element(const std::string& name, GameObject& parent, glm::vec2 size = glm::vec2(100.0f)) {
        GameObject& object = world.create(name, &parent.transform());
        auto& rt = object.add<RectTransform>();
        rt.sizeDelta = size;
        return rt;
    }

    // A button with an image, counting its clicks into `clicks`.
    GameObject& button(const std::string& name, GameObject& parent, std::vector<std::string>& clicks) {
        GameObject& object = element(name, parent).gameObject();
        object.add<Image>();
        object.add<Button>().onClick.addListener([&clicks, name] { clicks.push_back(name); });
        return object;
    }

    // A "left" and a "right" button side by side, 400 apart, clicking into clicks.
    std::pair<RectTransform&, RectTransform&> leftAndRight(GameObject& parent, std::vector<std::string>& clicks) {
        RectTransform& left = *button("left", parent, clicks).get<RectTransform>();
        left.anchoredPosition = {-200, 0};
        RectTransform& right = *button("right", parent, clicks).get<RectTransform>();
        right.anchoredPosition = {200, 0};
        return {left, right};
    }

    void frame(double seconds = 1.0 / 60) {
        world.step(seconds);
        world.input().clear();
    }

    void press(glm::vec2 at) { world.input().pointer({PointerEvent::Kind::Press, at}); }
    void release(glm::vec2 at) { world.input().pointer({PointerEvent::Kind::Release, at}); }
    void tap(glm::vec2 at) {
        press(at);
        release(at);
        frame();
    }
};

void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

TEST_F(UiTest, AnchorsPivotAndSizeResolveToPixelRects) {
    struct Case {
        const char* what;
        glm::vec2 anchorMin, anchorMax, pivot, position, size;
        Rect expected;
    };
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {490, 910, 100, 100}},
        {"offset from centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, -20}, {100, 100}, {520, 890, 100, 100}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {200, 50}, {10, 20, 200, 50}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 100}, {970, 1810, 100, 100}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {20, 20, 1040, 1880}},
        {"safe-area anchors", {0.1f, 0.05f}, {0.9f, 0.95f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {108, 96, 864, 1728}},
        {"top bar, pivot at its top", {0, 1}, {1, 1}, {0.5f, 1}, {0, -50}, {0, 200}, {0, 1670, 1080, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RectTransform& rt = element(c.what, canvas, c.size);
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.anchoredPosition = c.position;
        frame();
        expectRect(rt.rect(), c.expected);
        glm::vec2 pivotPoint(rt.transform().position());
        EXPECT_NEAR(pivotPoint.x, c.expected.x + c.pivot.x * c.expected.width, 1e-3f);
        EXPECT_NEAR(pivotPoint.y, c.expected.y + c.pivot.y * c.expected.height, 1e-3f);
    }
}

TEST_F(UiTest, ChildResolvesAgainstItsParentsRect) {
    RectTransform& panel = element("panel", canvas, {400, 400});
    panel.anchorMin = panel.anchorMax = panel.pivot = {0, 0};
    panel.anchoredPosition = {100, 100};
    RectTransform& corner = element("corner", panel.gameObject(), {50, 50});
    corner.anchorMin = corner.anchorMax = corner.pivot = {1, 1};
    RectTransform& fill = element("fill", panel.gameObject(), {-20, -20});
    fill.anchorMin = {0, 0};
    fill.anchorMax = {1, 0.5f};
    frame();
    expectRect(corner.rect(), {450, 450, 50, 50});
    expectRect(fill.rect(), {110, 110, 380, 180});
}

TEST_F(UiTest, CanvasScalesReferenceLayoutToTheScreen) {
    struct Case {
        int width, height;
        float scale;
        Rect centred100;
    };
    const Case cases[] = {
        {1080, 1920, 1.0f, {490, 910, 100, 100}},
        {540, 960, 0.5f, {245, 455, 50, 50}},
        {1080, 1080, 0.5625f, {511.875f, 511.875f, 56.25f, 56.25f}},  // the smaller, height ratio: all of it fits
        {1280, 720, 0.375f, {621.25f, 341.25f, 37.5f, 37.5f}},        // landscape: the height
        {400, 900, 400 / 1080.0f, {200 - 50 * 400 / 1080.0f, 450 - 50 * 400 / 1080.0f, 100 * 400 / 1080.0f,
                                   100 * 400 / 1080.0f}},  // taller than 9:16: the width
    };
    RectTransform& box = element("box", canvas);
    RectTransform& full = element("full", canvas, {0, 0});
    full.anchorMin = {0, 0};
    full.anchorMax = {1, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        screen.width = c.width;
        screen.height = c.height;
        frame();
        EXPECT_FLOAT_EQ(canvas.get<Canvas>()->scaleFactor(), c.scale);
        expectRect(box.rect(), c.centred100);
        expectRect(full.rect(), {0, 0, float(c.width), float(c.height)});
        expectRect(canvas.get<RectTransform>()->rect(), {0, 0, float(c.width), float(c.height)});
    }
}

TEST_F(UiTest, MovingTheTransformMovesTheElement) {
    RectTransform& icon = element("icon", canvas, {40, 40});
    frame();
    icon.transform().setPosition({300, 400, 0});
    frame();
    expectRect(icon.rect(), {280, 380, 40, 40});
    EXPECT_NEAR(icon.anchoredPosition.x, 300 - 540, 1e-3f);
    EXPECT_NEAR(icon.anchoredPosition.y, 400 - 960, 1e-3f);

    icon.anchoredPosition = {0, 0};  // and the anchored position still drives it afterwards
    frame();
    expectRect(icon.rect(), {520, 940, 40, 40});

    setScreenPosition(icon, {100, 200});  // takes effect without waiting for a layout
    expectRect(icon.rect(), {80, 180, 40, 40});
    frame();
    expectRect(icon.rect(), {80, 180, 40, 40});
}

TEST_F(UiTest, ObjectPlacedInWorldThenPutUnderTheCanvasKeepsItsPlace) {
    screen.width = 540;
    screen.height = 960;
    frame();
    GameObject& icon = world.create("icon");
    icon.add<RectTransform>();
    icon.transform().setPosition({100, 700, 0});
    icon.transform().setParent(&canvas.transform());
    frame();
    EXPECT_NEAR(centreOf(*icon.get<RectTransform>()).x, 100, 1e-3f);
    EXPECT_NEAR(centreOf(*icon.get<RectTransform>()).y, 700, 1e-3f);
}

TEST_F(UiTest, TopmostRaycastTargetTakesThePointer) {
    struct Case {
        const char* what;
        std::function<void(UiTest&, GameObject& under, GameObject& over)> change;
        const char* clicked;
    };
    const Case cases[] = {
        {"the later sibling is on top", [](UiTest&, GameObject&, GameObject&) {}, "over"},
        {"an inactive object is not hit", [](UiTest&, GameObject&, GameObject& over) { over.setActive(false); },
         "under"},
        {"a non-target image lets the pointer through",
         [](UiTest&, GameObject&, GameObject& over) { over.get<Image>()->raycastTarget = false; }, "under"},
        {"a group that does not block rays lets it through",
         [](UiTest&, GameObject&, GameObject& over) { over.add<CanvasGroup>().blocksRaycasts = false; }, "under"},
        {"an image inside such a group lets it through too",
         [](UiTest& t, GameObject&, GameObject& over) {
             RectTransform& glass = t.element("glass", over.transform().parent()->gameObject());
             glass.gameObject().add<CanvasGroup>().blocksRaycasts = false;
             t.element("pane", glass.gameObject()).gameObject().add<Image>();
         },
         "over"},
        {"moving to the last sibling puts it on top",
         [](UiTest&, GameObject& under, GameObject&) { under.transform().setAsLastSibling(); }, "under"},
        {"a higher canvas sorting order is on top",
         [](UiTest& t, GameObject& under, GameObject&) {
             GameObject& top = t.world.create("top canvas");
             top.add<Canvas>().sortingOrder = 1;
             under.transform().setParent(&top.transform(), false);
         },
         "under"},
        {"a nested canvas draws its subtree at its own sorting order",
         [](UiTest& t, GameObject& under, GameObject&) {
             GameObject& nested = t.world.create("nested", under.transform().parent());
             nested.transform().setSiblingIndex(0);
             nested.add<Canvas>().sortingOrder = 1;
             under.transform().setParent(&nested.transform(), false);
         },
         "under"},
        {"a non-interactable cover still swallows the click",
         [](UiTest&, GameObject&, GameObject& over) { over.get<Button>()->interactable = false; }, nullptr},
        {"a plain image covering the button takes the pointer",
         [](UiTest& t, GameObject&, GameObject& over) {
             t.element("cover", over.transform().parent()->gameObject()).gameObject().add<Image>();
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> clicks;
        GameObject& layer = world.create("layer", &canvas.transform());
        layer.add<RectTransform>();
        GameObject& under = button("under", layer, clicks);
        GameObject& over = button("over", layer, clicks);
        c.change(*this, under, over);
        tap({540, 960});
        EXPECT_EQ(clicks, c.clicked ? std::vector<std::string>{c.clicked} : std::vector<std::string>{});
        world.destroy(layer);
        if (auto* top = world.findNamed("top canvas")) world.destroy(*top);
        frame();
    }
}

TEST_F(UiTest, ChildDrawsOverItsParentAndLabelsClickTheirButton) {
    std::vector<std::string> clicks;
    GameObject& parent = button("parent", canvas, clicks);
    GameObject& child = button("child", parent, clicks);
    tap({540, 960});
    EXPECT_EQ(clicks, std::vector<std::string>{"child"});

    child.get<Button>()->setEnabled(false);  // the press now reaches the nearest enabled button above
    tap({540, 960});
    EXPECT_EQ(clicks, (std::vector<std::string>{"child", "parent"}));

    auto& label = element("label", parent).gameObject().add<Text>();
    label.text = "Play";
    tap({540, 960});
    EXPECT_EQ(clicks.back(), "parent");
    EXPECT_EQ(clicks.size(), 3u);
}

TEST_F(UiTest, ClickNeedsPressAndReleaseOverTheSameButton) {
    std::vector<std::string> clicks;
    auto [left, right] = leftAndRight(canvas, clicks);
    frame();
    glm::vec2 onLeft = centreOf(left), onRight = centreOf(right), nowhere{10, 10};

    press(onLeft);
    release(onRight);
    frame();
    press(onLeft);
    release(nowhere);
    frame();
    release(onLeft);  // no press went before it
    frame();
    EXPECT_TRUE(clicks.empty());

    press(onLeft);
    frame();
    frame();
    release(onLeft);  // a press held over several frames
    frame();
    EXPECT_EQ(clicks, std::vector<std::string>{"left"});

    press(onRight);
    frame();
    right.gameObject().setActive(false);
    frame();
    right.gameObject().setActive(true);
    release(onRight);  // the button went away while held
    frame();
    EXPECT_EQ(clicks, std::vector<std::string>{"left"});
}

// Two thumbs overlap: right down, left down, right up, left up. Each finger is its own pointer, so
// neither press replaces the other; buttons that click on press act as the finger lands.
TEST_F(UiTest, OverlappingFingersEachClickTheirOwnButton) {
    for (bool onPress : {true, false}) {
        SCOPED_TRACE(onPress ? "clicks on press" : "clicks on release");
        std::vector<std::string> clicks;
        GameObject& holder = world.create("holder", &canvas.transform());
        holder.add<RectTransform>();
        auto [left, right] = leftAndRight(holder, clicks);
        left.gameObject().get<Button>()->clicksOnPress = right.gameObject().get<Button>()->clicksOnPress = onPress;
        frame();
        auto finger = [&](PointerEvent::Kind kind, RectTransform& on, int id) {
            world.input().pointer({kind, centreOf(on), 0, id});
            frame();
        };

        finger(PointerEvent::Kind::Press, right, 1);
        EXPECT_EQ(clicks, onPress ? std::vector<std::string>{"right"} : std::vector<std::string>{});
        finger(PointerEvent::Kind::Press, left, 2);
        if (onPress) { EXPECT_EQ(clicks, (std::vector<std::string>{"right", "left"})); }
        finger(PointerEvent::Kind::Release, right, 1);
        finger(PointerEvent::Kind::Release, left, 2);
        EXPECT_EQ(clicks, (std::vector<std::string>{"right", "left"}));  // neither lift clicks twice
        holder.setActive(false);
    }
}

// Quick fingers crowd a frame with taps. Every press reaches its button, whichever finger made it and
// however many came before it in the frame: what a press does is the game's to decide, not lost here.
TEST_F(UiTest, EveryTapOfAFrameClicksOnPress) {
    std::vector<std::string> clicks;
    auto [left, right] = leftAndRight(canvas, clicks);
    left.gameObject().get<Button>()->clicksOnPress = right.gameObject().get<Button>()->clicksOnPress = true;
    frame();
    struct Tap {
        RectTransform* on;
        int finger;
    };
    struct Case {
        const char* what;
        std::vector<Tap> taps;  // each a press and its release, all in one frame
        std::vector<std::string> clicks;
    };
    const Case cases[] = {
        {"two taps of one finger", {{&right, 1}, {&right, 1}}, {"right", "right"}},
        {"two fingers, one after the other", {{&right, 1}, {&right, 2}}, {"right", "right"}},
        {"both halves", {{&right, 1}, {&left, 2}}, {"right", "left"}},
        {"the mouse and a finger", {{&left, 0}, {&right, 1}}, {"left", "right"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks.clear();
        for (const Tap& tap : c.taps) {
            world.input().pointer({PointerEvent::Kind::Press, centreOf(*tap.on), 0, tap.finger});
            world.input().pointer({PointerEvent::Kind::Release, centreOf(*tap.on), 0, tap.finger});
        }
        frame();
        EXPECT_EQ(clicks, c.clicks);
        frame();
        EXPECT_EQ(clicks, c.clicks);  // nothing left over for the next frame
    }
}

TEST_F(UiTest, ClickListenersAddAndRemoveAll) {
    GameObject& object = element("button", canvas).gameObject();
    object.add<Image>();
    Button& b = object.add<Button>();
    std::vector<int> calls;
    b.onClick.addListener([&] { calls.push_back(1); });
    b.onClick.addListener([&] {
        calls.push_back(2);
        b.onClick.removeAllListeners();
        b.onClick.addListener([&] { calls.push_back(3); });
    });
    tap({540, 960});
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));  // a listener added during a click waits for the next
    tap({540, 960});
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    b.onClick.removeAllListeners();
    tap({540, 960});
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(UiTest, TopmostButtonNamedFindsTheVisibleOne) {
    std::vector<std::string> clicks;
    GameObject& hidden = button("Play", canvas, clicks);
    hidden.get<RectTransform>()->anchoredPosition = {0, 300};
    button("Play", canvas, clicks);  // stays under the cover below
    GameObject& visible = button("Play", canvas, clicks);
    visible.get<RectTransform>()->anchoredPosition = {0, -300};
    element("cover", canvas).gameObject().add<Image>();
    hidden.setActive(false);

    EXPECT_EQ(topmostButtonNamed(world, "Play"), visible.get<Button>());
    visible.setActive(false);
    EXPECT_EQ(topmostButtonNamed(world, "Play"), nullptr);
    hidden.setActive(true);
    EXPECT_EQ(topmostButtonNamed(world, "Play"), hidden.get<Button>());
    EXPECT_EQ(topmostButtonNamed(world, "Shop"), nullptr);

    tap(centreOf(*topmostButtonNamed(world, "Play")->gameObject().get<RectTransform>()));
    EXPECT_EQ(clicks, std::vector<std::string>{"Play"});
}

// The home screen's shape: a wide button above a level row of three, and a small one off to
// the upper right. Positions are offsets from the screen centre, in pixels.
class FocusTest : public UiTest {
public:
    std::vector<std::string> clicks;

    FocusTest() {
        place("Wide", {0, 300}, {700, 200});
        place("Left", {-300, 0}, {200, 200});
        place("Middle", {0, 0}, {200, 200});
        place("Right", {300, 0}, {200, 200});
        place("Corner", {420, 800}, {120, 120});
        frame();
    }

    GameObject& place(const std::string& name, glm::vec2 at, glm::vec2 size) {
        GameObject& object = button(name, canvas, clicks);
        auto& rt = *object.get<RectTransform>();
        rt.sizeDelta = size;
        rt.anchoredPosition = at;
        return object;
    }

    std::string focusedName() {
        Button* b = world.service<UiSystem>().focused();
        return b ? b->gameObject().name : "";
    }
    std::string afterKeys(std::initializer_list<Key> keys) {
        for (Key k : keys) {
            world.input().pressKey(k);
            frame();
        }
        return focusedName();
    }
};

TEST_F(FocusTest, StartsOnTheFirstInReadingOrderAndTabVisitsTheRestInTurn) {
    EXPECT_EQ(focusedName(), "Corner");
    std::vector<std::string> visited;
    for (int i = 0; i < 5; ++i) visited.push_back(afterKeys({Key::Next}));
    EXPECT_EQ(visited, (std::vector<std::string>{"Wide", "Left", "Middle", "Right", "Corner"}));
    EXPECT_EQ(afterKeys({Key::Previous}), "Right");
}

TEST_F(FocusTest, ArrowsGoToTheNearestButtonThatWay) {
    struct Case {
        const char* from;
        Key key;
        const char* to;
    };
    const Case cases[] = {
        {"Wide", Key::Down, "Left"},     // the whole row is level below: the first in reading order
        {"Left", Key::Right, "Middle"},
        {"Middle", Key::Right, "Right"},
        {"Right", Key::Right, "Right"},  // nothing further: the focus stays
        {"Right", Key::Up, "Wide"},      // straight up beats the corner, which is further aside
        {"Wide", Key::Up, "Corner"},
        {"Corner", Key::Down, "Wide"},
        {"Middle", Key::Left, "Left"},
        {"Left", Key::Down, "Left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " then key " + std::to_string(int(c.key)));
        world.service<UiSystem>().focused();
        while (focusedName() != c.from) afterKeys({Key::Next});
        EXPECT_EQ(afterKeys({c.key}), c.to);
    }
    EXPECT_TRUE(clicks.empty());
}

TEST_F(FocusTest, OnlyReachableInteractableMenuButtonsTakeTheFocus) {
    world.findNamed("Corner")->get<Button>()->interactable = false;
    world.findNamed("Middle")->get<Button>()->focusable = false;
    element("Cover", canvas, {200, 200}).anchoredPosition = {300, 0};  // over Right
    world.findNamed("Cover")->add<Image>();
    frame();
    EXPECT_EQ(focusedName(), "Wide");
    EXPECT_EQ(afterKeys({Key::Next}), "Left");
    EXPECT_EQ(afterKeys({Key::Next}), "Wide");
    EXPECT_EQ(afterKeys({Key::Right}), "Wide");

    // The focused button covered, say by a dialog: the focus moves to what is on top now.
    element("Sheet", canvas, {1080, 1920}).gameObject().add<Image>();
    place("Dialog", {0, -500}, {300, 150});
    frame();
    EXPECT_EQ(focusedName(), "Dialog");
}

TEST_F(FocusTest, ADimmedButtonIsFadedAndTheFocusStartsOnAnotherButStillClicks) {
    world.findNamed("Corner")->get<Button>()->dimmed = true;
    EXPECT_EQ(focusedName(), "Wide");
    EXPECT_FLOAT_EQ(effectiveAlpha(*world.findNamed("Corner")), Button::kDimmedAlpha);
    EXPECT_FLOAT_EQ(effectiveAlpha(*world.findNamed("Wide")), 1.0f);
    EXPECT_EQ(afterKeys({Key::Previous, Key::Enter}), "Corner");
    EXPECT_EQ(clicks, (std::vector<std::string>{"Corner"}));

    // Every button dimmed: the focus starts on the first all the same.
    for (const char* name : {"Wide", "Left", "Middle", "Right"}) world.findNamed(name)->get<Button>()->dimmed = true;
    element("Sheet", canvas, {1080, 1920}).gameObject().add<Image>();
    place("Dialog", {0, -500}, {300, 150}).get<Button>()->dimmed = true;
    frame();
    EXPECT_EQ(focusedName(), "Dialog");
}

TEST_F(FocusTest, AButtonThatHidesItselfPassesTheFocusToItsNearestNeighbour) {
    // Right hides itself, as a row does once used: Middle is nearest, not Corner, the first.
    while (focusedName() != "Right") afterKeys({Key::Next});
    world.findNamed("Right")->setActive(false);
    frame();
    EXPECT_EQ(focusedName(), "Middle");

    // A screen hidden as a whole is a screen left: the focus starts again at the top.
    GameObject& sheet = element("Screen", canvas, {1080, 1920}).gameObject();
    world.findNamed("Middle")->transform().setParent(&sheet.transform());
    frame();
    EXPECT_EQ(focusedName(), "Middle");
    sheet.setActive(false);
    frame();
    EXPECT_EQ(focusedName(), "Corner");
}

TEST_F(FocusTest, EnterClicksTheFocusAndShortcutsComeFirst) {
    afterKeys({Key::Next, Key::Enter});
    EXPECT_EQ(clicks, (std::vector<std::string>{"Wide"}));
    // Space is a shortcut only: with no button taking it, it presses nothing.
    afterKeys({Key::Space});
    EXPECT_EQ(clicks.size(), 1u);
    world.findNamed("Corner")->get<Button>()->shortcut = Key::Space;
    afterKeys({Key::Space});
    EXPECT_EQ(clicks.back(), "Corner");
    EXPECT_EQ(focusedName(), "Wide");

    // A button whose shortcut is Left takes that key; the focus does not move.
    world.findNamed("Right")->get<Button>()->shortcut = Key::Left;
    afterKeys({Key::Down, Key::Right});
    EXPECT_EQ(focusedName(), "Middle");
    EXPECT_EQ(afterKeys({Key::Left}), "Middle");
    EXPECT_EQ(clicks.back(), "Right");
}

TEST_F(FocusTest, PointerHidesTheRingAndItsPressMovesTheFocus) {
    UiSystem& ui = world.service<UiSystem>();
    EXPECT_FALSE(ui.focusRingShown());
    afterKeys({Key::Down});
    EXPECT_TRUE(ui.focusRingShown());
    tap({540 + 300, 960});
    EXPECT_FALSE(ui.focusRingShown());
    EXPECT_EQ(focusedName(), "Right");
    EXPECT_EQ(afterKeys({Key::Left}), "Middle");
    EXPECT_TRUE(ui.focusRingShown());
    world.input().pointer({PointerEvent::Kind::Move, {10, 10}});  // any pointer use hides it
    frame();
    EXPECT_FALSE(ui.focusRingShown());
    // A key a touch made (a swipe, a phone's back gesture) moves the focus but shows no ring.
    world.input().pressKey(Key::Right, vx::Control::Touch);
    frame();
    EXPECT_EQ(focusedName(), "Right");
    EXPECT_FALSE(ui.focusRingShown());
}

TEST_F(UiTest, GridPlacesActiveChildrenInReadingOrder) {
    RectTransform& content = element("content", canvas, {500, 500});
    content.anchorMin = content.anchorMax = content.pivot = {0, 0};  // rect (0, 0, 500, 500)
    auto& grid = content.gameObject().add<GridLayoutGroup>();
    grid.columns = 2;
    grid.cellSize = {100, 50};
    grid.spacing = {10, 5};
    grid.padding = {20, 30};
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 5; ++i) cells.push_back(&element("cell" + std::to_string(i), content.gameObject()));
    cells[1]->gameObject().setActive(false);
    cells[4]->pivot = {0, 0};  // a cell's own pivot does not move it
    frame();
    // Top edge at 500: rows start 30 below it, 55 apart; columns start at 20, 110 apart.
    expectRect(cells[0]->rect(), {20, 420, 100, 50});
    expectRect(cells[2]->rect(), {130, 420, 100, 50});
    expectRect(cells[3]->rect(), {20, 365, 100, 50});
    expectRect(cells[4]->rect(), {130, 365, 100, 50});
}

TEST_F(UiTest, ContentOfAGridCellIsPlacedInsideItsCell) {
    RectTransform& content = element("content", canvas, {500, 500});
    content.anchorMin = content.anchorMax = content.pivot = {0, 0};
    content.gameObject().add<GridLayoutGroup>().cellSize = {200, 100};
    RectTransform& cell = element("cell", content.gameObject());
    RectTransform& badge = element("badge", cell.gameObject(), {20, 20});
    badge.anchorMin = badge.anchorMax = badge.pivot = {1, 1};
    world.service<UiSystem>().layout();  // one pass is enough: a cell is sized before its content is placed
    expectRect(badge.rect(), {180, 480, 20, 20});
}

TEST_F(UiTest, GridAddedToALaidOutElementPlacesItsChildren) {
    RectTransform& content = element("content", canvas, {500, 500});
    content.anchorMin = content.anchorMax = content.pivot = {0, 0};
    RectTransform& cell = element("cell", content.gameObject());
    frame();
    content.gameObject().add<GridLayoutGroup>().cellSize = {200, 100};
    frame();
    expectRect(cell.rect(), {0, 400, 200, 100});
}

TEST_F(UiTest, GroupOpacityMultipliesDownTheHierarchy) {
    GameObject& screenRoot = element("screen", canvas).gameObject();
    screenRoot.add<CanvasGroup>().alpha = 0.5f;
    GameObject& panel = element("panel", screenRoot).gameObject();
    auto& panelGroup = panel.add<CanvasGroup>();
    panelGroup.alpha = 0.4f;
    GameObject& icon = element("icon", panel).gameObject();
    EXPECT_FLOAT_EQ(effectiveAlpha(icon), 0.2f);
    EXPECT_FLOAT_EQ(effectiveAlpha(screenRoot), 0.5f);
    panelGroup.setEnabled(false);
    EXPECT_FLOAT_EQ(effectiveAlpha(icon), 0.5f);
}

TEST_F(UiTest, ScaleTweenRunsOnUnscaledTimeAndEndsOnTarget) {
    GameObject& panel = element("panel", canvas).gameObject();
    panel.transform().localScale = glm::vec3(0.0f);
    world.setTimeScale(0);
    tweenScale(panel, glm::vec3(1.0f), 0.2f);
    frame(0.1);
    EXPECT_NEAR(panel.transform().localScale.x, 0.5f, 1e-4f);
    for (int i = 0; i < 6; ++i) frame(1.0 / 60);  // six frames sum a hair short of 0.1 s; it still ends
    EXPECT_EQ(panel.transform().localScale, glm::vec3(1.0f));
    frame(1.0);
    EXPECT_EQ(panel.transform().localScale, glm::vec3(1.0f));  // finished: it adds no further
    EXPECT_EQ(world.time(), 0.0);
}

TEST_F(UiTest, ScaledElementHitsByItsScaledRect) {
    std::vector<std::string> clicks;
    GameObject& b = button("grow", canvas, clicks);
    b.transform().localScale = glm::vec3(0.0f);
    tap({540, 960});
    EXPECT_TRUE(clicks.empty());
    tweenScale(b, glm::vec3(1.0f), 0.2f);
    frame(0.1);
    expectRect(b.get<RectTransform>()->rect(), {515, 935, 50, 50});
    tap({540, 960});
    EXPECT_EQ(clicks, std::vector<std::string>{"grow"});
}

// The tween goes with its object: the interface stops animating, and an object made after it
// (in the freed slot, as it happens) keeps its own scale.
TEST_F(UiTest, TweenOfADestroyedObjectEndsQuietly) {
    GameObject& panel = element("panel", canvas).gameObject();
    tweenScale(panel, glm::vec3(1.0f), 0.5f);
    frame();
    UiSystem& ui = world.service<UiSystem>();
    EXPECT_TRUE(ui.animating());
    world.destroy(panel);
    frame();
    GameObject& next = element("next", canvas).gameObject();
    next.transform().localScale = glm::vec3(2.0f);
    frame();
    EXPECT_FALSE(ui.animating());
    frame(1.0);
    EXPECT_EQ(next.transform().localScale, glm::vec3(2.0f));
}

TEST_F(UiTest, ShineSweepsOnUnscaledTimeAndLoopsAfterItsDelay) {
    GameObject& image = element("install", canvas).gameObject();
    image.add<Image>();
    auto& shine = image.add<ShineEffect>();
    shine.speed = 2;  // a sweep takes 0.5 s
    shine.loopDelay = 1;
    world.setTimeScale(0);
    frame(0.25);
    EXPECT_FLOAT_EQ(shine.position, 0);  // not playing until asked
    shine.play();
    frame(0.25);
    EXPECT_FLOAT_EQ(shine.position, 0.5f);
    frame(0.5);
    EXPECT_FLOAT_EQ(shine.position, 1);  // resting through the delay
    frame(1.0);
    EXPECT_FLOAT_EQ(shine.position, 0.5f);  // 1.75 s after play: a quarter second into the second sweep
    shine.play();
    EXPECT_FLOAT_EQ(shine.position, 0);
}

TEST(TextMetricsTest, WidthsFollowTheFontAdvances) {
    World world;
    GameObject& object = world.create("label");
    auto& label = object.add<Text>();
    label.fontSize = 50;
    label.text = "40";
    EXPECT_NEAR(label.preferredWidth(), 2 * 0.636f * 50, 1e-3f);
    label.bold = true;
    EXPECT_GT(label.preferredWidth(), 2 * 0.636f * 50);
    label.bold = false;
    label.text = "Play\n1";  // the widest line
    EXPECT_NEAR(label.preferredWidth(), world.service<TextMetrics>().width("Play", 50, false), 1e-3f);
    EXPECT_GT(world.service<TextMetrics>().width("Play", 50, false), world.service<TextMetrics>().width("Pl", 50, false));
    EXPECT_NEAR(world.service<TextMetrics>().width("é", 50, false), world.service<TextMetrics>().width("\xe2\x82\xac", 50, false), 1e-6f);
    EXPECT_EQ(world.service<TextMetrics>().width("", 50, false), 0);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// A 1080 x 1920 screen (scale 1) with a 1000-unit-high scroll view at the top holding a stack
// of five 300-unit rows with 20 units between them: 1580 units of content.
class ScrollTest : public UiTest {
public:
    RectTransform& view = element("View", canvas, glm::vec2(1080, 1000));
    ScrollRect& scroll = view.gameObject().add<ScrollRect>();
    RectTransform& content = element("Content", view.gameObject(), glm::vec2(1080, 0));
    std::vector<std::string> clicks;

    ScrollTest() {
        view.anchorMin = view.anchorMax = view.pivot = glm::vec2(0.5f, 1.0f);
        view.gameObject().add<Image>();
        content.pivot = glm::vec2(0.5f, 1.0f);
        content.gameObject().add<VerticalLayoutGroup>().spacing = 20;
        scroll.content = &content;
        for (int i = 0; i < 5; ++i) element("Row" + std::to_string(i), content.gameObject(), glm::vec2(1000, 300));
        button("Tap", content.transform().child(0)->gameObject(), clicks);
        frame();
    }
    float rowTop(int i) const {
        Rect r = content.transform().child(i)->gameObject().get<RectTransform>()->rect();
        return r.y + r.height;
    }
    void move(glm::vec2 at) { world.input().pointer({PointerEvent::Kind::Move, at}); }
};

TEST_F(ScrollTest, AStackPlacesItsRowsTopDownAndFitsItsHeight) {
    EXPECT_FLOAT_EQ(content.sizeDelta.y, 5 * 300 + 4 * 20);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(rowTop(i), 1920 - i * 320.0f, 1e-3f) << i;
    content.transform().child(1)->gameObject().setActive(false);  // the others close up
    frame();
    EXPECT_FLOAT_EQ(content.sizeDelta.y, 4 * 300 + 3 * 20);
    EXPECT_NEAR(rowTop(2), 1920 - 320.0f, 1e-3f);
}

TEST_F(ScrollTest, ADragScrollsWithinTheContentAndClicksNothing) {
    glm::vec2 onButton = centreOf(*topmostButtonNamed(world, "Tap")->gameObject().get<RectTransform>());
    press(onButton);
    move(onButton + glm::vec2(0, 5));  // under the threshold: still a tap
    frame();
    EXPECT_FLOAT_EQ(scroll.offset, 0);
    move(onButton + glm::vec2(0, 205));
    release(onButton + glm::vec2(0, 205));
    frame();
    EXPECT_TRUE(clicks.empty());
    EXPECT_NEAR(scroll.offset, 205, 1e-3f);
    EXPECT_NEAR(rowTop(0), 1920 + 205, 1e-3f);
    // Dragged far past the end, the last row stops at the view's bottom edge.
    press(glm::vec2(540, 1500));
    move(glm::vec2(540, 1500 + 3000));
    release(glm::vec2(540, 1500 + 3000));
    frame();
    EXPECT_NEAR(scroll.offset, 1580 - 1000, 1e-3f);
}

TEST_F(ScrollTest, TheWheelScrollsByStepsAndStopsAtTheTop) {
    world.input().pointer({PointerEvent::Kind::Wheel, glm::vec2(540, 1500), -2});
    frame();
    EXPECT_NEAR(scroll.offset, 240, 1e-3f);
    world.input().pointer({PointerEvent::Kind::Wheel, glm::vec2(540, 1500), 5});
    frame();
    EXPECT_FLOAT_EQ(scroll.offset, 0);
    world.input().pointer({PointerEvent::Kind::Wheel, glm::vec2(540, 300), -2});  // below the view
    frame();
    EXPECT_FLOAT_EQ(scroll.offset, 0);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Every row a button, and a cover over the view's top edge as a screen's header covers its list.
TEST_F(ScrollTest, KeysWalkToRowsOutOfSightAndScrollThemIn) {
    for (int i = 1; i < 5; ++i) {
        GameObject& row = content.transform().child(i)->gameObject();
        row.add<Image>();
        row.add<Button>();
    }
    RectTransform& cover = element("Cover", canvas, glm::vec2(1080, 400));
    cover.anchorMin = cover.anchorMax = cover.pivot = glm::vec2(0.5f, 1.0f);
    cover.gameObject().add<Image>();
    frame();
    UiSystem& ui = world.service<UiSystem>();
    Rect shown = view.rect();
    auto inSight = [&](const char* name) {
        Rect ring = focusRingAround(*world.findNamed(name)->get<Button>()).outer;
        return ring.y >= shown.y - 1e-3f && ring.y + ring.height <= shown.y + shown.height + 1e-3f;
    };
    ui.focused();
    while (ui.focused()->gameObject().name != "Tap") {
        world.input().pressKey(Key::Next);
        frame();
    }
    for (const char* row : {"Row1", "Row2", "Row3", "Row4"}) {
        world.input().pressKey(Key::Down);
        frame();
        EXPECT_EQ(ui.focused()->gameObject().name, row);
        if (std::string(row) != "Row4") {
            EXPECT_TRUE(inSight(row)) << row << " at offset " << scroll.offset;
        }
    }
    EXPECT_NEAR(scroll.offset, 1580 - 1000, 1e-3f);  // the end: the content's last edge, not the ring's
    // Back up in one frame: each key starts from where the one before scrolled the rows to,
    // and the rows under the cover still take the focus.
    for (int i = 0; i < 3; ++i) world.input().pressKey(Key::Up);
    frame();
    EXPECT_EQ(ui.focused()->gameObject().name, "Row1");
    EXPECT_TRUE(inSight("Row1"));
    EXPECT_NEAR(rowTop(1), 1920 - 30.0f, 1e-3f);  // just under the view's top, by its ring
}

}  // namespace
}  // namespace vx
