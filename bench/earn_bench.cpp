// The earn screen's cost: one frame with the screen open and its request in flight (the loader
// turning, the request polled), and one frame of a listed screen whose icons keep failing and
// backing off. Both must stay within the play field's running-frame budget (20 us headless).
// And a frame of a long list walked with the keys, a key every frame: the focus found among
// the rows built, the view scrolled, rows given to the games that come into sight.
// And one opening of the screen on a stored answer built to cost (an object of N members and
// 150 long games, inside the 1 MiB cap): read, cut and listed in well under a second. And the
// decoding of an icon whose colour profile inflates to 500 MiB, with the peak memory it adds.
#include <sstream>
#include <string>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "app/console/console.h"
#include "game/earn/earn_screen_manager.h"
#include "engine/net/png.h"
#include "support/hostile_png.h"

namespace {

void runScript(vx::app::ConsoleRun& session, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    session.run(in, out, err);
}

static void BM_EarnFrameRequestInFlight(benchmark::State& state) {
    vx::app::ConsoleRun session(vx::HeadlessOptions{.seed = 1});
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
    vx::app::ConsoleRun session(vx::HeadlessOptions{.seed = 1});
    runScript(session,
              "log expect Load From server\nads interstitial fill off\nwait 7.1\nnet online\nweb icons fail\n"
              R"(web answer 200 {"url":"http://icons.example/","list":[)"
              R"({"nm":"A","ds":"a","ic":"a.png","id":"com.example.a"},{"nm":"B","ds":"b","ic":"b.png","id":"com.example.b"},)"
              R"({"nm":"C","ds":"c","ic":"c.png","id":"com.example.c"},{"nm":"D","ds":"d","ic":"d.png","id":"com.example.d"}]})"
              "\nclick EarnButton\nwait 2");
    for (auto _ : state) session.frame();
}
BENCHMARK(BM_EarnFrameListed)->Unit(benchmark::kMicrosecond);

std::string costlyAnswer(int members) {
    std::string text = R"({"url":"http://icons.example/","list":[)";
    std::string longText(300, 'x');
    for (int i = 0; i < 150; ++i)
        text += R"({"nm":")" + longText + R"(","ds":")" + longText + R"(","ic":"g)" + std::to_string(i) +
                R"(.png","id":"com.example.g)" + std::to_string(i) + "\"},";
    text.back() = ']';
    for (int i = 0; i < members; ++i) text += ",\"m" + std::to_string(i) + "\":0";
    return text + "}";
}

// A listed screen walked with the keys, a row a frame, down through every listed game and back:
// an answer of N games (the screen lists the first 100), the rows in sight built and reused.
static void BM_EarnFrameScrollingLongList(benchmark::State& state) {
    vx::app::ConsoleRun session(vx::HeadlessOptions{.seed = 1});
    runScript(session, "log expect Load From server\nlog expect games listed\nads interstitial fill off\nwait 7.1\n"
                       "net online\nweb icons fail");
    std::string answer = R"({"url":"http://icons.example/","list":[)";
    for (int i = 0; i < state.range(0); ++i)
        answer += R"({"nm":"Game )" + std::to_string(i) + R"(","ds":"A promoted game","ic":"g)" + std::to_string(i) +
                  R"(.png","id":"com.example.g)" + std::to_string(i) + "\"},";
    answer.back() = ']';
    session.backend().web().answer(200, answer + "}");
    runScript(session, "click EarnButton\nwait 1");
    int frames = 0;
    for (auto _ : state) {
        session.world().input().pressKey((frames++ / 100) % 2 ? vx::Key::Up : vx::Key::Down);
        session.frame();
    }
    state.counters["rowsBuilt"] = static_cast<double>(vx::game::EarnScreenManager::inst.get()->rows().size());
}
BENCHMARK(BM_EarnFrameScrollingLongList)->Arg(2000)->Unit(benchmark::kMicrosecond);

// From the tap to the listed rows, the answer read from the store (a second opening that day).
static void BM_EarnOpenCostlyAnswer(benchmark::State& state) {
    vx::app::ConsoleRun session(vx::HeadlessOptions{.seed = 1});
    runScript(session, "log expect Load From server\nlog expect Load local\nlog expect games listed\nlog expect values cut\n"
                       "ads interstitial fill off\nwait 7.1\nnet online\nweb icons fail");
    std::string answer = costlyAnswer(static_cast<int>(state.range(0)));
    session.backend().web().answer(200, answer);
    runScript(session, "click EarnButton\nwait 1\nclick CloseButton\nframes 2");
    for (auto _ : state) runScript(session, "click EarnButton\nwait 0.45\nclick CloseButton\nframes 2");
    state.counters["bytes"] = static_cast<double>(answer.size());
}
BENCHMARK(BM_EarnOpenCostlyAnswer)->Arg(10000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

static void BM_DecodeIconWithInflatingProfile(benchmark::State& state) {
    std::string png = vx::test::pngWithInflatingChunk("iCCP", 500);
    long before = peakResidentKiB();
    for (auto _ : state) benchmark::DoNotOptimize(vx::decodePng(png));
    state.counters["fileKiB"] = static_cast<double>(png.size()) / 1024;
    state.counters["peakGrowthMiB"] = static_cast<double>(peakResidentKiB() - before) / 1024;
}
BENCHMARK(BM_DecodeIconWithInflatingProfile)->Unit(benchmark::kMillisecond);

}  // namespace
