// One frame of the world with many live objects, each with a per-frame component and a pending
// scheduled call: the cost should grow in line with the number of objects.
#include <benchmark/benchmark.h>

#include "engine/core/scene.h"

namespace vx {
namespace {

class Spinner : public Component {
    VX_COMPONENT(Spinner)
public:
    void Tick() { ++ticks; }
    const Operations& operations() const override {
        static const Operations ops = operationsOf<Spinner>({VX_OPERATION(Tick)});
        return ops;
    }
    int ticks = 0;
    float angle = 0;

protected:
    void start() override { invoke("Tick", 1e6); }  // stays pending for the whole run
    void update() override { angle += static_cast<float>(world().deltaTime()); }
};

void BM_WorldStep(benchmark::State& state) {
    World world;
    for (int i = 0; i < state.range(0); ++i) world.create("spinner").add<Spinner>();
    world.step(1.0 / 60);  // first frame: the start hooks schedule their calls
    for (auto _ : state) world.step(1.0 / 60);
    state.SetComplexityN(state.range(0));
    state.counters["objects"] = static_cast<double>(world.objectCount());
}
BENCHMARK(BM_WorldStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

}  // namespace
}  // namespace vx
