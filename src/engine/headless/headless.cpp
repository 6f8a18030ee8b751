#include <cmath>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/headless/headless.h"
#include "engine/net/background.h"

namespace vx {
namespace {

std::unique_ptr<Prefs> openPrefs(const std::optional<std::filesystem::path>& file) {
    if (file) return std::make_unique<SqlitePrefs>(*file);
    return std::make_unique<MemoryPrefs>();
}

SimulatedAdSettings frameClockAds() {
    SimulatedAdSettings settings;
    settings.manualClock = true;
    settings.videoLength.reset();  // the console rewards and closes videos itself
    return settings;
}

}  // namespace

Headless::Headless(HeadlessOptions options) : options_(std::move(options)), world_(options_.seed) {
    log::init();
    prefs_ = &world_.provide<Prefs>(openPrefs(options_.prefsFile));
    auto ads = std::make_unique<SimulatedAdNetwork>(world_, frameClockAds());
    ads_ = ads.get();
    world_.provide<AdNetwork>(std::move(ads));
    auto os = std::make_unique<HeadlessOs>();
    os_ = os.get();
    os_->setPersistentDataPath(options_.dataDir);
    world_.provide<Os>(std::move(os));
    world_.service<Screen>();
    if (options_.httpClient) {
        world_.provide<HttpClient>(options_.httpClient(world_));
        unusedWeb_ = std::make_unique<ScriptedHttpClient>(world_);
        web_ = unusedWeb_.get();
    } else {
        web_ = &static_cast<ScriptedHttpClient&>(world_.provide<HttpClient>(std::make_unique<ScriptedHttpClient>(world_)));
    }
    reachability_ =
        &static_cast<HeadlessReachability&>(world_.provide<Reachability>(std::make_unique<HeadlessReachability>()));
    world_.provide(std::make_unique<BackgroundJobs>(world_, BackgroundJobs::Mode::Inline));
    auto clock = std::make_unique<SimulatedLocalClock>(world_);
    clock_ = clock.get();
    world_.provide<LocalClock>(std::move(clock));
}

void Headless::step() {
    // The network's clock moves first, so what falls due in this frame reaches its handlers
    // in this frame's input phase.
    ads_->advance(options_.frameTime);
    world_.step(options_.frameTime);
    if (options_.paceWhileFetching) keepPace();
}

void Headless::keepPace() {
    auto* http = world_.find<HttpClient>();
    if (!http || http->running() == 0) {
        pacedFrames_ = 0;
        return;
    }
    if (pacedFrames_++ == 0) epoch_ = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(epoch_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(pacedFrames_ * options_.frameTime)));
}

void Headless::runFrames(int count) {
    for (int i = 0; i < count; ++i) step();
}

void Headless::runSeconds(double seconds) {
    double end = world_.unscaledTime() + seconds - 1e-9;
    while (world_.unscaledTime() < end) step();
}

}  // namespace vx
