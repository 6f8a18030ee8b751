// The continue offer's countdown: a tick every 1.3 s (the first after 1.25 s) turns the dial
// hand and shows the ticks left; once none are left the run ends on the game-over screen.
// Ticks are scheduled, so the exit dialog's time scale of 0 freezes them.
#pragma once

#include "engine/core/instance_slot.h"
#include "engine/core/scene.h"

namespace vx {
class Text;
}

namespace vx::game {

class Countdowntimer final : public vx::Component {
    VX_COMPONENT(Countdowntimer)
public:
    static inline vx::InstanceSlot<Countdowntimer> inst;

    int timeleft = 7;
    vx::Handle<vx::Text> countdowntext;
    vx::Handle<vx::GameObject> timeline;

    void startcountdown();
    void stopcountdown();
    void Countdown();

    const vx::Operations& operations() const override;

protected:
    void awake() override;
    void update() override;

private:
    int anglemultiplier = 1;
};

}  // namespace vx::game
