#include "game/flow/exit_handler.h"

#include "game/audio/audio_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/platform_access.h"
#include "game/flow/run_state.h"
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

void destroyDialog(GameManager& game) {
    if (auto* dialog = game.exitpanel.get()) game.world().destroy(*dialog);
}

}  // namespace

void ExitHandler::onEnable() {
    if (GameManager::inst.need() && runState().gameScreen) AudioManager::holdMusic();
}

void ExitHandler::start() {
    if (transform().childCount() > 0 && transform().child(0)->childCount() > 0)
        titletext = transform().child(0)->child(0)->gameObject().get<vx::Text>();
    if (!GameManager::inst.need() || runState().onMenu()) return;
    if (auto* title = titletext.need()) title->text = gohometext;
}

void ExitHandler::ExitYes() {
    auto* game = GameManager::inst.need();
    if (!game) return;
    if (runState().onMenu()) {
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
    const RunState run = runState();
    if (!run.gameScreen) {
        world().setTimeScale(1);
        destroyDialog(*game);
        return;
    }
    if (!run.pausedByPlayer) {
        world().setTimeScale(1);
        if (auto* fog = game->Fog.need()) fog->setActive(true);
        if (!run.continueOffered) AudioManager::releaseMusic();
    }
    destroyDialog(*game);
}

}  // namespace vx::game
