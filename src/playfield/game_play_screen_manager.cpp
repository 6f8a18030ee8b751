/*
 * Lists the two jumps and the pause button as operations under their names. The table is built on
 * the first call and then shared by all instances.
 */
#include "playfield/game_play_screen_manager.h"

const vx::Operations& GamePlayScreenManager::operations() const {
    static const vx::Operations ops = vx::operationsOf<GamePlayScreenManager>({
        {"JumpLeft", &GamePlayScreenManager::JumpLeft},
        {"JumpRight", &GamePlayScreenManager::JumpRight},
        {"PausePlayBtn", &GamePlayScreenManager::PausePlayBtn},
    });
    return ops;
}

void GamePlayScreenManager::start() {}
void GamePlayScreenManager::JumpLeft() {}
void GamePlayScreenManager::JumpRight() {}
void GamePlayScreenManager::PausePlayBtn() {}
