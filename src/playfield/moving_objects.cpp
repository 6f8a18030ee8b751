/*
 * Removes objects from the play field: ObjectDestroyer destroys whatever enters its trigger, and
 * DestroyMe destroys its own object after a delay.
 */
#include "playfield/moving_objects.h"

void ObstacleMovement::start() {}
void ObstacleMovement::Sleep_Obstacle_rigidbody() {}
void GemesControl::start() {}
void GemesControl::update() {}
void GemesControl::onTriggerEnter(vx::GameObject&) {}
void GemesControl::Sleep_Gemes_rigidbody() {}
void Gemesspritesanimation::start() {}
void Gemesspritesanimation::update() {}
void Gemesspritesanimation::onDestroy() {}
void ObjectDestroyer::onTriggerEnter(vx::GameObject& other) { world().destroy(other); }

const vx::Operations& DestroyMe::operations() const {
    static const vx::Operations ops = vx::operationsOf<DestroyMe>({{"DestroyThis", &DestroyMe::DestroyThis}});
    return ops;
}
// Schedules by name, so the string has to match the entry in operations(); destyroyTime is the
// delay.
void DestroyMe::start() { invoke("DestroyThis", destyroyTime); }
void DestroyMe::DestroyThis() { world().destroy(gameObject()); }
