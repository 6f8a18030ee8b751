/*
 * Publishes the background handler through inst in awake and lists three of its methods as
 * operations under their names. The table is a function static, built on the first call and shared
 * by all instances afterwards.
 */
#include "playfield/game_bg_handler.h"

const vx::Operations& GameBGHandler::operations() const {
    static const vx::Operations ops = vx::operationsOf<GameBGHandler>({
        {"ChangeMode", &GameBGHandler::ChangeMode},
        {"FadeOut", &GameBGHandler::FadeOut},
        {"ChangePathColor", &GameBGHandler::ChangePathColor},
    });
    return ops;
}

void GameBGHandler::awake() { inst = this; }
void GameBGHandler::start() {}
void GameBGHandler::update() {}
void GameBGHandler::ChangeMode() {}
void GameBGHandler::ChangeBackground(int) {}
void GameBGHandler::FadeOut() {}
void GameBGHandler::ChangePathColor() {}

void Background::start() {}
void Background::update() {}
void Background::InitializeSpeed() {}
void Background::Rotate() {}
