// The interface as data: canvases, rectangles laid out by anchors, images, labels, buttons,
// grid layout, group opacity, the scale tween, the shine effect and pointer hit-testing.
// Layout runs in Phase::Input (before hit-testing) and Phase::Late (before drawing); tweens and
// shines run on unscaled time so menus move while the game is paused. Units: see RectTransform.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/input.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/render/texture.h"

namespace vx {

// A rectangle in screen pixels, origin bottom-left.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    // Half-open, so a rectangle scaled to nothing contains no point.
    bool contains(glm::vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    glm::vec2 centre() const { return {x + width / 2, y + height / 2}; }
    bool operator==(const Rect&) const = default;
};

// The root of a tree of interface objects. Layouts are authored for a 1080 x 1920 screen; the
// canvas scales them by the smaller of the width and height ratios, so the whole reference
// rectangle fits any screen: 540 x 960 gives 0.5, and a landscape window scales by its height
// and widens the canvas, whose stretched and edge-anchored elements follow the window.
// Layout puts a root canvas's transform at the screen centre with the scale as its local scale,
// so local units below it are reference units and a scaled element's rect and hit area shrink.
// A canvas under another canvas is laid out as an ordinary element; its sortingOrder still
// decides when its subtree is drawn. A canvas without a RectTransform gets one filling its parent.
class Canvas final : public Component {
    VX_COMPONENT(Canvas)
public:
    int sortingOrder = 0;
    glm::vec2 referenceResolution{1080.0f, 1920.0f};

    float scaleFactor() const;  // screen pixels per reference unit

protected:
    void awake() override;
};

// A rectangle placed against its parent's rectangle (a root canvas's parent is the screen).
// Sizes and offsets are in reference units; the canvas scale turns them into pixels.
//   anchorMin/anchorMax  fractions of the parent rectangle the corners follow
//   sizeDelta            size beyond the anchored span (the size itself when the anchors meet)
//   anchoredPosition     the pivot's offset from the anchors' point (the anchors lerped by pivot)
//   pivot                the fraction of the rectangle that sits at the transform's position
// After layout the transform's world position is the pivot in screen pixels. Position rule:
// layout writes the transform's local position from anchoredPosition, except that a transform
// moved by someone else since the last layout (an element starts at local (0, 0)) keeps its
// place: its anchoredPosition is re-derived from it first. So either moving the transform or
// setting anchoredPosition moves the element (the moved transform wins when both changed);
// a grid layout overrides both for its children.
class RectTransform final : public Component {
    VX_COMPONENT(RectTransform)
public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f};
    glm::vec2 pivot{0.5f};

    // The rectangle in screen pixels, through the transform's scale; current after layout.
    Rect rect() const;
    // The size in the parent's local units (reference units under an unscaled parent).
    glm::vec2 localSize() const;

private:
    friend struct LayoutPass;
    glm::vec2 laidOutAt_{0.0f};  // the local position the last layout wrote
};

// Moves an element so its pivot sits at a screen point; anchoredPosition follows at once.
void setScreenPosition(RectTransform& rt, glm::vec2 pixels);
glm::vec2 centreOf(const RectTransform& rt);

class Image final : public Component {
    VX_COMPONENT(Image)
public:
    std::shared_ptr<const Sprite> sprite;
    glm::vec4 color{1.0f};
    bool raycastTarget = true;
};

// Text widths for layout (a price label shifted by its width); the desktop backend provides one
// from its font. This default approximates DejaVu Sans with fixed advances per character.
class TextMetrics : public Service {
public:
    virtual float width(std::string_view utf8, float fontSize, bool bold) const;
};

class Text final : public Component {
    VX_COMPONENT(Text)
public:
    enum class Align { Left, Center, Right };
    std::string text;
    float fontSize = 48;
    glm::vec4 color{1.0f};
    Align align = Align::Center;
    bool bold = false;
    bool raycastTarget = true;
    bool wrap = false;  // breaks lines at blanks to fit the rectangle's width

    // The width of the text on one line (the widest line), in reference units.
    float preferredWidth() const;
};

// Listeners called in the order they were added; a listener may add or remove listeners.
class UiEvent {
public:
    void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void removeAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }
    void invoke();

private:
    std::vector<std::function<void()>> listeners_;
};

// Clicked by a press and a release both over it; a graphic on the object or on a child takes
// the pointer for it. A button that is not interactable still takes the pointer but never clicks.
// A key that is the button's shortcut clicks it as a tap at its centre would: only while the
// button is the one a tap there reaches (visible, enabled, not covered) and interactable.
// A focusable button takes the keyboard's and gamepad's focus (UiSystem); areas that are not
// menu items, such as the halves of the play field, are not focusable. A dimmed button (one the
// player cannot afford) is only a look: it is drawn at kDimmedAlpha and the focus starts on
// another button when the screen has one, but it still clicks.
class Button final : public Component {
    VX_COMPONENT(Button)
public:
    static constexpr float kDimmedAlpha = 0.4f;
    bool interactable = true;
    bool focusable = true;
    bool dimmed = false;
    // A side action beside the screen's main one (WATCH beside the best score): the focus starts
    // on another button when the screen has one, though keys reach it as any other.
    bool sideAction = false;
    // Clicked as the press lands (a lane half: a move must not wait for the finger to lift).
    bool clicksOnPress = false;
    std::optional<Key> shortcut;
    UiEvent onClick;
};

// Places its children in reading order (left to right, then down) in fixed-size cells from the
// top-left corner; inactive children take no cell.
class GridLayoutGroup final : public Component {
    VX_COMPONENT(GridLayoutGroup)
public:
    glm::vec2 cellSize{100.0f};
    glm::vec2 spacing{0.0f};
    int columns = 3;
    glm::vec2 padding{0.0f};  // from the left and from the top
};

// Stacks its active children from its top down, in child order, each at its own height
// (sizeDelta.y) with `spacing` between them, and sets its own height to fit them: its anchors
// must meet vertically. A child that stacks its own children is measured by them.
class VerticalLayoutGroup final : public Component {
    VX_COMPONENT(VerticalLayoutGroup)
public:
    float spacing = 0;
    float paddingTop = 0;
    float paddingBottom = 0;
};

// Scrolls its child `content` (a rectangle anchored at the top) up and down inside its own
// rectangle: by a drag that starts over it, once the press has moved kDragThreshold pixels
// (from then on the press clicks nothing), or by the wheel over it. Layout keeps `offset` so
// that neither end of the content leaves a gap.
class ScrollRect final : public Component {
    VX_COMPONENT(ScrollRect)
public:
    static constexpr float kDragThreshold = 12;  // screen pixels
    Handle<RectTransform> content;
    float wheelStep = 120;  // reference units per notch
    float offset = 0;       // how far the content is scrolled up, in reference units
};

// Opacity and pointer blocking for a subtree; alphas multiply down the hierarchy, and a dimmed
// button's subtree takes Button::kDimmedAlpha as well.
class CanvasGroup final : public Component {
    VX_COMPONENT(CanvasGroup)
public:
    float alpha = 1;
    bool blocksRaycasts = true;
};

float effectiveAlpha(const GameObject& object);

// A highlight sweeping across an image. position runs 0..1 over 1/speed seconds of unscaled
// time, rests at 1 for loopDelay seconds, then starts again; the drawer places the band's centre
// at lerp(-width, 1 + width, position) across the image, so both ends are off the picture.
class ShineEffect final : public Component {
    VX_COMPONENT(ShineEffect)
public:
    float speed = 1;      // sweeps per second
    float width = 0.25f;  // of the band, as a fraction of the image width
    glm::vec4 color{1.0f, 1.0f, 1.0f, 0.5f};
    float loopDelay = 0;  // seconds between sweeps
    bool playing = false;
    float position = 0;

    // From the beginning, or that many seconds into its cycle (a row that comes into sight
    // joins the rhythm of the rows before it).
    void play(double from = 0);

protected:
    void update() override;

private:
    void advance(double seconds);
    double elapsed_ = 0;
};

// Adds `add` to the object's local scale over `seconds` of unscaled time, ending exactly on
// the target; the tween ends quietly if the object is destroyed first.
void tweenScale(GameObject& object, glm::vec3 add, float seconds);

// Layout, keys and pointer for every canvas of the world; created by the first canvas.
//
// Focus. One button has the focus: a focusable, interactable button that a tap at its centre
// reaches, so only the buttons of the screen on top take part. Keys are handled before the
// pointer each frame, in the order they came:
//   a key that is a reachable button's shortcut   clicks that button (the run's arrows steer)
//   Up, Down, Left, Right                          the nearest button that way (its centre ahead
//                                                  by more than the sideways gap), measured between
//                                                  the rectangles' edges with a sideways gap counted
//                                                  double; among equals the first in reading order
//   Next, Previous                                 the next or previous in reading order, wrapping
//   Enter                                          clicks the focused button
// Space is a shortcut and nothing else (the run's pause key): with no button taking it, a player
// who pauses just as the run ends must not press whatever the next screen has focused.
// A button in a scroll view's content is reachable while the view is, even scrolled out of
// sight, and a key that moves the focus onto it scrolls the view so that its ring shows.
// Reading order is top to bottom by centre, then left to right. When the focused button stops
// being reachable (its screen closed or was covered) the focus moves to the first in reading
// order that is not dimmed nor a side action (the first of all when every one is); when it hid itself on a screen
// that stays (a row done with), to the button nearest to where it was, so the ring stays in
// that part of the screen. Any key of the keyboard or a pad shows the focus ring (a key made by a
// touch, such as a swipe or a phone's back gesture, does not); any pointer event hides it, and a
// press on a focusable button gives that button the focus, so keys carry on from where the pointer was.
class UiSystem final : public Service {
public:
    explicit UiSystem(World& world);

    void layout();
    // Every object under a canvas that is active, back to front: canvases by sortingOrder (then
    // the order they woke in), inside one canvas parents before children, earlier siblings first.
    std::vector<GameObject*> drawOrder();
    // The button that a press at this point reaches, if any: the topmost raycast target there,
    // then the nearest enabled Button on it or its ancestors.
    Button* buttonAt(glm::vec2 pixels);
    // The topmost raycast-target object at this point.
    GameObject* hitAt(glm::vec2 pixels);
    // The topmost active, enabled button that matches and that a press at its centre reaches.
    Button* topmostButton(const std::function<bool(const Button&)>& matches);
    // Whether a scale tween is under way: the interface moves on unscaled time.
    bool animating() const { return !tweens_.empty(); }
    // The focused button (see above), nullptr when the screen has none; the ring is drawn
    // around it while focusRingShown().
    Button* focused();
    bool focusRingShown() const { return ringShown_; }
    // The button given the focus last, without the check that it may still have it: cheap
    // enough for a list that asks each frame which of its rows to keep.
    const Button* focusHolder() const { return focused_.get(); }

private:
    friend class Canvas;
    friend struct LayoutPass;
    // The components layout needs from one object, looked up once. An object only ever gains
    // components and loses them all with itself, so its slot and component count tell when to look again.
    struct Element {
        SlotRef object;
        std::size_t componentCount = 0;
        RectTransform* rect = nullptr;
        GridLayoutGroup* grid = nullptr;
        VerticalLayoutGroup* stack = nullptr;
        ScrollRect* scroll = nullptr;
    };
    struct Tween {
        Handle<GameObject> object;
        glm::vec3 from, add;
        double start, seconds;
    };
    friend void tweenScale(GameObject&, glm::vec3, float);
    std::vector<Canvas*> rootCanvases();
    // A copy of the object's entry: looking another object up may grow the table and move it.
    Element elementOf(const GameObject& object);
    void handleKeys();
    // Whether keys may reach the button: a tap at its centre does, or it stands in a scroll
    // view that a tap reaches (views: each one's answer, once found).
    struct HitTable;
    bool reachable(Button& button, const HitTable& hits, std::map<const ScrollRect*, bool>& views);
    // Reachable, focusable, interactable buttons in reading order.
    std::vector<Button*> focusableButtons();
    // Scrolls the button's scroll view, if it has one, so that its focus ring is in sight.
    void scrollIntoView(Button& button);
    // Where the focus goes when `lost` (the focused button, or none) is no longer among `buttons`.
    Button* focusAfter(const Button* lost, const std::vector<Button*>& buttons);
    void moveFocus(Key key);
    void handlePointer();
    void press(const PointerEvent& event);
    void release(const PointerEvent& event);
    void dragScroll(const PointerEvent& event);
    ScrollRect* scrollAt(glm::vec2 pixels);
    void runTweens();
    // The input phase's work: layout, then keys, then the pointer.
    void takeInput();

    World& world_;
    std::vector<Handle<Canvas>> canvases_;  // in the order they woke
    std::map<int, Handle<Button>> pressed_;  // by finger: each touch clicks on its own
    bool pressing_ = false;
    Handle<Button> focused_;
    bool ringShown_ = false;
    Handle<ScrollRect> scrolling_;  // under the press, until it ends
    int scrollingFinger_ = 0;
    glm::vec2 pressedAt_{0.0f}, lastAt_{0.0f};
    bool dragging_ = false;
    std::vector<Tween> tweens_;
    std::vector<Element> elements_;  // by the object's slot index
    SystemHandle input_, tweening_, layout_;
};

// Where a label's letters stand on the screen: its line's width (at most the rectangle's) placed
// by its alignment, a type size high per line about the rectangle's middle, as the renderer draws
// it (a label that wraps: its whole rectangle).
Rect lettersOf(const Text& text);

// What an object takes up on the screen: the pictures of it and its active descendants, and the
// letters of their labels, together (a button's face with the captions and badges that stand out
// of it); none when nothing of it is drawn.
std::optional<Rect> visibleExtent(GameObject& object);

// The focus ring around a button: a frame `width` pixels thick, `width` pixels off the button's
// visible extent, so it goes round a caption under the button instead of through it. Its width
// follows the button's own size.
struct FocusRing {
    Rect outer;
    float width = 0;
};
FocusRing focusRingAround(Button& button);

// The topmost active button with that object name whose centre a press would reach; nullptr if none.
Button* topmostButtonNamed(World& world, std::string_view objectName);

// Presses that button as a finger would, through hit-testing, so whatever covers it takes the press.
void tapButtonNamed(World& world, std::string_view objectName);

}  // namespace vx
