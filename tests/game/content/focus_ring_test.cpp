// The focus ring goes round every button of every screen without cutting through a text: a
// caption under a button is inside its ring, and no ring crosses the words of its neighbours.
#include <string>

#include <gtest/gtest.h>

#include "engine/ui/ui.h"
#include "support/test_game.h"

namespace {

bool overlaps(const vx::Rect& a, const vx::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
bool inside(const vx::Rect& inner, const vx::Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Where a label's ink lies, about: its line's width, three quarters of its type size high.
vx::Rect inkOf(const vx::Text& text) {
    auto* rt = text.gameObject().get<vx::RectTransform>();
    vx::Rect box = rt->rect();
    float scale = box.height / std::max(rt->localSize().y, 1e-6f);
    float width = std::min(box.width, text.preferredWidth() * scale), height = text.fontSize * scale * 0.75f;
    float x = text.align == vx::Text::Align::Left    ? box.x
              : text.align == vx::Text::Align::Right ? box.x + box.width - width
                                                     : box.centre().x - width / 2;
    return {x, box.centre().y - height / 2, width, height};
}

// Whether the label shows, not covered by a dialog's veil or another screen.
bool uncovered(vx::UiSystem& ui, const vx::Text& text, const vx::Rect& letters) {
    for (vx::GameObject* hit = ui.hitAt(letters.centre()); hit;) {
        if (hit == &text.gameObject()) return true;
        vx::Transform* parent = hit->transform().parent();
        hit = parent ? &parent->gameObject() : nullptr;
    }
    // Under a raycast target of its own, the label's parent or a sibling.
    vx::GameObject* hit = ui.hitAt(letters.centre());
    const vx::Transform* parent = text.transform().parent();
    return !hit || (parent && (hit == &parent->gameObject() || hit->transform().parent() == parent));
}

// Every reachable menu button's ring against every label on show; a line per crossing.
std::string crossings(vx::World& world) {
    auto& ui = world.service<vx::UiSystem>();
    ui.layout();
    std::string found;
    for (vx::Component* c : world.allComponents()) {
        auto* button = dynamic_cast<vx::Button*>(c);
        auto* rt = button ? button->gameObject().get<vx::RectTransform>() : nullptr;
        if (!rt || !button->isActiveAndEnabled() || !button->focusable || ui.buttonAt(rt->rect().centre()) != button)
            continue;
        vx::FocusRing ring = vx::focusRingAround(*button);
        float w = ring.width;
        vx::Rect hole{ring.outer.x + w, ring.outer.y + w, ring.outer.width - 2 * w, ring.outer.height - 2 * w};
        for (vx::Component* t : world.allComponents()) {
            auto* text = dynamic_cast<vx::Text*>(t);
            if (!text || !text->isActiveAndEnabled() || text->text.empty() || vx::effectiveAlpha(text->gameObject()) <= 0.01f)
                continue;
            vx::Rect letters = inkOf(*text);
            if (!uncovered(ui, *text, letters)) continue;
            if (overlaps(letters, ring.outer) && !inside(letters, hole))
                found += button->gameObject().name + " crosses \"" + text->text + "\"\n";
        }
    }
    return found;
}

TEST(FocusRing, GoesRoundEveryButtonWithoutCuttingAText) {
    struct Screen {
        const char* name;
        const char* steps;
    };
    const Screen screens[] = {
        {"home", ""},
        {"settings", "click SettingButton\nwait 0.3"},
        {"shop", "click ShopButton\nframes 2"},
        {"shop, a locked skin", "click ShopButton\nframes 2\nclick 8\nframes 1"},
        {"free gems", "log expect Load From server\nclick EarnButton\nframes 2"},
        {"run", "click StartButton\ncall Spawner.cancelrunninginvok\nframes 1"},
        {"paused", "click StartButton\nkey p"},
        {"exit dialog", "key back"},
        {"continue offer", "set gems 40\nclick StartButton\nset score 15\ntouch mismatch"},
        {"game over", "click StartButton\ntouch mismatch"},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        TestGame game;
        game.reachHome();
        game.run(screen.steps);
        EXPECT_EQ(crossings(game.world()), "");
    }
}

}  // namespace
