// A session's recording: what it costs a frame to record (a run in play, with the game's state
// checked every 60 frames, and a tap or a key now and then), its size, and how fast a
// ten-minute session plays again headless, as times real time.
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "app/console/playfield_console.h"
#include "app/wiring/autoplay_wiring.h"
#include "app/wiring/replay_wiring.h"

namespace {

// The recorder's own work at the start of a frame of a run in play: its input (a lane key every
// half second, a tap a second), the step, the screen and the check every 60 frames.
static void BM_RecordAFrame(benchmark::State& state) {
    vx::app::ConsoleRun session(vx::HeadlessOptions{.seed = 1});
    vx::World& world = session.world();
    vx::app::addAutoplay(world).misreadChance = 0;
    while (world.unscaledTime() < 20) session.frame();
    vx::Recorder& recorder = *world.find<vx::Recorder>();
    long frame = 0;
    for (auto _ : state) {
        ++frame;
        if (frame % 30 == 0) world.input().pressKey(vx::Key::Left);
        if (frame % 60 == 0) world.input().pointer({vx::PointerEvent::Kind::Press, {270, 400}});
        recorder.frameStarts(1.0 / 60);
        world.input().clear();
    }
    state.counters["bytes a minute"] = double(vx::encodeRecording(recorder.recording()).size()) * 3600 / double(frame);
}
BENCHMARK(BM_RecordAFrame)->Unit(benchmark::kNanosecond);

// A ten-minute session of the autoplay, recorded, then played again and checked.
static void BM_ReplayTenMinutes(benchmark::State& state) {
    vx::app::ConsoleRun session(vx::HeadlessOptions{.seed = 1});
    vx::app::runAutoplay(session, 600);
    session.world().makeCurrent();
    std::string bytes = session.world().find<vx::Recorder>()->snapshot();
    vx::Recording recording = vx::decodeRecording(bytes);
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        vx::app::ReplayVerdict verdict = vx::app::verifyReplay(recording);
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!verdict.asRecorded) state.SkipWithError(verdict.report.c_str());
        state.counters["times real time"] = 600 / wall;
    }
    state.counters["file bytes"] = double(bytes.size());
}
BENCHMARK(BM_ReplayTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
