#include "game/flow/countdowntimer.h"

#include <string>

#include <glm/gtc/quaternion.hpp>

#include "game/flow/game_manager.h"
#include "engine/ui/ui.h"

namespace vx::game {

const vx::Operations& Countdowntimer::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(startcountdown),
        VX_OPERATION(stopcountdown),
        VX_OPERATION(Countdown),
    });
    return ops;
}

void Countdowntimer::awake() { inst = this; }

void Countdowntimer::startcountdown() { invokeRepeating("Countdown", 1.25, 1.3); }

void Countdowntimer::stopcountdown() { cancelInvoke("Countdown"); }

void Countdowntimer::Countdown() {
    --timeleft;
    if (auto* text = countdowntext.need()) text->text = std::to_string(timeleft);
    if (timeleft != 0)
        if (auto* hand = timeline.need())
            hand->transform().setRotation(glm::quat(glm::radians(glm::vec3(0, 0, anglemultiplier * -60))));
    ++anglemultiplier;
}

void Countdowntimer::update() {
    if (timeleft > 0) return;
    cancelInvoke("Countdown");
    if (auto* game = GameManager::inst.need()) game->EndPanelActivation();
}

}  // namespace vx::game
