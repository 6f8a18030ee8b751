// What a console script costs: launching the game to its home screen, and the state dump that
// every expect builds.
#include <sstream>

#include <benchmark/benchmark.h>

#include "app/console/console.h"

namespace {

void runLines(vx::app::ConsoleRun& session, const char* script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    session.run(in, out, err);
}

void BM_LaunchToHomeScreen(benchmark::State& state) {
    for (auto _ : state) {
        vx::app::ConsoleRun session({});
        runLines(session, "ads interstitial fill off\nwait 7.1\n");
    }
}
BENCHMARK(BM_LaunchToHomeScreen)->Unit(benchmark::kMillisecond);

void BM_DumpDuringARun(benchmark::State& state) {
    vx::app::ConsoleRun session({});
    runLines(session, "ads interstitial fill off\nwait 7.1\nclick StartButton\nwait 1\n");
    for (auto _ : state) benchmark::DoNotOptimize(session.dump());
}
BENCHMARK(BM_DumpDuringARun)->Unit(benchmark::kMicrosecond);

}  // namespace
