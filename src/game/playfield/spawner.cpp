/*
 * Runs the waves as a chain of timed calls: Spawn drops one obstacle per lane, shortens the gap,
 * then schedules a gem group and the next Spawn. cancelrunninginvok breaks the chain, while the
 * sweeps at the end freeze or remove the copies already dropped. Those sweeps go by child index,
 * so the fixed children must stay first under this object and every copy must be parented to it.
 */
#include "game/playfield/spawner.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>
#include <spdlog/spdlog.h>

#include "game/flow/game_manager.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"

namespace vx::game {

void Spawner::awake() { inst = this; }

const vx::Operations& Spawner::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(Spawn),
        VX_OPERATION(Spawngemes),
        VX_OPERATION(cancelrunninginvok),
        VX_OPERATION(Destroy_All_Clone_at_gameover),
        VX_OPERATION(Sleep_All_Clone_at_gameover),
    });
    return ops;
}

namespace {

// Three pairwise different indices below n, drawn one after the other.
void chooseThreeDifferent(vx::Random& random, int n, int& first, int& second, int& third) {
    first = random.range(0, n);
    do second = random.range(0, n);
    while (second == first);
    do third = random.range(0, n);
    while (third == first || third == second);
}

}  // namespace

void Spawner::ChooseObstacles() {
    chooseThreeDifferent(world().random(), static_cast<int>(obstacles.size()), randomObst1, randomObst2, randomObst3);
}

void Spawner::ChooseColors() {
    chooseThreeDifferent(world().random(), static_cast<int>(colors.size()), randomCol1, randomCol2, randomCol3);
}

void Spawner::Spawn() {
    if (obstacles.size() < 3 || spawnPositions.size() != 3) {
        spdlog::error("Spawner needs three obstacle templates and three spawn points");
        // Leaves before the next Spawn is scheduled, so a failed check also ends the chain of
        // waves.
        return;
    }
    ChooseObstacles();
    const std::array<int, 3> templateList{randomObst1, randomObst2, randomObst3};
    // Drawn in both colour modes, but used only when the wave is tinted.
    ChooseColors();
    const std::array<int, 3> colourList{randomCol1, randomCol2, randomCol3};
    const GameManager* game = GameManager::inst.need();
    const bool tinted = game && !game->modeIsNormal;
    for (std::size_t j = 0; j < spawnPositions.size(); ++j) {
        vx::GameObject* point = spawnPositions[j].need("Spawner spawn point");
        // A lost point costs its lane one obstacle; the other lanes and the schedule carry on.
        if (!point) continue;
        vx::GameObject& copy = world().instantiate(*obstacles[static_cast<std::size_t>(templateList[j])],
                                                   point->transform().position(), glm::quat(1, 0, 0, 0));
        copy.transform().setParent(&transform());
        lastWave[j] = copy.tag;
        if (tinted)
            if (auto* renderer = copy.getInChildren<vx::MeshRenderer>())
                renderer->material().color = colors[static_cast<std::size_t>(colourList[j])];
    }

    float shorter = timeBetweenSpawns - timeReduce;
    // A step that would pass the floor is refused whole, not clamped: at 1.04 the step to 0.99 is
    // dropped and the gap stays 1.04.
    if (shorter >= minTimeBetweenSpawns) timeBetweenSpawns = shorter;

    const float t = timeBetweenSpawns;
    // Later waves book gems one gap ahead, so the first wave has to fill its own gap as well.
    if (first_gemes_spawn == 1) {
        invoke("Spawngemes", world().random().range(0.5f, t - 0.5f));
        ++first_gemes_spawn;
    }
    // Lands between the next wave and the one after it. With t = 2.15 the gems come 2.65 to 3.8 s
    // from now, while those waves come at 2.15 and 4.25. At t = 1.0 the range shrinks to the
    // single value 0.5.
    invoke("Spawngemes", t + world().random().range(0.5f, t - 0.5f));
    invoke("Spawn", t);
}

void Spawner::Spawngemes() {
    if (!gemes || spawnPositions.size() != 3) return;
    // A shuffled lane order keeps two gems of one group out of the same lane.
    const std::vector<int> order = GenerateRandom(0, 3);
    const glm::quat turned = glm::quat(glm::radians(glm::vec3(-90.0f, 0.0f, 0.0f)));
    // A fresh draw of 1..3 before each gem: a second follows with odds 2/3, a third with 1/3.
    int placed = 0;
    // The draw is at most 3, so the loop ends at placed = 3 and never reads past the order list.
    while (placed < world().random().range(1, 4)) {
        vx::GameObject* point = spawnPositions[static_cast<std::size_t>(order[static_cast<std::size_t>(placed)])].need(
            "Spawner spawn point");
        ++placed;
        if (!point) continue;
        vx::GameObject& gem = world().instantiate(*gemes, point->transform().position(), turned);
        gem.transform().setParent(&transform());
    }
}

std::vector<int> Spawner::GenerateRandom(int min, int max) {
    std::vector<int> list;
    // Must come before the cast below, where a negative difference would wrap to a huge count.
    if (min >= max) return list;
    const auto count = static_cast<std::size_t>(max - min);
    while (list.size() < count) {
        int n = world().random().range(min, max);
        if (std::find(list.begin(), list.end(), n) == list.end()) list.push_back(n);
    }
    return list;
}

void Spawner::cancelrunninginvok() {
    cancelInvoke("Spawn");
    cancelInvoke("Spawngemes");
}

void Spawner::Destroy_All_Clone_at_gameover() {
    vx::Transform& root = transform();
    // destroy() only marks a copy and leaves it in place for now, so the index can climb without
    // skipping any.
    for (int i = kFixedChildren; i < root.childCount(); ++i) world().destroy(root.child(i)->gameObject());
    // Assets are shared pointers, freed with their last user: nothing more to collect here.
}

void Spawner::Sleep_All_Clone_at_gameover() {
    vx::Transform& root = transform();
    // Children without a rigid body are passed over. A copy put to sleep before its start() stays
    // asleep, as push() sees to that.
    for (int i = kFixedChildren; i < root.childCount(); ++i)
        if (auto* body = root.child(i)->gameObject().get<vx::Rigidbody>()) body->sleep();
}

}  // namespace vx::game
