/*
 * Shows the stored high score when the screen starts and hands each button press to the game
 * controller. Starting a run also removes this screen, while the other handlers leave that to the
 * controller.
 */
#include "game/flow/home_screen_control.h"

#include <string>

#include "game/flow/game_manager.h"
#include "game/flow/platform_access.h"
#include "game/flow/vocabulary.h"
#include "engine/ui/ui.h"

namespace vx::game {

const vx::Operations& HomeScreenControl::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(StartButton),
        VX_OPERATION(Shop_Button),
        VX_OPERATION(Setting_Button),
        VX_OPERATION(Earn_jame_btn),
        VX_OPERATION(Watch_btn),
    });
    return ops;
}

void HomeScreenControl::start() {
    if (auto* text = highscoretext.need())
        text->text = std::to_string(flow::prefsOf(world()).getInt(prefkey::highScore, 0));
    auto* game = GameManager::inst.get();
    // Asks for the best run's file, so the button is hidden without a controller or a kept run.
    // This is checked once, at the start of the screen.
    if (auto* watch = watchButton.need()) watch->gameObject().setActive(game && game->keptRun(true));
}

void HomeScreenControl::StartButton() {
    if (auto* game = GameManager::inst.need()) game->StartButton();
    // Destroyed last, after the controller's StartButton has returned, and also when there is no
    // controller.
    world().destroy(gameObject());
}

void HomeScreenControl::Shop_Button() {
    if (auto* game = GameManager::inst.need()) game->Shop_btn();
}

void HomeScreenControl::Setting_Button() {
    if (auto* game = GameManager::inst.need()) game->Setting_Button();
}

void HomeScreenControl::Watch_btn() {
    if (auto* game = GameManager::inst.need()) game->WatchBestRun();
}

void HomeScreenControl::Earn_jame_btn() {
    if (auto* game = GameManager::inst.need()) game->MoreGamesBtn();
}

}  // namespace vx::game
