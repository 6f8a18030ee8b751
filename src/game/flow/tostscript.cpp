#include "game/flow/tostscript.h"

#include "engine/ui/ui.h"

namespace vx::game {

const vx::Operations& Tostscript::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(Invoktoastanimation),
        VX_OPERATION(FadeOut),
        VX_OPERATION(Destroytoast),
    });
    return ops;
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
    temp -= 0.05;
    if (auto* group = gameObject().get<vx::CanvasGroup>()) group->alpha = static_cast<float>(temp);
}

void Tostscript::Destroytoast() { world().destroy(gameObject()); }

}  // namespace vx::game
