/*
 * Works out the run's state afresh on each call from the controller's screen handles and the pause
 * button's sprite, storing nothing in between.
 */
#include "game/flow/run_state.h"

#include <string_view>

#include "engine/ui/ui.h"
#include "game/flow/game_manager.h"
#include "game/playfield/game_play_screen_manager.h"

namespace vx::game {

namespace {

// The pause button's picture is the interface's own record of a paused run.
bool pauseButtonShows(const GameManager& game, std::string_view picture) {
    // A missing screen, button or sprite answers false, so the run then reads as not paused.
    auto* screen = game.world().findObjectOfType<GamePlayScreenManager>();
    auto* button = screen ? screen->pauseBtn.get() : nullptr;
    return button && button->sprite && button->sprite->name == picture;
}

}  // namespace

bool RunState::playing() const {
    // The game screen can stay live beneath the others, so each of them has to be ruled out.
    return gameScreen && !continueOffered && !gameOver && !exitDialogOpen && !pausedByPlayer;
}

RunState runState() {
    const GameManager* game = GameManager::inst.get();
    if (!game) return {};
    return {
        .gameScreen = bool(game->gamepanel),
        .pausedByPlayer = pauseButtonShows(*game, "play"),
        .continueOffered = bool(game->continuepanel),
        .gameOver = bool(game->endPanel),
        .exitDialogOpen = bool(game->exitpanel),
    };
}

}  // namespace vx::game
