#include <algorithm>
#include <array>
#include <utility>

#include "engine/ads/ads.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"

namespace vx {
namespace {

constexpr std::array<std::string_view, 3> kKindNames{"interstitial", "rewarded", "banner"};
constexpr std::array<std::string_view, 6> kStateNames{"none", "loading", "loaded", "showing", "hidden", "shown"};
// Summed frame times fall a hair short of round numbers; a due time gets this much slack.
constexpr double kSlack = 1e-9;
// A WebAssembly build without threads (servable from any static host) has no worker: the timers
// run on the main thread, when the frame drains the events.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kWorkerThread = false;
#else
constexpr bool kWorkerThread = true;
#endif

}  // namespace

std::string_view adKindName(AdKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }
std::string_view adStateName(AdState state) { return kStateNames[static_cast<std::size_t>(state)]; }

std::optional<AdKind> adKindNamed(std::string_view name) {
    for (std::size_t i = 0; i < kKindNames.size(); ++i)
        if (kKindNames[i] == name) return static_cast<AdKind>(i);
    return std::nullopt;
}

class SimulatedAdNetwork::Banner final : public BannerAd {
public:
    explicit Banner(SimulatedAdNetwork& network) : network_(network) {}
    void load(const AdRequest&) override { network_.load(AdKind::Banner, unitId); }
    void show() override { network_.hideBanner(false); }
    void hide() override { network_.hideBanner(true); }
    float heightInPixels() const override {
        AdState state = network_.state(AdKind::Banner);
        return state == AdState::Shown || state == AdState::Hidden ? network_.bannerHeightInPixels() : 0.0f;
    }
    void destroy() override { network_.reset(AdKind::Banner); }

    std::string unitId;
    AdSize size;

private:
    SimulatedAdNetwork& network_;
};

class SimulatedAdNetwork::Interstitial final : public InterstitialAd {
public:
    explicit Interstitial(SimulatedAdNetwork& network) : network_(network) {}
    void load(const AdRequest&) override { network_.load(AdKind::Interstitial, unitId); }
    bool isLoaded() const override { return network_.state(AdKind::Interstitial) == AdState::Loaded; }
    void show() override { network_.show(AdKind::Interstitial); }
    void destroy() override { network_.reset(AdKind::Interstitial); }

    void clearHandlers() {
        loaded.clear(), failedToLoad.clear(), opening.clear(), closed.clear(), leavingApplication.clear();
    }

    std::string unitId;

private:
    SimulatedAdNetwork& network_;
};

class SimulatedAdNetwork::Rewarded final : public RewardedVideoAd {
public:
    explicit Rewarded(SimulatedAdNetwork& network) : network_(network) {}
    void load(const AdRequest&, std::string unit) override {
        unitId = std::move(unit);
        network_.load(AdKind::Rewarded, unitId);
    }
    bool isLoaded() const override { return network_.state(AdKind::Rewarded) == AdState::Loaded; }
    void show() override { network_.show(AdKind::Rewarded); }

    std::string unitId;

private:
    SimulatedAdNetwork& network_;
};

SimulatedAdNetwork::SimulatedAdNetwork(World& world, SimulatedAdSettings settings)
    : world_(world),
      settings_(std::move(settings)),
      banner_(std::make_unique<Banner>(*this)),
      interstitial_(std::make_unique<Interstitial>(*this)),
      rewarded_(std::make_unique<Rewarded>(*this)) {
    slot(AdKind::Interstitial).loadDelay = settings_.interstitialLoadDelay;
    slot(AdKind::Rewarded).loadDelay = settings_.rewardedLoadDelay;
    slot(AdKind::Banner).loadDelay = settings_.bannerLoadDelay;
    if (kWorkerThread && !settings_.manualClock && !settings_.replayed) worker_ = std::thread([this] { workerLoop(); });
    system_ = world.addSystem<&SimulatedAdNetwork::dispatchEvents>(SystemOrder::AdEvents, *this);
}

SimulatedAdNetwork::~SimulatedAdNetwork() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void SimulatedAdNetwork::initialize(std::function<void()> onInitialized) {
    std::lock_guard lock(mutex_);
    onInitialized_ = std::move(onInitialized);
    schedule(std::nullopt, 0, [this](Slot*) { raise(std::nullopt, AdEventCode::Initialized); });
}

float SimulatedAdNetwork::bannerHeightInPixels() const {
    const Screen* screen = world_.find<Screen>();
    return float(banner_->size.height) * (screen ? screen->pixelsPerPoint : 1.0f);
}

// Nothing is drawn here, so the position does not matter; the height is what the game reads.
BannerAd& SimulatedAdNetwork::createBanner(std::string unitId, AdSize size, AdPosition) {
    reset(AdKind::Banner);
    banner_->unitId = std::move(unitId);
    banner_->size = size;
    return *banner_;
}

InterstitialAd& SimulatedAdNetwork::createInterstitial(std::string unitId) {
    reset(AdKind::Interstitial);
    interstitial_->clearHandlers();
    interstitial_->unitId = std::move(unitId);
    return *interstitial_;
}

RewardedVideoAd& SimulatedAdNetwork::rewardedVideo() { return *rewarded_; }

AdState SimulatedAdNetwork::state(AdKind kind) const {
    std::lock_guard lock(mutex_);
    return view_[static_cast<int>(kind)];
}

void SimulatedAdNetwork::setFill(AdKind kind, bool fill) {
    std::lock_guard lock(mutex_);
    slot(kind).fill = fill;
}

void SimulatedAdNetwork::setLoadDelay(AdKind kind, double seconds) {
    std::lock_guard lock(mutex_);
    slot(kind).loadDelay = seconds;
}

void SimulatedAdNetwork::setVideoLength(std::optional<double> seconds) {
    std::lock_guard lock(mutex_);
    settings_.videoLength = seconds;
}

// A replayed network takes the player's actions as done: the recording brings what they led to.
bool SimulatedAdNetwork::reward() {
    std::lock_guard lock(mutex_);
    if (settings_.replayed) return true;
    Slot& video = slot(AdKind::Rewarded);
    if (video.state != AdState::Showing || video.closing) {
        spdlog::warn("Ads: no rewarded video on show to reward");
        return false;
    }
    schedule(AdKind::Rewarded, 0, [this](Slot*) { raise(AdKind::Rewarded, AdEventCode::Rewarded); });
    return true;
}

bool SimulatedAdNetwork::close() {
    std::lock_guard lock(mutex_);
    if (settings_.replayed) return true;
    std::optional<AdKind> target;
    for (std::optional<AdKind> kind : {onShow_, std::optional(AdKind::Rewarded), std::optional(AdKind::Interstitial)})
        if (!target && kind && slot(*kind).state == AdState::Showing && !slot(*kind).closing) target = kind;
    if (!target) {
        spdlog::warn("Ads: no advert on show to close");
        return false;
    }
    AdKind kind = *target;
    slot(kind).closing = true;
    schedule(kind, 0, [this, kind](Slot* showing) {
        showing->state = AdState::None;
        showing->closing = false;
        ++showing->session;  // a pending end of the video no longer applies
        raise(kind, AdEventCode::Closed);
    });
    return true;
}

void SimulatedAdNetwork::advance(double seconds) {
    std::lock_guard lock(mutex_);
    if (!settings_.manualClock || settings_.replayed) return;
    manualClock_ += seconds;
    runDue();
}

void SimulatedAdNetwork::replayFrame(const std::optional<AdStates>& states,
                                     const std::vector<std::pair<std::optional<AdKind>, AdEventCode>>& events) {
    std::lock_guard lock(mutex_);
    if (!VX_ASSERT(settings_.replayed, "replayFrame on a network that is not replayed")) return;
    if (states)
        for (int i = 0; i < 3; ++i) slots_[i].state = (*states)[i];
    for (auto [kind, code] : events) raise(kind, code);
}

void SimulatedAdNetwork::dispatchEvents() {
    std::vector<Queued> batch;
    AdStates seen;
    {
        std::lock_guard lock(mutex_);
        if (!kWorkerThread && !settings_.manualClock && !settings_.replayed) runDue();
        batch.swap(queue_);
        seen = view_;
        for (int i = 0; i < 3; ++i) view_[i] = slots_[i].state;
    }
    if (observer_ && seen != view_) observer_->adStates(view_);
    for (Queued& queued : batch) {
        if (queued.kind) {
            std::lock_guard lock(mutex_);
            if (slot(*queued.kind).generation != queued.generation) continue;  // its advert was replaced
        }
        if (observer_) observer_->adEvent(queued.kind, queued.code);
        fire(queued.kind, queued.code);
    }
}

void SimulatedAdNetwork::load(AdKind kind, std::string_view unitId) {
    std::lock_guard lock(mutex_);
    Slot& ad = slot(kind);
    if (ad.state != AdState::None) {
        spdlog::debug("Ads: {} load ignored, it is {}", adKindName(kind), adStateName(ad.state));
        return;
    }
    spdlog::debug("Ads: loading {} {}", adKindName(kind), unitId);
    ad.state = AdState::Loading;
    ++ad.session;
    schedule(kind, ad.loadDelay, [this, kind](Slot* loading) {
        if (!loading->fill) {
            loading->state = AdState::None;
            if (kind != AdKind::Banner) raise(kind, AdEventCode::FailedToLoad);
            return;
        }
        if (kind == AdKind::Banner) {
            loading->state = loading->visible ? AdState::Shown : AdState::Hidden;
            return;
        }
        loading->state = AdState::Loaded;
        raise(kind, AdEventCode::Loaded);
    });
    showView(kind);
}

void SimulatedAdNetwork::show(AdKind kind) {
    std::lock_guard lock(mutex_);
    Slot& ad = slot(kind);
    if (ad.state != AdState::Loaded) {
        spdlog::warn("Ads: {} show ignored, it is {}", adKindName(kind), adStateName(ad.state));
        return;
    }
    spdlog::debug("Ads: showing {}", adKindName(kind));
    ad.state = AdState::Showing;
    ++ad.session;
    onShow_ = kind;
    showView(kind);
    if (kind == AdKind::Interstitial) {
        schedule(kind, 0, [this](Slot*) { raise(AdKind::Interstitial, AdEventCode::Opening); });
        return;
    }
    schedule(kind, 0, [this](Slot*) {
        raise(AdKind::Rewarded, AdEventCode::Opening);
        raise(AdKind::Rewarded, AdEventCode::Started);
    });
    if (settings_.videoLength)
        schedule(kind, *settings_.videoLength, [this](Slot*) { raise(AdKind::Rewarded, AdEventCode::Rewarded); });
}

void SimulatedAdNetwork::hideBanner(bool hidden) {
    std::lock_guard lock(mutex_);
    Slot& banner = slot(AdKind::Banner);
    banner.visible = !hidden;
    if (banner.state == AdState::Shown || banner.state == AdState::Hidden)
        banner.state = hidden ? AdState::Hidden : AdState::Shown;
    showView(AdKind::Banner);
}

void SimulatedAdNetwork::reset(AdKind kind) {
    std::lock_guard lock(mutex_);
    Slot& ad = slot(kind);
    double delay = ad.loadDelay;
    bool fill = ad.fill;
    std::uint64_t session = ad.session, generation = ad.generation;
    ad = Slot{};
    ad.loadDelay = delay, ad.fill = fill;
    ad.session = session + 1, ad.generation = generation + 1;
    showView(kind);
}

void SimulatedAdNetwork::schedule(std::optional<AdKind> kind, double delay, std::function<void(Slot*)> action) {
    timers_.push_back({now() + delay, timerSeq_++, kind, kind ? slot(*kind).session : 0, std::move(action)});
    wake_.notify_all();
}

void SimulatedAdNetwork::raise(std::optional<AdKind> kind, AdEventCode code) {
    queue_.push_back({kind, kind ? slot(*kind).generation : 0, code});
}

// On the main thread, without the lock: handlers may call the network.
void SimulatedAdNetwork::fire(std::optional<AdKind> kind, AdEventCode code) {
    if (!kind) {
        if (code == AdEventCode::Initialized && onInitialized_) onInitialized_();
        return;
    }
    if (*kind == AdKind::Interstitial) {
        InterstitialAd& ad = *interstitial_;
        switch (code) {
        case AdEventCode::Loaded: ad.loaded.raise(); break;
        case AdEventCode::FailedToLoad: ad.failedToLoad.raise(AdError{"No fill"}); break;
        case AdEventCode::Opening: ad.opening.raise(); break;
        case AdEventCode::Closed: ad.closed.raise(); break;
        default: break;
        }
    } else if (*kind == AdKind::Rewarded) {
        RewardedVideoAd& ad = *rewarded_;
        switch (code) {
        case AdEventCode::Loaded: ad.loaded.raise(); break;
        case AdEventCode::FailedToLoad: ad.failedToLoad.raise(AdError{"No fill"}); break;
        case AdEventCode::Opening: ad.opening.raise(); break;
        case AdEventCode::Started: ad.started.raise(); break;
        case AdEventCode::Rewarded: ad.rewarded.raise(settings_.reward); break;
        case AdEventCode::Closed: ad.closed.raise(); break;
        default: break;
        }
    }
}

double SimulatedAdNetwork::now() const {
    if (settings_.manualClock) return manualClock_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void SimulatedAdNetwork::runDue() {
    for (;;) {
        auto earliest = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        if (earliest == timers_.end() || earliest->due > now() + kSlack) return;
        Timer timer = std::move(*earliest);
        timers_.erase(earliest);
        Slot* ad = timer.kind ? &slot(*timer.kind) : nullptr;
        if (ad && ad->session != timer.session) continue;  // superseded by a later load, show or close
        timer.action(ad);
    }
}

void SimulatedAdNetwork::workerLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        runDue();
        auto next = std::min_element(timers_.begin(), timers_.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
        if (next == timers_.end())
            wake_.wait(lock);
        else
            wake_.wait_until(lock, start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(next->due)));
    }
}

}  // namespace vx
