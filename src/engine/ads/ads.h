// Adverts: the interface the game's ad manager talks to (banner, interstitial, rewarded video)
// and SimulatedAdNetwork, the network that stands in for a real one on every backend.
// On a real-time clock the network works on its own thread and raises its events there; they
// wait in a queue until a Phase::Input system of the world drains it, so every handler runs on
// the main thread, in order. On the manual clock (deterministic runs), and where there are no
// threads (WebAssembly), the same timers run on the main thread instead: no thread is started.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/scene.h"

namespace vx {

// The unit identifiers of the game's adverts. Our own placeholders: a release build sets real ones.
struct AdIdentifiers {
    std::string AndroidAppID = "velorix-test-android-app";
    std::string AndroidBannerID = "velorix-test-android-banner";
    std::string AndroidRewardVideoID = "velorix-test-android-rewarded";
    std::string AndroidIntertitialID = "velorix-test-android-interstitial";
    std::string IOSAppID = "velorix-test-ios-app";
    std::string IOSBannerID = "velorix-test-ios-banner";
    std::string IOSRewardVideoID = "velorix-test-ios-rewarded";
    std::string IOSIntertitialID = "velorix-test-ios-interstitial";
};

enum class AdKind { Interstitial, Rewarded, Banner };
// Interstitial and rewarded video: None, Loading, Loaded, Showing. Banner: None, Loading, Hidden, Shown.
enum class AdState { None, Loading, Loaded, Showing, Hidden, Shown };
std::string_view adKindName(AdKind kind);  // "interstitial", "rewarded", "banner"
std::string_view adStateName(AdState state);  // "none", "loading", ..., "shown"
std::optional<AdKind> adKindNamed(std::string_view name);

// A request with no options: no keywords, test devices or extras.
struct AdRequest {};
struct AdError {
    std::string message;
};
struct AdReward {
    std::string type;
    double amount = 0;
};
struct AdSize {
    int width = 320;
    int height = 50;
};
enum class AdPosition { Bottom, Top };

// Handlers run on the main thread in the order they subscribed.
template <class... Args>
class AdEvent {
public:
    void subscribe(std::function<void(Args...)> handler) { handlers_.push_back(std::move(handler)); }
    void raise(const Args&... args) const {
        for (const auto& handler : handlers_) handler(args...);
    }
    void clear() { handlers_.clear(); }

private:
    std::vector<std::function<void(Args...)>> handlers_;
};

class BannerAd {
public:
    virtual ~BannerAd() = default;
    virtual void load(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual float heightInPixels() const = 0;  // 0 until a banner has loaded
    virtual void destroy() = 0;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void load(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;

    AdEvent<> loaded;
    AdEvent<AdError> failedToLoad;
    AdEvent<> opening;
    AdEvent<> closed;
    AdEvent<> leavingApplication;
};

class RewardedVideoAd {
public:
    virtual ~RewardedVideoAd() = default;
    virtual void load(const AdRequest& request, std::string unitId) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;

    AdEvent<> loaded;
    AdEvent<AdError> failedToLoad;
    AdEvent<> opening;
    AdEvent<> started;
    AdEvent<AdReward> rewarded;
    AdEvent<> closed;
    AdEvent<> leavingApplication;
};

// The advertising SDK as the game sees it. Reached with world.find<AdNetwork>().
// The banner and the interstitial belong to the network: a second create replaces the first
// (its handlers and pending events go with it). The rewarded video is one shared object.
class AdNetwork : public Service {
public:
    virtual void initialize(std::function<void()> onInitialized) = 0;
    virtual BannerAd& createBanner(std::string unitId, AdSize size, AdPosition position) = 0;
    virtual InterstitialAd& createInterstitial(std::string unitId) = 0;
    virtual RewardedVideoAd& rewardedVideo() = 0;
    virtual AdState state(AdKind kind) const = 0;
};

// The events a network raises, by name, as a session's recording keeps them.
enum class AdEventCode : std::uint8_t { Initialized, Loaded, FailedToLoad, Opening, Started, Rewarded, Closed };
using AdStates = std::array<AdState, 3>;  // by AdKind

// Sees what the game gets from the network: the states it reads, each frame as the events are
// handed over, and each event handed to its handlers (a session's recording).
class AdObserver {
public:
    virtual ~AdObserver() = default;
    // The states changed since the game last saw them: from now on it reads these.
    virtual void adStates(const AdStates& states) = 0;
    // kind: none for the network's initialisation.
    virtual void adEvent(std::optional<AdKind> kind, AdEventCode code) = 0;
};

struct SimulatedAdSettings {
    double interstitialLoadDelay = 1.0;
    double rewardedLoadDelay = 2.0;
    double bannerLoadDelay = 1.0;
    // A video watched this long raises its reward event; none: it waits for reward().
    std::optional<double> videoLength = 5.0;
    // Real time on the worker, or only the time that advance() hands it (deterministic runs, no thread).
    bool manualClock = false;
    AdReward reward{"Reward", 1};
    // A recorded session played again: the adverts' states and events come from the recording
    // (replayFrame), its timers never run, and nothing is ever on show for the player to see.
    bool replayed = false;
};

class SimulatedAdNetwork final : public AdNetwork {
public:
    // Adds the Phase::Input system that hands queued events to their handlers.
    explicit SimulatedAdNetwork(World& world, SimulatedAdSettings settings = {});
    ~SimulatedAdNetwork() override;
    SimulatedAdNetwork(const SimulatedAdNetwork&) = delete;
    SimulatedAdNetwork& operator=(const SimulatedAdNetwork&) = delete;

    void initialize(std::function<void()> onInitialized) override;
    BannerAd& createBanner(std::string unitId, AdSize size, AdPosition position) override;
    InterstitialAd& createInterstitial(std::string unitId) override;
    RewardedVideoAd& rewardedVideo() override;
    AdState state(AdKind kind) const override;

    // Whether loads of that kind fill (the default) or fail; taken when a load completes.
    void setFill(AdKind kind, bool fill);
    void setLoadDelay(AdKind kind, double seconds);
    void setVideoLength(std::optional<double> seconds);
    // The player's actions on an advert on show, carried out on the network's clock like any event:
    // reward() lets the rewarded video on show pay out; close() closes the advert on show.
    // Both return false (with a log line) when nothing suitable is on show.
    bool reward();
    bool close();
    bool replayed() const { return settings_.replayed; }
    // A banner is as many points tall as its size says, on every screen: in this screen's pixels.
    float bannerHeightInPixels() const;

    // The game reads the states as they stood when the frame's events were handed over, changed
    // since only by its own calls: a worker's change mid-frame waits for the next frame.
    void observe(AdObserver* observer) { observer_ = observer; }
    // Replayed networks only, before the frame: what the recording's frame brought, delivered in
    // the frame's event phase as the recorded network delivered it.
    void replayFrame(const std::optional<AdStates>& states,
                     const std::vector<std::pair<std::optional<AdKind>, AdEventCode>>& events);

    // Manual clock only: advances the clock by seconds and raises what fell due. Called by the
    // backend each frame with the unscaled frame time.
    void advance(double seconds);
    // Hands the queued events to their handlers, oldest first. The world's system calls it.
    void dispatchEvents();

private:
    class Banner;
    class Interstitial;
    class Rewarded;
    struct Slot {
        AdState state = AdState::None;
        double loadDelay = 1.0;
        bool fill = true;
        bool visible = true;       // banner: shown once loaded unless hidden
        bool closing = false;      // a close is on its way to the worker
        std::uint64_t session = 0;     // bumped by every load, show, close and reset: stale timers skip
        std::uint64_t generation = 0;  // bumped when an advert is replaced: its queued events drop
    };
    struct Timer {
        double due;
        std::uint64_t seq;
        std::optional<AdKind> kind;  // none: not tied to an advert
        std::uint64_t session;
        std::function<void(Slot*)> action;  // runs on the worker with the lock held
    };
    struct Queued {
        std::optional<AdKind> kind;
        std::uint64_t generation;
        AdEventCode code;
    };

    Slot& slot(AdKind kind) { return slots_[static_cast<int>(kind)]; }
    const Slot& slot(AdKind kind) const { return slots_[static_cast<int>(kind)]; }
    void load(AdKind kind, std::string_view unitId);
    void show(AdKind kind);
    void hideBanner(bool hidden);
    void reset(AdKind kind);
    void schedule(std::optional<AdKind> kind, double delay, std::function<void(Slot*)> action);
    void raise(std::optional<AdKind> kind, AdEventCode code);
    void fire(std::optional<AdKind> kind, AdEventCode code);
    void showView(AdKind kind) { view_[static_cast<int>(kind)] = slot(kind).state; }
    void workerLoop();
    void runDue();
    double now() const;

    World& world_;
    SimulatedAdSettings settings_;
    std::unique_ptr<Banner> banner_;
    std::unique_ptr<Interstitial> interstitial_;
    std::unique_ptr<Rewarded> rewarded_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Slot slots_[3];
    std::vector<Timer> timers_;
    std::vector<Queued> queue_;
    std::uint64_t timerSeq_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    double manualClock_ = 0;  // seconds the backend has handed over
    std::optional<AdKind> onShow_;
    std::function<void()> onInitialized_;
    AdStates view_{};  // what the game reads (main thread)
    AdObserver* observer_ = nullptr;
    bool stopping_ = false;
    SystemHandle system_;
    std::thread worker_;  // last: starts once everything it uses exists
};

}  // namespace vx
