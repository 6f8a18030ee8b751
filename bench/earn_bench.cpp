// The earn screen's cost: one frame with the screen open and its request in flight (the loader
// turning, the request polled), and one frame of a listed screen whose icons keep failing and
// backing off. Both must stay within the play field's running-frame budget (20 us headless).
#include <sstream>

#include <benchmark/benchmark.h>

#include "app/console/console.h"

namespace {

void runScript(vx::app::Session& session, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    session.run(in, out, err);
}

static void BM_EarnFrameRequestInFlight(benchmark::State& state) {
    vx::app::Session session(vx::HeadlessOptions{.seed = 1});
    runScript(session, "log expect Load From server\nads interstitial fill off\nwait 7.1\nnet online\nweb hang\n"
                       "click EarnButton\nframes 2");
    int frames = 0;
    for (auto _ : state) {
        session.frame();
        // The request ends at its 20-second limit; the screen is opened again for a new one.
        if (++frames % 1000 == 0 && session.backend().web().pending() == 0) {
            state.PauseTiming();
            runScript(session, "key back\nclick EarnButton\nframes 2");
            state.ResumeTiming();
        }
    }
    state.counters["pending"] = session.backend().web().pending();
}
BENCHMARK(BM_EarnFrameRequestInFlight)->Unit(benchmark::kMicrosecond);

static void BM_EarnFrameListed(benchmark::State& state) {
    vx::app::Session session(vx::HeadlessOptions{.seed = 1});
    runScript(session,
              "log expect Load From server\nads interstitial fill off\nwait 7.1\nnet online\nweb icons fail\n"
              R"(web answer 200 {"url":"http://icons.example/","list":[)"
              R"({"nm":"A","ds":"a","ic":"a.png","id":"com.example.a"},{"nm":"B","ds":"b","ic":"b.png","id":"com.example.b"},)"
              R"({"nm":"C","ds":"c","ic":"c.png","id":"com.example.c"},{"nm":"D","ds":"d","ic":"d.png","id":"com.example.d"}]})"
              "\nclick EarnButton\nwait 2");
    for (auto _ : state) session.frame();
}
BENCHMARK(BM_EarnFrameListed)->Unit(benchmark::kMicrosecond);

}  // namespace
