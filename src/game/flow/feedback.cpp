#include "game/flow/feedback.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ui/ui.h"
#include "game/ads/ads_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/score_gemes_increment_manager.h"
#include "game/playfield/player_manager.h"

namespace vx::game {

namespace {

constexpr float kPopSeconds = 0.3f;
constexpr float kPopFrom = 0.4f;  // what pops as a screen shows grows into place
constexpr double kFloatSeconds = 1.1;
constexpr double kFloatHold = 0.45;  // fully opaque, then it fades
constexpr float kFloatRise = 70;     // reference units
constexpr float kFloatGap = 12;      // from the counter

double easeOut(double t) { return 1 - (1 - t) * (1 - t); }

// Below the counter a gain rises into it and a spend drops out of it; beside it, it rises.
// Either fades, then removes itself.
class FloatAway final : public vx::Component {
    VX_COMPONENT(FloatAway)
public:
    float from = 0, to = 0;  // anchored heights

protected:
    void update() override {
        elapsed_ += world().unscaledDeltaTime();
        double t = std::min(elapsed_ / kFloatSeconds, 1.0);
        if (auto* rt = gameObject().get<vx::RectTransform>())
            rt->anchoredPosition.y = from + (to - from) * static_cast<float>(easeOut(t));
        if (auto* group = gameObject().get<vx::CanvasGroup>())
            group->alpha = static_cast<float>(std::clamp(1 - (elapsed_ - kFloatHold) / (kFloatSeconds - kFloatHold), 0.0, 1.0));
        if (t >= 1) world().destroy(gameObject());
    }

private:
    double elapsed_ = 0;
};

// Waits for the game to be in view, then plays a purchase's flourish once.
class Flourish final : public vx::Component {
    VX_COMPONENT(Flourish)
public:
    vx::Handle<vx::GameObject> mark;
    vx::Handle<vx::GameObject> shine;

protected:
    void update() override {
        if (played_) return;
        if (auto* ads = AdsManager::inst.get(); ads && ads->advertOnShow()) return;
        played_ = true;
        pop(gameObject(), 1.25f);
        if (auto* landing = mark.get()) pop(*landing, 1.8f);
        if (auto* picture = shine.get()) {
            auto* sweep = picture->get<vx::ShineEffect>();
            if (!sweep) sweep = &picture->add<vx::ShineEffect>();
            sweep->speed = 1.6f;
            sweep->loopDelay = 1e9f;  // one sweep
            sweep->play();
        }
    }

private:
    bool played_ = false;
};

Score_Gemes_Increment_Manager* counters() { return Score_Gemes_Increment_Manager::Inst.get(); }

}  // namespace

void pop(vx::GameObject& object, float from) {
    object.transform().localScale = glm::vec3(from);
    vx::tweenScale(object, glm::vec3(1.0f - from), kPopSeconds);
}

void floatGemChange(vx::Text& counter, int amount, GemChangeSide side) {
    if (amount == 0) return;
    const bool below = side == GemChangeSide::Below;
    vx::GameObject& object = counter.world().create("GemChange", &counter.transform());
    auto& rt = object.add<vx::RectTransform>();
    rt.anchorMin = rt.anchorMax = below ? glm::vec2(0.5f, 0.0f) : glm::vec2(1.0f, 0.5f);
    rt.pivot = below ? glm::vec2(0.5f, 1.0f) : glm::vec2(0.0f, 0.5f);
    rt.sizeDelta = glm::vec2(counter.fontSize * 4, counter.fontSize * 1.2f);
    object.add<vx::CanvasGroup>().blocksRaycasts = false;
    auto& text = object.add<vx::Text>();
    text.text = (amount > 0 ? "+" : "-") + std::to_string(std::abs(static_cast<long long>(amount)));
    text.fontSize = counter.fontSize * 0.85f;
    text.color = counter.color;
    text.bold = true;
    text.align = below ? vx::Text::Align::Center : vx::Text::Align::Left;
    text.raycastTarget = false;
    auto& motion = object.add<FloatAway>();
    if (!below) {
        rt.anchoredPosition.x = kFloatGap;
        motion.to = kFloatRise;
    } else {
        motion.from = amount > 0 ? -kFloatRise - kFloatGap : -kFloatGap;
        motion.to = amount > 0 ? -kFloatGap : -kFloatRise - kFloatGap;
    }
    rt.anchoredPosition.y = motion.from;
}

void celebrate(vx::GameObject& object, vx::GameObject* mark, vx::GameObject* shine) {
    auto& flourish = object.add<Flourish>();
    flourish.mark = mark;
    flourish.shine = shine;
}

void showGemChange(int amount) {
    auto* game = GameManager::inst.get();
    auto* counter = game ? game->gemestext.get() : nullptr;
    if (!counter) return;
    floatGemChange(*counter, amount, GemChangeSide::Below);
    if (auto* frame = counter->transform().parent()) pop(frame->gameObject(), 1.2f);
}

void ScreenEntrance::awake() {
    auto* ball = world().findObjectOfType<PlayerManager>();
    fadeFrom_ = std::max(world().time(), ball ? ball->deathTime() + kDeathMoment : 0.0);
    setAlpha(0);
}

void ScreenEntrance::update() {
    if (shown_) return;
    double t = (world().time() - fadeFrom_) / kFadeSeconds;
    setAlpha(static_cast<float>(std::clamp(t, 0.0, 1.0)));
    if (t < 1) return;
    shown_ = true;
    if (auto* object = popping_.get()) pop(*object, kPopFrom);
}

void ScreenEntrance::popWhenShown(vx::GameObject& object) {
    if (shown_) {
        pop(object, kPopFrom);
        return;
    }
    object.transform().localScale = glm::vec3(kPopFrom);  // it grows from there once shown
    popping_ = &object;
}

void ScreenEntrance::setAlpha(float alpha) {
    if (auto* group = gameObject().get<vx::CanvasGroup>()) group->alpha = alpha;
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
        floatGemChange(*label, balance - to_, GemChangeSide::Beside);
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
