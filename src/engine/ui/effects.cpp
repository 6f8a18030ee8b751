/*
 * Runs two time-based UI effects on unscaled time: a repeating sweep whose position goes from 0 to
 * 1, and scale tweens that tweenScale queues in UiSystem for runTweens to apply and drop.
 */
#include <algorithm>
#include <cmath>

#include "engine/ui/ui.h"

namespace vx {

void ShineEffect::play(double from) {
    playing = true;
    elapsed_ = 0;
    position = 0;
    advance(std::max(from, 0.0));
}

void ShineEffect::update() {
    if (playing) advance(world().unscaledDeltaTime());
}

void ShineEffect::advance(double seconds) {
    if (speed <= 0) return;
    double sweep = 1.0 / speed;
    // With speed 2 and loopDelay 1, a sweep takes 0.5 s of a 1.5 s cycle, so 1.75 s wraps to 0.25
    // and gives position 0.5.
    elapsed_ = std::fmod(elapsed_ + seconds, sweep + std::max(loopDelay, 0.0f));
    position = static_cast<float>(std::min(elapsed_ / sweep, 1.0));
}

void tweenScale(GameObject& object, glm::vec3 add, float seconds) {
    UiSystem& ui = object.world().service<UiSystem>();
    ui.tweens_.push_back({object.handle(), object.transform().localScale, add, object.world().unscaledTime(),
                          std::max(seconds, 0.0f)});
}

void UiSystem::runTweens() {
    double now = world_.unscaledTime();
    std::erase_if(tweens_, [now](const Tween& tween) {
        GameObject* object = tween.object.get();
        if (!object) return true;
        double progress = tween.seconds > 0 ? (now - tween.start) / tween.seconds : 1.0;
        // The small tolerance lets a tween finish when rounding leaves it just short of 1.
        bool done = progress + 1e-9 >= 1.0;
        object->transform().localScale = done ? tween.from + tween.add
                                              : tween.from + tween.add * static_cast<float>(progress);
        return done;
    });
}

}  // namespace vx
