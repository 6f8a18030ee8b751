#include "game/flow/feedback.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ui/ui.h"
#include "game/flow/score_gemes_increment_manager.h"

namespace vx::game {

namespace {

constexpr float kPopSeconds = 0.3f;
constexpr double kFloatSeconds = 1.1;
constexpr double kFloatHold = 0.45;  // fully opaque, then it fades
constexpr float kFloatRise = 90;     // reference units
constexpr float kFloatGap = 18;

double easeOut(double t) { return 1 - (1 - t) * (1 - t); }

// Rises and fades, then removes itself.
class FloatAway final : public vx::Component {
    VX_COMPONENT(FloatAway)
protected:
    void update() override {
        elapsed_ += world().unscaledDeltaTime();
        double t = std::min(elapsed_ / kFloatSeconds, 1.0);
        if (auto* rt = gameObject().get<vx::RectTransform>())
            rt->anchoredPosition.y = kFloatRise * static_cast<float>(easeOut(t));
        if (auto* group = gameObject().get<vx::CanvasGroup>())
            group->alpha = static_cast<float>(std::clamp(1 - (elapsed_ - kFloatHold) / (kFloatSeconds - kFloatHold), 0.0, 1.0));
        if (t >= 1) world().destroy(gameObject());
    }

private:
    double elapsed_ = 0;
};

Score_Gemes_Increment_Manager* counters() { return Score_Gemes_Increment_Manager::Inst.get(); }

}  // namespace

void pop(vx::GameObject& object, float from) {
    object.transform().localScale = glm::vec3(from);
    vx::tweenScale(object, glm::vec3(1.0f - from), kPopSeconds);
}

void floatGemChange(vx::Text& beside, int amount) {
    if (amount == 0) return;
    auto* besideRect = beside.gameObject().get<vx::RectTransform>();
    vx::GameObject& object = beside.world().create("GemChange", &beside.transform());
    auto& rt = object.add<vx::RectTransform>();
    rt.anchorMin = rt.anchorMax = glm::vec2(1.0f, 0.5f);
    rt.pivot = glm::vec2(0.0f, 0.5f);
    rt.anchoredPosition = glm::vec2(kFloatGap, 0.0f);
    rt.sizeDelta = glm::vec2(beside.fontSize * 4, besideRect ? besideRect->sizeDelta.y : beside.fontSize * 1.5f);
    object.add<vx::CanvasGroup>().blocksRaycasts = false;
    auto& text = object.add<vx::Text>();
    text.text = (amount > 0 ? "+" : "-") + std::to_string(std::abs(static_cast<long long>(amount)));
    text.fontSize = beside.fontSize * 0.85f;
    text.color = beside.color;
    text.bold = true;
    text.align = vx::Text::Align::Left;
    text.raycastTarget = false;
    object.add<FloatAway>();
}

void GemTally::start() {
    auto* gems = counters();
    if (!gems) return;
    seenWrites_ = gems->balanceWrites();
    from_ = to_ = gems->Gemes();
    show(to_);
}

void GemTally::update() {
    if (auto* gems = counters(); gems && gems->balanceWrites() != seenWrites_) {
        seenWrites_ = gems->balanceWrites();
        follow(gems->Gemes());
    }
    if (elapsed_ >= kCountSeconds) return;
    elapsed_ += world().unscaledDeltaTime();
    double t = std::min(elapsed_ / kCountSeconds, 1.0);
    show(from_ + static_cast<int>(std::lround((to_ - from_) * easeOut(t))));
}

void GemTally::follow(int balance) {
    if (balance == to_) return;
    auto* label = count.get();
    if (balance > to_ && label) {
        floatGemChange(*label, balance - to_);
        pop(label->gameObject(), 1.35f);
    }
    from_ = balance > to_ ? shown_ : balance;
    to_ = balance;
    elapsed_ = balance > from_ ? 0 : kCountSeconds;
    show(elapsed_ < kCountSeconds ? from_ : to_);
}

void GemTally::show(int value) {
    shown_ = value;
    if (auto* label = count.get()) label->text = std::to_string(value);
}

}  // namespace vx::game
