// One frame of the world with many live objects, each with a per-frame component and a pending
// scheduled call, beside the bare loop it should cost about as much as: the same update called
// virtually on each component, reaching the frame time through its owner.
#include <memory>
#include <string>
#include <vector>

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
BENCHMARK(BM_WorldStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

// The floor for the step above: objects with what a scene object holds (names, a transform,
// their components), each owning one component, updated in creation order.
struct BareWorld {
    double deltaTime = 1.0 / 60;
};
struct BareObject;
struct BareComponent {
    virtual ~BareComponent() = default;
    virtual void update() = 0;
    BareObject* owner = nullptr;
};
struct BareObject {
    BareWorld* world;
    std::string name = "spinner", tag;
    glm::vec3 position{0.0f}, scale{1.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    BareObject* parent = nullptr;
    std::vector<BareObject*> children;
    std::vector<std::unique_ptr<BareComponent>> components;
};
struct BareSpinner final : BareComponent {
    float angle = 0;
    void update() override { angle += static_cast<float>(owner->world->deltaTime); }
};

void BM_BareLoop(benchmark::State& state) {
    BareWorld world;
    std::vector<std::unique_ptr<BareObject>> objects;
    std::vector<BareComponent*> components;
    for (int i = 0; i < state.range(0); ++i) {
        BareObject& object = *objects.emplace_back(std::make_unique<BareObject>());
        object.world = &world;
        BareComponent& spinner = *object.components.emplace_back(std::make_unique<BareSpinner>());
        spinner.owner = &object;
        components.push_back(&spinner);
    }
    for (auto _ : state) {
        for (BareComponent* c : components) c->update();
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BareLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

}  // namespace
}  // namespace vx
