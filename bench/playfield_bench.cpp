// The play field's cost: one frame of a run well under way (the autoplay steering, waves at
// their floor pace, gems, effects, music), and a whole ten-minute autoplay session.
#include <benchmark/benchmark.h>

#include "app/console/playfield_console.h"
#include "app/wiring/autoplay_wiring.h"

using namespace vx::game;

namespace {

// Sixty seconds into a run that the autoplay, never misreading, keeps going.
static void BM_RunningFrame(benchmark::State& state) {
    vx::app::ConsoleRun session(vx::HeadlessOptions{.seed = 1});
    vx::World& world = session.world();
    vx::app::addAutoplay(world).misreadChance = 0;
    while (world.unscaledTime() < 70) session.frame();
    for (auto _ : state) session.frame();
    state.counters["objects"] = static_cast<double>(world.objectCount());
}
BENCHMARK(BM_RunningFrame)->Unit(benchmark::kMicrosecond);

// What `velorix-sim --autoplay --seconds 600` does, start-up included.
static void BM_AutoplayTenMinutes(benchmark::State& state) {
    for (auto _ : state) {
        vx::app::ConsoleRun session(vx::HeadlessOptions{.seed = 1});
        vx::app::AutoplaySummary summary = vx::app::runAutoplay(session, 600);
        state.counters["runs"] = summary.runs;
        state.counters["bestScore"] = summary.bestScore;
        state.counters["frames"] = static_cast<double>(summary.frames);
    }
}
BENCHMARK(BM_AutoplayTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
