// Small effects that answer a player's action on the interface: an element that pops, a gem
// change that floats up beside a counter and fades, a purchase's flourish, and a gem counter
// that counts up to the balance. They run on unscaled time, as the interface's tweens do.
#pragma once

#include "engine/core/scene.h"

namespace vx {
class Text;
}

namespace vx::game {

// Scales the object from `from` back to its own size in a moment.
void pop(vx::GameObject& object, float from);

// Shows "+N" or "-N" by the counter label, in its type and colour, moving and fading out:
// below it a gain rises into the counter and a spend drops out of it; beside it, it rises.
enum class GemChangeSide { Below, Beside };
void floatGemChange(vx::Text& counter, int amount, GemChangeSide side);

// Celebrates something the player just got: once no advert covers the game, the object pops,
// `mark` lands on it from a larger size and a shine sweeps across `shine` once.
void celebrate(vx::GameObject& object, vx::GameObject* mark, vx::GameObject* shine);

// A gem change beside the game's own gem counter, which pops with it.
void showGemChange(int amount);

// Keeps a screen that a death brought up out of sight while the death moment plays (the ball's
// burst, the camera's shake, the flash), then fades it in; what should pop as it shows waits
// for it. The screen's buttons and its countdown work all along. Game time: a frozen game
// holds it too.
class ScreenEntrance final : public vx::Component {
    VX_COMPONENT(ScreenEntrance)
public:
    static constexpr double kDeathMoment = 0.45;  // seconds after the hit
    static constexpr double kFadeSeconds = 0.2;

    void popWhenShown(vx::GameObject& object);
    bool shown() const { return shown_; }

protected:
    void awake() override;
    void update() override;

private:
    void setAlpha(float alpha);

    double fadeFrom_ = 0;
    bool shown_ = false;
    vx::Handle<vx::GameObject> popping_;
};

// A gem counter that counts: it shows the balance, and when the balance grows it counts up to
// it from what it showed, with the gain floating beside it; a spend shows at once.
class GemTally final : public vx::Component {
    VX_COMPONENT(GemTally)
public:
    static constexpr double kCountSeconds = 0.8;

    vx::Handle<vx::Text> count;

protected:
    void start() override;
    void update() override;

private:
    void follow(int balance);
    void show(int value);

    unsigned seenWrites_ = 0;
    int from_ = 0, to_ = 0, shown_ = 0;
    double elapsed_ = kCountSeconds;
};

}  // namespace vx::game
