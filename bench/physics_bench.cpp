// Physics cost per frame in a scene shaped like a run: the ball, the track, the kill zone and a
// field of pushed obstacles and gems coasting through three lanes, up to about a hundred colliders.
#include <benchmark/benchmark.h>

#include "engine/physics/physics.h"

namespace {

void buildRun(vx::World& world, int movers) {
    auto trigger = [&](const char* name, glm::vec3 position, glm::vec3 size) -> vx::GameObject& {
        vx::GameObject& o = world.create(name);
        o.transform().localPosition = position;
        auto& box = o.add<vx::BoxCollider>();
        box.size = size;
        box.isTrigger = true;
        return o;
    };
    vx::GameObject& ball = world.create("ball");
    ball.add<vx::SphereCollider>().isTrigger = true;
    ball.add<vx::Rigidbody>().isKinematic = true;
    trigger("track", {0, -0.6f, 0}, {9, 0.2f, 400});
    trigger("killzone", {0, 0, -10}, {20, 10, 1});
    vx::GameObject& spawner = world.create("spawner");
    for (int i = 0; i < movers; ++i) {
        vx::GameObject& o = world.create("mover", &spawner.transform());
        o.transform().localPosition = {static_cast<float>(i % 3 - 1) * 3.0f, 0, 5.0f + 2.0f * i};
        o.add<vx::BoxCollider>().isTrigger = i % 4 == 0;  // the gems are triggers
        auto& body = o.add<vx::Rigidbody>();
        body.drag = 0.1f;
        body.addForce({0, 0, -500});
    }
}

void BM_PhysicsFrame(benchmark::State& state) {
    vx::World world;
    buildRun(world, static_cast<int>(state.range(0)));
    world.step(1.0 / 60.0);
    for (auto _ : state) world.step(1.0 / 60.0);
    state.counters["colliders"] = static_cast<double>(state.range(0) + 3);
}
BENCHMARK(BM_PhysicsFrame)->Arg(30)->Arg(97)->Unit(benchmark::kMicrosecond);

}  // namespace
