// The spawner: drops waves of three obstacles (one per shape, in random lanes) on a schedule
// whose interval shrinks wave by wave to a floor, and groups of gems between the waves. Every
// copy lives under the spawner's object, after its three fixed children, so two sweeps reach
// them all: a freeze at a death and a removal on restart, continue and home.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/instance_slot.h"
#include "engine/core/scene.h"
#include "game/playfield/shapes.h"

namespace vx::game {

class Spawner final : public vx::Component {
    VX_COMPONENT(Spawner)
public:
    static inline vx::InstanceSlot<Spawner> inst;

    std::vector<const vx::Template*> obstacles;  // one per shape tag; at least three
    const vx::Template* gemes = nullptr;
    std::vector<vx::Handle<vx::GameObject>> spawnPositions;  // one per lane, exactly three

    // Pacing. The first gap is 2.15 s, which at the obstacles' speed leaves more than a second
    // and a half to read a wave and cross two lanes. Each wave takes 0.05 s off, so the floor
    // comes after about 24 waves (four colour modes in). At the 1.0 s floor a wave follows the
    // last one 16 units behind: about 0.8 s from the moment the passed wave clears the ball,
    // enough for a quarter-second reaction and a full two-lane move of 2 x 0.25 s. Hard, fair.
    float timeBetweenSpawns = 2.2f;
    float timeReduce = 0.05f;
    float minTimeBetweenSpawns = 1.0f;

    int randomObst1 = 0, randomObst2 = 0, randomObst3 = 0;
    int randomCol1 = 0, randomCol2 = 0, randomCol3 = 0;
    const std::array<glm::vec4, 3> colors = tintColours;
    int first_gemes_spawn = 1;

    // The tags of the latest wave, by spawn point (for the console's dump).
    std::array<std::string, 3> lastWave;

    void Spawn();
    void ChooseObstacles();
    void ChooseColors();
    void Spawngemes();
    // Every whole number of [min, max) once, in random order; empty when min >= max.
    std::vector<int> GenerateRandom(int min, int max);
    void cancelrunninginvok();
    void Destroy_All_Clone_at_gameover();
    void Sleep_All_Clone_at_gameover();

    // Spawned copies: the spawner object's children after the three fixed ones.
    static constexpr int kFixedChildren = 3;

    const vx::Operations& operations() const override;

protected:
    void awake() override;
};

}  // namespace vx::game
