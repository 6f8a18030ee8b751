/*
 * Turns keys and pointer events into clicks, focus moves and scrolling, and measures what the
 * focus ring surrounds. Each frame takeInput lays out first, then handles keys, then pointer
 * events. Hit tests go through drawOrder from front to back, and buttonOn climbs from the object
 * hit to the button that owns it. Clicks run their listeners at once and may change the screen, so
 * later steps look again instead of reusing earlier hits. Between events, focused_, pressed_ and
 * the scrolling members hold the state, with handles that are checked before use.
 */
#include <algorithm>
#include <cmath>

#include "engine/ui/ui.h"

namespace vx {

namespace {

// True when an enabled CanvasGroup on the object or above it has blocksRaycasts off. One such
// group is enough: a group further down cannot turn hits back on.
bool raysBlockedAbove(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (auto* group = t->gameObject().get<CanvasGroup>(); group && group->enabled() && !group->blocksRaycasts)
            return true;
    return false;
}

bool isRaycastTarget(const GameObject& object) {
    const auto* image = object.get<Image>();
    const auto* text = object.get<Text>();
    // Something must be drawn to be hit: an object with neither Image nor Text is passed over,
    // even if it has a Button.
    bool graphic = (image && image->enabled() && image->raycastTarget) || (text && text->enabled() && text->raycastTarget);
    return graphic && object.get<RectTransform>() && !raysBlockedAbove(object);
}

struct DrawItem {
    int sortingOrder;
    GameObject* object;
};

// Lists a parent before its children and earlier siblings before later ones, so what comes later
// is drawn on top. The sorting order is that of the nearest canvas, and an inactive object drops
// its whole subtree.
void collect(Transform& t, int sortingOrder, std::vector<DrawItem>& out) {
    GameObject& object = t.gameObject();
    if (!object.activeInHierarchy()) return;
    if (const auto* canvas = object.get<Canvas>()) sortingOrder = canvas->sortingOrder;
    out.push_back({sortingOrder, &object});
    for (int i = 0; i < t.childCount(); ++i) collect(*t.child(i), sortingOrder, out);
}

}  // namespace

UiSystem::UiSystem(World& world)
    : world_(world),
      input_(world.addSystem<&UiSystem::takeInput>(SystemOrder::Interface, *this)),
      tweening_(world.addSystem<&UiSystem::runTweens>(SystemOrder::Tweens, *this)),
      layout_(world.addSystem<&UiSystem::layout>(SystemOrder::Layout, *this)) {}

void UiSystem::takeInput() {
    // Hit tests read transforms, so changes made since the last layout must be in place before
    // input is handled.
    layout();
    handleKeys();
    handlePointer();
}

std::vector<GameObject*> UiSystem::drawOrder() {
    std::vector<DrawItem> items;
    for (Canvas* canvas : rootCanvases())
        if (canvas->enabled()) collect(canvas->transform(), canvas->sortingOrder, items);
    // The sort must be stable: items of equal sortingOrder keep the hierarchy order that collect
    // gave them.
    std::stable_sort(items.begin(), items.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.sortingOrder < b.sortingOrder; });
    std::vector<GameObject*> order;
    order.reserve(items.size());
    for (const DrawItem& item : items) order.push_back(item.object);
    return order;
}

namespace {

GameObject* topmostHit(const std::vector<GameObject*>& order, glm::vec2 pixels) {
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (isRaycastTarget(**it) && (*it)->get<RectTransform>()->rect().contains(pixels)) return *it;
    return nullptr;
}

}  // namespace

// The raycast targets of a draw order with their rectangles, for many hits on one frame's screen.
struct UiSystem::HitTable {
    struct Target {
        GameObject* object;
        Rect rect;
    };
    std::vector<Target> targets;  // back to front

    // Rectangles are measured once here and not refreshed, so a table must not outlive a layout or
    // a change to the screen.
    explicit HitTable(const std::vector<GameObject*>& order) {
        for (GameObject* object : order)
            if (isRaycastTarget(*object)) targets.push_back({object, object->get<RectTransform>()->rect()});
    }
    GameObject* topmost(glm::vec2 pixels) const {
        for (auto it = targets.rbegin(); it != targets.rend(); ++it)
            if (it->rect.contains(pixels)) return it->object;
        return nullptr;
    }
};

namespace {

// A hit on a label or icon counts for the nearest enabled button at or above it. A disabled Button
// is passed over and the climb goes on.
Button* buttonOn(GameObject* hit) {
    while (hit) {
        if (auto* button = hit->get<Button>(); button && button->enabled()) return button;
        Transform* parent = hit->transform().parent();
        hit = parent ? &parent->gameObject() : nullptr;
    }
    return nullptr;
}

}  // namespace

GameObject* UiSystem::hitAt(glm::vec2 pixels) { return topmostHit(drawOrder(), pixels); }

Button* UiSystem::buttonAt(glm::vec2 pixels) { return buttonOn(hitAt(pixels)); }

Button* UiSystem::topmostButton(const std::function<bool(const Button&)>& matches) {
    std::vector<GameObject*> order = drawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        auto* button = (*it)->get<Button>();
        auto* rt = (*it)->get<RectTransform>();
        // A match counts only if a hit at its centre leads back to it, so a button covered there
        // by a panel gives way to the next match further back. The cheap tests come first because
        // buttonAt builds a new draw order.
        if (button && button->enabled() && rt && matches(*button) && buttonAt(centreOf(*rt)) == button) return button;
    }
    return nullptr;
}

// Each key looks at the screen afresh: the click of the one before may have opened another.
void UiSystem::handleKeys() {
    for (Key key : world_.input().keysDown()) {
        // A key made by a touch (a swipe, a phone's back gesture) leaves the ring as the touch did.
        if (world_.input().lastControl() != Control::Touch) ringShown_ = true;
        if (Button* shortcut = topmostButton([key](const Button& b) { return b.shortcut == key; })) {
            // A shortcut button that is not interactable still uses up the key, so the key neither
            // confirms nor moves the focus.
            if (shortcut->interactable) shortcut->onClick.invoke();
        } else if (key == Key::Enter) {
            if (Button* focus = focused()) focus->onClick.invoke();
        } else {
            moveFocus(key);
            if (Button* now = focused_.get()) scrollIntoView(*now);
        }
    }
}

namespace {

// An object counts as within itself, and null is within nothing.
bool isWithin(const GameObject* object, const GameObject& ancestor) {
    for (const Transform* t = object ? &object->transform() : nullptr; t; t = t->parent())
        if (&t->gameObject() == &ancestor) return true;
    return false;
}

// The scroll view whose content holds the object, if any.
ScrollRect* scrollHolding(const GameObject& object) {
    for (const Transform* t = &object.transform(); t && t->parent(); t = t->parent()) {
        auto* scroll = t->parent()->gameObject().get<ScrollRect>();
        // The content must be a direct child of the scroll view's object, since only parent and
        // child are compared. With nested views the innermost one is found.
        if (scroll && scroll->isActiveAndEnabled() && scroll->content.get() == t->gameObject().get<RectTransform>())
            return scroll;
    }
    return nullptr;
}

}  // namespace

// A button in a scroll view is reachable while the view is, wherever it is scrolled to: keys
// walk on to rows scrolled out of sight (or under what covers the view's edge) and bring them in.
// The hits are taken in one draw order, and each view's once.
bool UiSystem::reachable(Button& button, const HitTable& hits, std::map<const ScrollRect*, bool>& views) {
    auto* rt = button.gameObject().get<RectTransform>();
    if (!rt) return false;
    ScrollRect* scroll = scrollHolding(button.gameObject());
    auto* view = scroll ? scroll->gameObject().get<RectTransform>() : nullptr;
    // Outside a scroll view the button's own centre must be hit, so a covered button cannot take
    // the focus.
    if (!view) return buttonOn(hits.topmost(centreOf(*rt))) == &button;
    // Only the first button of a view adds the entry and runs the hit test; the others reuse its
    // answer.
    auto [known, added] = views.try_emplace(scroll, false);
    if (added) known->second = isWithin(hits.topmost(centreOf(*view)), scroll->gameObject());
    return known->second;
}

void UiSystem::scrollIntoView(Button& button) {
    ScrollRect* scroll = scrollHolding(button.gameObject());
    auto* view = scroll ? scroll->gameObject().get<RectTransform>() : nullptr;
    if (!view) return;
    Rect shown = view->rect();
    Rect ring = focusRingAround(button).outer;
    // Rectangles are in pixels but the offset is in the view's local units. The lower bound avoids
    // dividing by a zero scale.
    float pixelsPerUnit = std::max(scroll->transform().lossyScale().y, 1e-6f);
    float above = ring.y + ring.height - (shown.y + shown.height);
    float below = shown.y - ring.y;
    // With the view's top at 400 and the ring's at 430, above is 30, and at scale 2 the offset
    // drops by 15, moving the content down. A ring taller than the view cannot fit, so its top is
    // lined up even when above is negative.
    if (above > 0 || ring.height > shown.height)
        scroll->offset -= above / pixelsPerUnit;
    else if (below > 0)
        scroll->offset += below / pixelsPerUnit;
    else
        return;
    layout();  // the next key of this frame starts from where the rows now stand
}

// Returns the buttons in reading order, top row first and left to right. Centres (50, 200), (200,
// 300) and (50, 300) come out as (50, 300), (200, 300), (50, 200). Buttons share a row only if
// their centres have the same y.
std::vector<Button*> UiSystem::focusableButtons() {
    struct Placed {
        Button* button;
        glm::vec2 centre;
    };
    std::vector<Placed> placed;
    std::vector<GameObject*> order = drawOrder();
    HitTable hits(order);
    std::map<const ScrollRect*, bool> views;
    for (GameObject* object : order) {
        auto* button = object->get<Button>();
        if (button && button->enabled() && button->focusable && button->interactable && reachable(*button, hits, views))
            placed.push_back({button, centreOf(*object->get<RectTransform>())});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.centre.y != b.centre.y ? a.centre.y > b.centre.y : a.centre.x < b.centre.x;
    });
    std::vector<Button*> buttons;
    buttons.reserve(placed.size());
    for (const Placed& p : placed) buttons.push_back(p.button);
    return buttons;
}

// Keeps the current button while it can still take the focus; otherwise it stores a replacement,
// so asking may change focused_. Returns null when nothing can be focused.
Button* UiSystem::focused() {
    std::vector<Button*> buttons = focusableButtons();
    Button* current = focused_.get();
    if (std::find(buttons.begin(), buttons.end(), current) != buttons.end()) return current;
    focused_ = buttons.empty() ? Handle<Button>() : Handle<Button>(focusAfter(current, buttons));
    return focused_.get();
}

namespace {

// A button switched off by itself while its parent stays up, such as a row that hides once used.
bool hidItself(const Button* lost) {
    // A destroyed button arrives as null and counts as not hidden, because it has no place left to
    // measure from.
    if (!lost || lost->gameObject().activeSelf()) return false;
    const Transform* parent = lost->gameObject().transform().parent();
    return parent && parent->gameObject().activeInHierarchy();
}

}  // namespace

// The list must not be empty. After a button hid itself the nearest one takes over, which keeps
// the focus close to where it was; in other cases the choice starts afresh in reading order.
Button* UiSystem::focusAfter(const Button* lost, const std::vector<Button*>& buttons) {
    if (!hidItself(lost)) {
        // The first pass wants a button that is neither dimmed nor a side action, and the second
        // accepts side actions. If all are dimmed, the first in reading order is taken.
        for (bool sideActions : {false, true}) {
            auto usable = std::find_if(buttons.begin(), buttons.end(),
                                       [&](const Button* b) { return !b->dimmed && (sideActions || !b->sideAction); });
            if (usable != buttons.end()) return *usable;
        }
        return buttons.front();
    }
    glm::vec2 was = lost->gameObject().get<RectTransform>()->rect().centre();
    auto distance = [was](const Button* b) { return glm::length(centreOf(*b->gameObject().get<RectTransform>()) - was); };
    return *std::min_element(buttons.begin(), buttons.end(),
                             [&](const Button* a, const Button* b) { return distance(a) < distance(b); });
}

namespace {

// How far b lies from a in a direction, between their facing edges, with a sideways gap
// counted double; nothing when b is not that way of a: its centre must be ahead, by more than
// the sideways gap between the two, so a button far off to the side is not "up".
std::optional<float> distanceThatWay(const Rect& a, const Rect& b, glm::vec2 way) {
    // From a 100 by 40 button at (0, 0) to an equal one at (130, 50), going right: the centre is
    // 130 ahead, the gaps are 30 along and 10 aside, and the distance is 30 + 2 * 10 = 50. With
    // the second at (300, 50), going up fails, as 200 aside exceeds 50 ahead.
    glm::vec2 delta = (b.centre() - a.centre()) * way;
    float ahead = delta.x + delta.y;
    float gapX = std::max({0.0f, b.x - (a.x + a.width), a.x - (b.x + b.width)});
    float gapY = std::max({0.0f, b.y - (a.y + a.height), a.y - (b.y + b.height)});
    float along = way.x != 0 ? gapX : gapY, aside = way.x != 0 ? gapY : gapX;
    if (ahead <= 0 || aside > ahead) return std::nullopt;
    return along + 2 * aside;
}

glm::vec2 wayOf(Key key) {
    switch (key) {
    case Key::Up: return {0, 1};  // pixels have their origin at the bottom left
    case Key::Down: return {0, -1};
    case Key::Left: return {-1, 0};
    case Key::Right: return {1, 0};
    default: return {0, 0};
    }
}

}  // namespace

void UiSystem::moveFocus(Key key) {
    Button* current = focused();
    if (!current) return;
    // The list is built just as focused() built it, so current is found in it and the index below
    // is valid.
    std::vector<Button*> buttons = focusableButtons();
    auto at = std::find(buttons.begin(), buttons.end(), current) - buttons.begin();
    auto count = static_cast<std::ptrdiff_t>(buttons.size());
    if (key == Key::Next || key == Key::Previous) {
        // Adding count - 1 steps back without a negative remainder: with 5 buttons, Previous from
        // 0 gives 4.
        focused_ = buttons[std::size_t((at + (key == Key::Next ? 1 : count - 1)) % count)];
        return;
    }
    glm::vec2 way = wayOf(key);
    if (way == glm::vec2(0)) return;
    Rect from = current->gameObject().get<RectTransform>()->rect();
    std::optional<float> best;
    // The current button rules itself out, being 0 ahead of itself. If no candidate qualifies, the
    // focus stays where it is.
    for (Button* candidate : buttons) {  // in reading order, so the first of equals wins
        auto distance = distanceThatWay(from, candidate->gameObject().get<RectTransform>()->rect(), way);
        if (distance && (!best || *distance < *best)) {
            best = distance;
            focused_ = candidate;
        }
    }
}

// Climbs from the object hit, so a view is found only where it or something inside it is a raycast
// target.
ScrollRect* UiSystem::scrollAt(glm::vec2 pixels) {
    for (GameObject* hit = hitAt(pixels); hit;) {
        if (auto* scroll = hit->get<ScrollRect>(); scroll && scroll->isActiveAndEnabled()) return scroll;
        Transform* parent = hit->transform().parent();
        hit = parent ? &parent->gameObject() : nullptr;
    }
    return nullptr;
}

void UiSystem::dragScroll(const PointerEvent& event) {
    ScrollRect* scroll = scrolling_.get();
    if (!scroll) return;
    if (!dragging_ && std::abs(event.position.y - pressedAt_.y) < ScrollRect::kDragThreshold) return;
    if (!dragging_) {
        dragging_ = true;
        pressed_.erase(scrollingFinger_);  // a drag is no tap
        // Measuring from the press point applies the distance covered before the threshold too, so
        // the content does not lag behind the finger. Pressed at 100 and now at 130 with scale 2,
        // the offset grows by 15.
        lastAt_ = pressedAt_;
    }
    float pixelsPerUnit = std::max(scroll->transform().lossyScale().y, 1e-6f);
    scroll->offset += (event.position.y - lastAt_.y) / pixelsPerUnit;
    lastAt_ = event.position;
}

void UiSystem::handlePointer() {
    // A button hidden or disabled while held loses the press, even if it is back by the release.
    std::erase_if(pressed_, [](const auto& held) {
        const Button* button = held.second.get();
        return !button || !button->isActiveAndEnabled();
    });
    for (const PointerEvent& event : world_.input().pointerEvents()) {
        ringShown_ = false;
        if (event.kind == PointerEvent::Kind::Wheel) {
            // The offset may leave its range here; the next layout clamps it.
            if (ScrollRect* scroll = scrollAt(event.position)) scroll->offset -= event.wheel * scroll->wheelStep;
        } else if (event.kind == PointerEvent::Kind::Move) {
            if (event.finger == scrollingFinger_) dragScroll(event);
        } else if (event.kind == PointerEvent::Kind::Press) {
            press(event);
        } else if (event.kind == PointerEvent::Kind::Release) {
            release(event);
        }
    }
}

void UiSystem::press(const PointerEvent& event) {
    Button* button = buttonAt(event.position);
    // The focus moves before the click runs, so a listener that changes the focus has the last
    // word.
    if (button && button->focusable && button->interactable) focused_ = button;
    if (button && button->clicksOnPress) {
        if (button->interactable) button->onClick.invoke();
        button = nullptr;  // its click is done: the lift does nothing more
    }
    // Stored even when null, so it replaces whatever this finger held before.
    pressed_[event.finger] = button;
    scrolling_ = scrollAt(event.position);
    // The latest finger to press takes over scrolling, and moves of earlier fingers no longer
    // scroll.
    scrollingFinger_ = event.finger;
    pressedAt_ = event.position;
    dragging_ = false;
}

void UiSystem::release(const PointerEvent& event) {
    if (event.finger == scrollingFinger_) {
        // Comes before the press is looked up: if the release itself crosses the threshold,
        // dragScroll erases the press and no click follows.
        dragScroll(event);
        scrolling_.reset();
    }
    auto held = pressed_.find(event.finger);
    if (held == pressed_.end()) return;
    Button* pressed = held->second.get();
    // Erased before the click, so the press is already over when the listeners run.
    pressed_.erase(held);
    // The finger must lift over the button it pressed. The state is tested again because an
    // earlier event of this frame may have disabled or hidden it.
    if (pressed && pressed == buttonAt(event.position) && pressed->interactable && pressed->isActiveAndEnabled())
        pressed->onClick.invoke();
}

void UiEvent::invoke() {
    // A listener may change the list (remove all, add more); this click calls the ones it started with.
    std::vector<std::function<void()>> calling = listeners_;
    for (auto& listener : calling) listener();
}

// Multiplies the factors from the object up to its root: a group of alpha 0.5 inside another of
// 0.5 gives 0.25. Each dimmed button on the way adds its own factor.
float effectiveAlpha(const GameObject& object) {
    float alpha = 1;
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        if (auto* group = t->gameObject().get<CanvasGroup>(); group && group->enabled()) alpha *= group->alpha;
        if (auto* button = t->gameObject().get<Button>(); button && button->dimmed) alpha *= Button::kDimmedAlpha;
    }
    return alpha;
}

Rect lettersOf(const Text& text) {
    auto* rt = text.gameObject().get<RectTransform>();
    if (!rt) return {};
    Rect box = rt->rect();
    // Pixels per local unit, taken from the height, as font size and preferred width are in local
    // units.
    float scale = box.height / std::max(rt->localSize().y, 1e-6f);
    float width = std::min(box.width, text.preferredWidth() * scale);
    auto lines = 1 + std::count(text.text.begin(), text.text.end(), '\n');
    // Only written line breaks are counted, so wrapped text takes the full box height. Two lines
    // of size 20 at scale 2 need 80 pixels, or the box height if that is less.
    float height = text.wrap ? box.height : std::min(box.height, float(lines) * text.fontSize * scale);
    float x = text.align == Text::Align::Left    ? box.x
              : text.align == Text::Align::Right ? box.x + box.width - width
                                                 : box.centre().x - width / 2;
    return {x, box.centre().y - height / 2, width, height};
}

namespace {

void include(std::optional<Rect>& extent, const Rect& part) {
    if (!extent) {
        extent = part;
        return;
    }
    // Widths cannot be merged directly, so the far edges are compared and the size is worked out
    // from them.
    float x0 = std::min(extent->x, part.x), y0 = std::min(extent->y, part.y);
    float x1 = std::max(extent->x + extent->width, part.x + part.width);
    float y1 = std::max(extent->y + extent->height, part.y + part.height);
    extent = Rect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// Joins what the object and its active descendants show. Disabled, fully transparent or empty
// graphics add nothing, and the result is empty if nothing shows.
std::optional<Rect> visibleExtent(GameObject& object) {
    if (!object.activeInHierarchy()) return std::nullopt;
    std::optional<Rect> extent;
    auto* image = object.get<Image>();
    auto* text = object.get<Text>();
    if (auto* rt = object.get<RectTransform>()) {
        if (image && image->enabled() && image->color.a > 0) include(extent, rt->rect());
        if (text && text->enabled() && !text->text.empty() && text->color.a > 0) include(extent, lettersOf(*text));
    }
    for (int i = 0; i < object.transform().childCount(); ++i)
        if (std::optional<Rect> part = visibleExtent(object.transform().child(i)->gameObject())) include(extent, *part);
    return extent;
}

FocusRing focusRingAround(Button& button) {
    Rect face = button.gameObject().get<RectTransform>()->rect();
    // A button with nothing visible still gets a ring, around its own rectangle.
    Rect around = visibleExtent(button.gameObject()).value_or(face);
    // The width follows the button's face, not the visible extent: a face of 200 by 160 gives 8
    // and a ring reaching 16 beyond the extent on each side. Faces less than 60 on their short
    // side stay at 3.
    float width = std::max(3.0f, std::round(std::min(face.width, face.height) * 0.05f));
    return {{around.x - 2 * width, around.y - 2 * width, around.width + 4 * width, around.height + 4 * width}, width};
}

Button* topmostButtonNamed(World& world, std::string_view objectName) {
    UiSystem& ui = world.service<UiSystem>();
    // Rectangles must be current before the centre of a button can be hit-tested.
    ui.layout();
    return ui.topmostButton([objectName](const Button& b) { return b.gameObject().name == objectName; });
}

void tapButtonNamed(World& world, std::string_view objectName) {
    if (Button* button = topmostButtonNamed(world, objectName)) {
        // Sends a press and a release at the button's centre instead of calling onClick, so the
        // tap follows the rules in press and release. Does nothing if no button with that name can
        // be hit.
        glm::vec2 at = centreOf(*button->gameObject().get<RectTransform>());
        world.input().pointer({PointerEvent::Kind::Press, at});
        world.input().pointer({PointerEvent::Kind::Release, at});
    }
}

}  // namespace vx
