#include <algorithm>

#include "engine/ui/ui.h"

namespace vx {

namespace {

bool raysBlockedAbove(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (auto* group = t->gameObject().get<CanvasGroup>(); group && group->enabled() && !group->blocksRaycasts)
            return true;
    return false;
}

bool isRaycastTarget(const GameObject& object) {
    const auto* image = object.get<Image>();
    const auto* text = object.get<Text>();
    bool graphic = (image && image->enabled() && image->raycastTarget) || (text && text->enabled() && text->raycastTarget);
    return graphic && object.get<RectTransform>() && !raysBlockedAbove(object);
}

struct DrawItem {
    int sortingOrder;
    GameObject* object;
};

void collect(Transform& t, int sortingOrder, std::vector<DrawItem>& out) {
    GameObject& object = t.gameObject();
    if (!object.activeInHierarchy()) return;
    if (const auto* canvas = object.get<Canvas>()) sortingOrder = canvas->sortingOrder;
    out.push_back({sortingOrder, &object});
    for (int i = 0; i < t.childCount(); ++i) collect(*t.child(i), sortingOrder, out);
}

}  // namespace

UiSystem::UiSystem(World& world) : world_(world) {
    world.addSystem(Phase::Input, [this] {
        layout();
        handleShortcuts();
        handlePointer();
    });
    world.addSystem(Phase::Animation, [this] { runTweens(); });
    world.addSystem(Phase::Late, [this] { layout(); });
}

std::vector<GameObject*> UiSystem::drawOrder() {
    std::vector<DrawItem> items;
    for (Canvas* canvas : rootCanvases())
        if (canvas->enabled()) collect(canvas->transform(), canvas->sortingOrder, items);
    std::stable_sort(items.begin(), items.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.sortingOrder < b.sortingOrder; });
    std::vector<GameObject*> order;
    order.reserve(items.size());
    for (const DrawItem& item : items) order.push_back(item.object);
    return order;
}

GameObject* UiSystem::hitAt(glm::vec2 pixels) {
    std::vector<GameObject*> order = drawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (isRaycastTarget(**it) && (*it)->get<RectTransform>()->rect().contains(pixels)) return *it;
    return nullptr;
}

Button* UiSystem::buttonAt(glm::vec2 pixels) {
    for (GameObject* hit = hitAt(pixels); hit;) {
        if (auto* button = hit->get<Button>(); button && button->enabled()) return button;
        Transform* parent = hit->transform().parent();
        hit = parent ? &parent->gameObject() : nullptr;
    }
    return nullptr;
}

Button* UiSystem::topmostButton(const std::function<bool(const Button&)>& matches) {
    std::vector<GameObject*> order = drawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        auto* button = (*it)->get<Button>();
        auto* rt = (*it)->get<RectTransform>();
        if (button && button->enabled() && rt && matches(*button) && buttonAt(centreOf(*rt)) == button) return button;
    }
    return nullptr;
}

void UiSystem::handleShortcuts() {
    for (Key key : world_.input().keysDown()) {
        Button* button = topmostButton([key](const Button& b) { return b.shortcut == key; });
        if (button && button->interactable) button->onClick.invoke();
    }
}

void UiSystem::handlePointer() {
    // A button hidden or disabled while held loses the press, even if it is back by the release.
    if (Button* held = pressed_.get(); held && !held->isActiveAndEnabled()) pressed_.reset();
    for (const PointerEvent& event : world_.input().pointerEvents()) {
        if (event.kind == PointerEvent::Kind::Press) {
            pressed_ = buttonAt(event.position);
        } else if (event.kind == PointerEvent::Kind::Release) {
            Button* pressed = pressed_.get();
            pressed_.reset();
            if (pressed && pressed == buttonAt(event.position) && pressed->interactable &&
                pressed->isActiveAndEnabled())
                pressed->onClick.invoke();
        }
    }
}

void UiEvent::invoke() {
    // A listener may change the list (remove all, add more); this click calls the ones it started with.
    std::vector<std::function<void()>> calling = listeners_;
    for (auto& listener : calling) listener();
}

float effectiveAlpha(const GameObject& object) {
    float alpha = 1;
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (auto* group = t->gameObject().get<CanvasGroup>(); group && group->enabled()) alpha *= group->alpha;
    return alpha;
}

Button* topmostButtonNamed(World& world, std::string_view objectName) {
    UiSystem& ui = world.service<UiSystem>();
    ui.layout();
    return ui.topmostButton([objectName](const Button& b) { return b.gameObject().name == objectName; });
}

void tapButtonNamed(World& world, std::string_view objectName) {
    if (Button* button = topmostButtonNamed(world, objectName)) {
        glm::vec2 at = centreOf(*button->gameObject().get<RectTransform>());
        world.input().pointer({PointerEvent::Kind::Press, at});
        world.input().pointer({PointerEvent::Kind::Release, at});
    }
}

}  // namespace vx
