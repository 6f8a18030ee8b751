#include "game/flow/continue_gameover_screen_manager.h"

#include "game/flow/game_manager.h"

namespace vx::game {

const vx::Operations& ContinueGameoverScreenManager::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(Continue_play_with_gemes_button),
        VX_OPERATION(Continue_play_with_video_button),
        VX_OPERATION(No_Thanx_Button),
    });
    return ops;
}

void ContinueGameoverScreenManager::Continue_play_with_gemes_button() {
    if (auto* game = GameManager::inst.need()) game->Continue_with_gemes_button();
}

void ContinueGameoverScreenManager::Continue_play_with_video_button() {
    if (auto* game = GameManager::inst.need()) game->Continue_with_video_button();
}

void ContinueGameoverScreenManager::No_Thanx_Button() {
    if (auto* game = GameManager::inst.need()) game->No_thax_button();
}

}  // namespace vx::game
