/*
 * Runs one toast from start to removal, and gives the rest of the game showToast, which hands
 * messages to the GameManager's queue and drops them when there is no GameManager.
 */
#include "game/flow/tostscript.h"

#include "engine/ui/ui.h"
#include "game/flow/game_manager.h"

namespace vx::game {

const vx::Operations& Tostscript::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(Invoktoastanimation),
        VX_OPERATION(FadeOut),
        VX_OPERATION(Destroytoast),
    });
    return ops;
}

void showToast(std::string_view text) {
    if (auto* game = GameManager::inst.need()) game->queueToast(std::string(text));
}

void Tostscript::awake() { Instance = this; }

void Tostscript::start() { Invoktoastanimation(); }

void Tostscript::Invoktoastanimation() {
    invokeRepeating("FadeOut", 1, 0.05);
    invoke("Destroytoast", destroytime);
}

void Tostscript::Show(const std::string& text) {
    if (auto* label = toastText.need()) label->text = text;
}

void Tostscript::FadeOut() {
    // The 20th call, near 1.95 s, brings temp to about 0, so a destroytime well under 2 would cut
    // the fade short.
    temp -= 0.05;
    if (auto* group = gameObject().get<vx::CanvasGroup>()) group->alpha = static_cast<float>(temp);
}

void Tostscript::Destroytoast() { world().destroy(gameObject()); }

}  // namespace vx::game
