/*
 * Places UI rectangles, working from each root canvas down. A canvas is first fitted to the
 * screen; then layoutChildren hands each child its parent's size and pivot, lets an enabled grid,
 * stack or scroll view overwrite the child's anchored values, and writes the result to the
 * transform. Stacks are measured before their children are placed. The last written position is
 * kept in laidOutAt_, so a transform moved from elsewhere can be told apart. Outside the pass,
 * localSize and rect find sizes by climbing the ancestors, and elementOf caches component lookups
 * per object slot.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ui/ui.h"

namespace vx {

namespace {

glm::vec2 screenSize(World& world) {
    const Screen& screen = world.service<Screen>();
    // At least one pixel each way, so that a screen of size zero cannot give a scale factor of 0,
    // which sizes are divided by.
    return {std::max(screen.width, 1), std::max(screen.height, 1)};
}

// A canvas below another canvas is no root: the pass lays it out like an ordinary element instead
// of fitting it to the screen.
bool isRootCanvas(const GameObject& object) {
    if (!object.get<Canvas>()) return false;
    for (Transform* p = object.transform().parent(); p; p = p->parent())
        if (p->gameObject().get<Canvas>()) return false;
    return true;
}

// The size, in its own local units, of the rectangle a child of t is placed against.
glm::vec2 sizeOf(const Transform* t, World& world) {
    if (!t) return screenSize(world);
    const GameObject& object = t->gameObject();
    if (isRootCanvas(object)) return screenSize(world) / object.get<Canvas>()->scaleFactor();
    if (const auto* rt = object.get<RectTransform>()) return rt->localSize();
    return sizeOf(t->parent(), world);
}

glm::vec2 pivotOf(const Transform* t) {
    if (!t || isRootCanvas(t->gameObject())) return glm::vec2(0.5f);
    if (const auto* rt = t->gameObject().get<RectTransform>()) return rt->pivot;
    return glm::vec2(0.5f);
}

// The rectangle a child is placed against: its size in the parent's local units and its pivot.
struct ParentFrame {
    glm::vec2 size;
    glm::vec2 pivot;
};

ParentFrame frameOf(const Transform* parent, World& world) { return {sizeOf(parent, world), pivotOf(parent)}; }

}  // namespace

// Reaches the private bookkeeping of RectTransform for the layout pass and setScreenPosition.
// The pass walks each canvas top down and hands every child its parent's frame, so no element
// looks up its ancestors.
struct LayoutPass {
    // The point anchoredPosition is measured from, in the parent's local frame.
    static glm::vec2 anchorReference(const RectTransform& rt, const ParentFrame& parent) {
        // For a parent of 800 by 600 with a centred pivot, both anchors at (0, 1) give (-400,
        // 300), its top left corner. With spread anchors the element's own pivot picks the point
        // between them.
        return parent.size * (glm::mix(rt.anchorMin, rt.anchorMax, rt.pivot) - parent.pivot);
    }

    static void writePosition(RectTransform& rt, const ParentFrame& parent) {
        glm::vec2 at = anchorReference(rt, parent) + rt.anchoredPosition;
        rt.transform().localPosition.x = at.x;
        rt.transform().localPosition.y = at.y;
        rt.laidOutAt_ = at;
    }

    // A local position that differs from the last one written was set by other code, so it becomes
    // the new anchoredPosition. This has to come before writePosition, which would overwrite the
    // move. If both values changed, the transform wins.
    static void adoptMovedTransform(RectTransform& rt, const ParentFrame& parent) {
        glm::vec2 local(rt.transform().localPosition);
        if (local != rt.laidOutAt_) rt.anchoredPosition = local - anchorReference(rt, parent);
    }

    static void placeInCell(const GridLayoutGroup& grid, RectTransform& rt, int slot) {
        int columns = std::max(grid.columns, 1);
        // With 3 columns, slot 4 is cell (1, 1). Padding 10, cells of 100 and spacing 5 put its
        // corner at 115, and a centred pivot gives an anchoredPosition of (165, -165), as y runs
        // down from the parent's top.
        glm::vec2 cell(slot % columns, slot / columns);
        glm::vec2 corner = grid.padding + cell * (grid.cellSize + grid.spacing);
        rt.anchorMin = rt.anchorMax = {0.0f, 1.0f};
        rt.sizeDelta = grid.cellSize;
        rt.anchoredPosition = {corner.x + rt.pivot.x * grid.cellSize.x,
                               -(corner.y + (1 - rt.pivot.y) * grid.cellSize.y)};
    }

    static void fitCanvasToScreen(Canvas& canvas) {
        Transform& t = canvas.transform();
        glm::vec2 screen = screenSize(canvas.world());
        float scale = canvas.scaleFactor();
        // Centring the canvas at half the screen and scaling it by the scale factor makes world
        // units equal pixels, with the origin at the bottom left. The z position is kept.
        t.setPosition({screen / 2.0f, t.position().z});
        t.localScale = {scale, scale, 1.0f};
        if (auto* rt = canvas.gameObject().get<RectTransform>()) {
            rt->anchorMin = glm::vec2(0.0f);
            rt->anchorMax = glm::vec2(1.0f);
            rt->sizeDelta = rt->anchoredPosition = glm::vec2(0.0f);
            rt->pivot = glm::vec2(0.5f);
        }
    }

    // Sets the stack's height from its children's (measured the same way, depth first).
    static float fitStack(UiSystem& ui, Transform& parent, const VerticalLayoutGroup& stack, RectTransform& own) {
        float height = stack.paddingTop + stack.paddingBottom;
        int placed = 0;
        for (int i = 0; i < parent.childCount(); ++i) {
            Transform& child = *parent.child(i);
            // Inactive children and those without a RectTransform take neither height nor spacing.
            // Children of 30 and 40 with padding 10 and 10 and spacing 5 give 95.
            if (!child.gameObject().activeSelf()) continue;
            const UiSystem::Element element = ui.elementOf(child.gameObject());
            if (!element.rect) continue;
            // A nested stack is measured first because the next line reads the height this call
            // stores in its sizeDelta.
            if (element.stack && element.stack->enabled()) fitStack(ui, child, *element.stack, *element.rect);
            height += element.rect->sizeDelta.y + (placed++ > 0 ? stack.spacing : 0);
        }
        own.sizeDelta.y = height;
        return height;
    }

    // Only the vertical values are set; the horizontal ones stay the child's own. The caller
    // carries top from child to child: at top 10, a child 30 high with a centred pivot lands at y
    // -25, and spacing 5 moves top on to 45.
    static void placeInStack(const VerticalLayoutGroup& stack, RectTransform& rt, float& top) {
        rt.anchorMin.y = rt.anchorMax.y = 1;
        rt.anchoredPosition.y = -top - (1 - rt.pivot.y) * rt.sizeDelta.y;
        top += rt.sizeDelta.y + stack.spacing;
    }

    // Keeps the content's top within the scroll range and places it there.
    static void scrollContent(UiSystem& ui, ScrollRect& scroll, const ParentFrame& frame) {
        RectTransform* content = scroll.content.get();
        if (!content) return;
        const UiSystem::Element element = ui.elementOf(content->gameObject());
        if (element.stack && element.stack->enabled()) fitStack(ui, content->transform(), *element.stack, *content);
        // Content 500 high in a view of 300 can scroll by 200. Content shorter than the view gives
        // 0, which pins it to the top and keeps the clamp's bounds in order.
        float range = std::max(0.0f, content->sizeDelta.y - frame.size.y);
        scroll.offset = std::clamp(scroll.offset, 0.0f, range);
        content->anchorMin.y = content->anchorMax.y = 1;
        // A larger offset moves the content up and so shows rows further down.
        content->anchoredPosition.y = scroll.offset - (1 - content->pivot.y) * content->sizeDelta.y;
    }

    // An object without a RectTransform hands its own parent's size on, with a centred pivot.
    static void layoutChildren(UiSystem& ui, Transform& parent, const ParentFrame& frame) {
        const UiSystem::Element own = ui.elementOf(parent.gameObject());
        const GridLayoutGroup* grid = own.grid;
        if (grid && !grid->enabled()) grid = nullptr;
        // A stack needs a RectTransform on its own object, since fitStack stores the measured
        // height there.
        const VerticalLayoutGroup* stack = own.stack && own.stack->enabled() && own.rect ? own.stack : nullptr;
        if (stack) fitStack(ui, parent, *stack, *own.rect);
        if (own.scroll && own.scroll->enabled()) scrollContent(ui, *own.scroll, frame);
        int slot = 0;
        float top = stack ? stack->paddingTop : 0;
        for (int i = 0; i < parent.childCount(); ++i) {
            Transform& child = *parent.child(i);
            ParentFrame childFrame{frame.size, glm::vec2(0.5f)};
            if (RectTransform* rt = ui.elementOf(child.gameObject()).rect) {
                bool active = child.gameObject().activeSelf();
                // Inactive children use up no slot and keep their own anchored position. A scroll
                // view's content skips adoption because scrollContent has just set its place, and
                // an outside move of the transform must not override the offset.
                if (grid && active)
                    placeInCell(*grid, *rt, slot++);
                else if (stack && active)
                    placeInStack(*stack, *rt, top);
                else if (!own.scroll || own.scroll->content.get() != rt)
                    adoptMovedTransform(*rt, frame);
                writePosition(*rt, frame);
                // Anchors from 0 to 1 with a sizeDelta of -20 make the child 20 units smaller than
                // its parent.
                childFrame = {frame.size * (rt->anchorMax - rt->anchorMin) + rt->sizeDelta, rt->pivot};
            }
            layoutChildren(ui, child, childFrame);
        }
    }

    static void layoutCanvas(UiSystem& ui, Canvas& canvas) {
        fitCanvasToScreen(canvas);
        layoutChildren(ui, canvas.transform(), {screenSize(canvas.world()) / canvas.scaleFactor(), glm::vec2(0.5f)});
    }
};

// Takes the smaller ratio so that the whole reference area fits: a 1600 by 1200 screen with a
// reference of 800 by 400 has ratios 2 and 3, and gives 2.
float Canvas::scaleFactor() const {
    glm::vec2 ratio = screenSize(world()) / referenceResolution;
    return std::min(ratio.x, ratio.y);
}

void Canvas::awake() {
    world().service<UiSystem>().canvases_.push_back(this);
    // A RectTransform that is already there keeps its values until the first layout, when
    // fitCanvasToScreen sets them for a root canvas.
    if (gameObject().get<RectTransform>()) return;
    auto& rt = gameObject().add<RectTransform>();
    rt.anchorMin = glm::vec2(0.0f);
    rt.anchorMax = glm::vec2(1.0f);
    rt.sizeDelta = glm::vec2(0.0f);
}

// Climbs by mutual recursion with sizeOf until it reaches a root canvas or runs out of parents.
// Anchors and sizeDelta are read live, so the answer does not wait for a layout, unlike positions.
glm::vec2 RectTransform::localSize() const {
    if (isRootCanvas(gameObject())) return sizeOf(&transform(), world());
    return sizeOf(transform().parent(), world()) * (anchorMax - anchorMin) + sizeDelta;
}

Rect RectTransform::rect() const {
    glm::vec2 size = localSize();
    glm::mat4 toWorld = transform().localToWorld();
    // All four corners: a turned rectangle's bounds are those of its corners, not of two of them.
    glm::vec2 low = -pivot * size, high = (1.0f - pivot) * size;
    // Starting from inverted extremes lets the first corner replace both bounds.
    glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (glm::vec2 c : {low, high, glm::vec2(low.x, high.y), glm::vec2(high.x, low.y)}) {
        glm::vec2 at(toWorld * glm::vec4(c, 0.0f, 1.0f));
        lo = glm::min(lo, at);
        hi = glm::max(hi, at);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// Puts the element's pivot at the given pixels. Adopting the move into anchoredPosition makes it
// last through later layouts, and writePosition then records it in laidOutAt_.
void setScreenPosition(RectTransform& rt, glm::vec2 pixels) {
    Transform& t = rt.transform();
    t.setPosition({pixels, t.position().z});
    ParentFrame parent = frameOf(t.parent(), rt.world());
    LayoutPass::adoptMovedTransform(rt, parent);
    LayoutPass::writePosition(rt, parent);
}

glm::vec2 centreOf(const RectTransform& rt) { return rt.rect().centre(); }

std::vector<Canvas*> UiSystem::rootCanvases() {
    // Handles of destroyed canvases are dropped first, because the loop below dereferences each
    // one.
    std::erase_if(canvases_, [](const Handle<Canvas>& canvas) { return !canvas; });
    std::vector<Canvas*> roots;
    for (const Handle<Canvas>& canvas : canvases_)
        if (isRootCanvas(canvas.get()->gameObject())) roots.push_back(canvas.get());
    return roots;
}

void UiSystem::layout() {
    for (Canvas* canvas : rootCanvases()) LayoutPass::layoutCanvas(*this, *canvas);
}

UiSystem::Element UiSystem::elementOf(const GameObject& object) {
    SlotRef slot = object.slot();
    if (slot.index >= elements_.size()) elements_.resize(slot.index + 1);
    Element& element = elements_[slot.index];
    // The entry is looked up again when the slot now belongs to another object or the number of
    // components has changed. The result is returned as a copy, since a later call may resize
    // elements_ and move its entries.
    if (element.object != slot || element.componentCount != object.components().size())
        element = {slot,
                   object.components().size(),
                   object.get<RectTransform>(),
                   object.get<GridLayoutGroup>(),
                   object.get<VerticalLayoutGroup>(),
                   object.get<ScrollRect>()};
    return element;
}

}  // namespace vx
