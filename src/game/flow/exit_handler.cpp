#include "game/flow/exit_handler.h"

#include "game/audio/audio_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/platform_access.h"
#include "engine/audio/audio.h"
#include "engine/ui/ui.h"

namespace vx::game {

const vx::Operations& ExitHandler::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(ExitYes),
        VX_OPERATION(ExitNo),
    });
    return ops;
}

namespace {

vx::AudioSource* music() {
    auto* audio = AudioManager::inst.need();
    return audio ? audio->backgroundMusic1.need() : nullptr;
}

void destroyDialog(GameManager& game) {
    if (auto* dialog = game.exitpanel.get()) game.world().destroy(*dialog);
}

}  // namespace

void ExitHandler::onEnable() {
    auto* game = GameManager::inst.need();
    if (game && game->gamepanel)
        if (auto* source = music()) source->pause();
}

void ExitHandler::start() {
    if (transform().childCount() > 0 && transform().child(0)->childCount() > 0)
        titletext = transform().child(0)->child(0)->gameObject().get<vx::Text>();
    auto* game = GameManager::inst.need();
    if (!game || (!game->gamepanel && !game->continuepanel)) return;
    if (auto* title = titletext.need()) title->text = gohometext;
}

void ExitHandler::ExitYes() {
    auto* game = GameManager::inst.need();
    if (!game) return;
    if (!game->gamepanel && !game->continuepanel) {
        flow::osOf(world()).quit();
        return;
    }
    world().setTimeScale(1);
    game->Home_Button();
    destroyDialog(*game);
}

void ExitHandler::ExitNo() {
    auto* game = GameManager::inst.need();
    if (!game) return;
    if (!game->gamepanel) {
        world().setTimeScale(1);
        destroyDialog(*game);
        return;
    }
    if (!game->runIsPausedByPlayer()) {
        world().setTimeScale(1);
        if (auto* fog = game->Fog.need()) fog->setActive(true);
        if (!game->continuepanel)
            if (auto* source = music(); source && source->clip) source->unPause();
    }
    destroyDialog(*game);
}

}  // namespace vx::game
