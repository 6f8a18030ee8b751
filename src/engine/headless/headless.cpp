#include <chrono>
#include <cmath>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/headless/headless.h"
#include "engine/net/background.h"

namespace vx {
namespace {

std::unique_ptr<Prefs> openPrefs(const HeadlessOptions& options) {
    if (!options.prefsFile) return std::make_unique<MemoryPrefs>();
    auto store = std::make_unique<SqlitePrefs>(*options.prefsFile);
    store->afterEachWrite(options.afterPrefsWrite);
    return store;
}

SimulatedAdSettings frameClockAds(bool replayed) {
    SimulatedAdSettings settings;
    settings.manualClock = true;
    settings.videoLength.reset();  // the console rewards and closes videos itself
    settings.replayed = replayed;
    return settings;
}

RecorderSettings recorderSettings(const HeadlessOptions& options) {
    RecorderSettings settings = options.recorder;
    settings.tick = options.frameTime;
    return settings;
}

std::uint64_t seedOf(const HeadlessOptions& options) { return options.replaying ? options.replaying->seed : options.seed; }

}  // namespace

Headless::Headless(HeadlessOptions options) : options_(std::move(options)), world_(seedOf(options_)) {
    log::init();
    prefs_ = &world_.provide<Prefs>(openPrefs(options_));
    auto ads = std::make_unique<SimulatedAdNetwork>(world_, frameClockAds(options_.replaying != nullptr));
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
    if (options_.replaying)
        setUpReplayWorld(world_, *options_.replaying);
    else
        world_.provide(std::make_unique<Recorder>(world_, options_.seed, recorderSettings(options_)));
}

void Headless::step() {
    // The network's clock moves first, so what falls due in this frame reaches its handlers
    // in this frame's input phase.
    if (options_.awaitTransfers) awaitTransfers();
    ads_->advance(options_.frameTime);
    world_.step(options_.frameTime);
}

void Headless::awaitTransfers() {
    auto* http = world_.find<HttpClient>();
    if (!http) return;
    // Past the longest time limit a transfer may have, something is wrong with the client: the
    // frame goes on rather than hang the run.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (http->running() > 0 && !http->finishedInBackground() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Headless::runFrames(int count) {
    for (int i = 0; i < count; ++i) step();
}

void Headless::runSeconds(double seconds) {
    for (long i = framesIn(seconds); i > 0; --i) step();
}

long Headless::framesIn(double seconds) const {
    return std::max(0L, long(std::ceil(seconds / options_.frameTime - 1e-6)));
}

}  // namespace vx
