/*
 * Counts trigger contacts: an entry adds one to collisioncount, and Enable_Player sets it back to
 * zero. The answer of alive() does not depend on that count.
 */
#include "playfield/player_manager.h"

const vx::Operations& PlayerManager::operations() const {
    static const vx::Operations ops = vx::operationsOf<PlayerManager>({
        {"Enable_Player", &PlayerManager::Enable_Player},
        {"Particle_enable", &PlayerManager::Particle_enable},
    });
    return ops;
}

void PlayerManager::start() {}
void PlayerManager::onTriggerEnter(vx::GameObject&) { ++collisioncount; }
void PlayerManager::Enable_Player() { collisioncount = 0; }
void PlayerManager::Particle_enable() {}
bool PlayerManager::alive() const { return true; }
