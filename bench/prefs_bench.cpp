// One preference write (committed to a SQLite file in a scratch folder) and one read.
#include <filesystem>

#include <benchmark/benchmark.h>

#include "engine/prefs/prefs.h"

namespace vx {
namespace {

std::filesystem::path scratchStore() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "velorix-prefs-bench";
    std::filesystem::remove_all(dir);
    return dir / "prefs.db";
}

void BM_PrefsWrite(benchmark::State& state) {
    SqlitePrefs prefs(scratchStore());
    int gems = 0;
    for (auto _ : state) prefs.setInt("Gemescount", ++gems);
}
BENCHMARK(BM_PrefsWrite)->Unit(benchmark::kMicrosecond);

void BM_PrefsRead(benchmark::State& state) {
    SqlitePrefs prefs(scratchStore());
    prefs.setInt("Gemescount", 40);
    for (auto _ : state) benchmark::DoNotOptimize(prefs.getInt("Gemescount"));
}
BENCHMARK(BM_PrefsRead)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vx
