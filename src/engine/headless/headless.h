// The headless backend: a world with every engine service and no window, sound card or network.
// Frames run with a fixed unscaled frame time; the simulated ad network and the scripted web
// count only that time, and file work runs inline in the frame, so a seed and a frame time fix
// the whole run. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "engine/ads/ads.h"
#include "engine/core/local_clock.h"
#include "engine/core/scene.h"
#include "engine/net/reachability.h"
#include "engine/net/scripted_http.h"
#include "engine/os/os.h"
#include "engine/prefs/prefs.h"
#include "engine/replay/replay.h"

namespace vx {

struct HeadlessOptions {
    std::uint64_t seed = 1;
    std::optional<std::filesystem::path> prefsFile{};  // none: preferences in memory
    std::function<void()> afterPrefsWrite{};         // with prefsFile: SqlitePrefs::afterEachWrite
    std::filesystem::path dataDir{};                 // the app's persistent data folder
    double frameTime = 1.0 / 60;
    // Another HTTP client in place of the scripted web, a real one for velorix-sim --promo-url
    // say; web() then stays unused.
    std::function<std::unique_ptr<HttpClient>(World&)> httpClient{};
    // While HTTP transfers are running, each frame first waits (on the wall clock) until one of
    // them has finished, so a real client's answers take no game time and a script's waits mean
    // the same on any machine. The transfers' own time limits bound each wait.
    bool awaitTransfers = false;
    // Where the session's recording keeps the last and the best run (none by default).
    RecorderSettings recorder{};
    // A recorded session to play again in place of a new one: its seed, saved state (in memory),
    // screen and clock at launch, its adverts replayed; nothing is recorded.
    std::shared_ptr<const Recording> replaying{};
};

// Owns the world. Services it provides: Prefs, AdNetwork (simulated, on the frame clock), Os,
// Screen, HttpClient (scripted unless options.httpClient makes another), Reachability (offline
// until set), BackgroundJobs (inline), LocalClock (simulated: 2026-06-01 12:00:00 at launch, then
// unscaled frame time), Recorder (unless replaying).
class Headless {
public:
    explicit Headless(HeadlessOptions options = {});

    World& world() { return world_; }
    const HeadlessOptions& options() const { return options_; }
    Prefs& prefs() { return *prefs_; }
    SimulatedAdNetwork& ads() { return *ads_; }
    HeadlessOs& os() { return *os_; }
    ScriptedHttpClient& web() { return *web_; }
    HeadlessReachability& reachability() { return *reachability_; }
    SimulatedLocalClock& clock() { return *clock_; }

    void step();
    void runFrames(int count);
    // Frames until at least seconds of unscaled time have passed.
    void runSeconds(double seconds);
    // The whole frames that make at least seconds, counted so that long spans do not drift by
    // the rounding of a summed frame time.
    long framesIn(double seconds) const;

private:
    void awaitTransfers();

    HeadlessOptions options_;
    World world_;
    Prefs* prefs_ = nullptr;
    SimulatedAdNetwork* ads_ = nullptr;
    HeadlessOs* os_ = nullptr;
    std::unique_ptr<ScriptedHttpClient> unusedWeb_;  // with options.httpClient: web() is this one
    ScriptedHttpClient* web_ = nullptr;
    HeadlessReachability* reachability_ = nullptr;
    SimulatedLocalClock* clock_ = nullptr;
};

}  // namespace vx
