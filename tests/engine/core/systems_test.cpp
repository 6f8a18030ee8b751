// Systems belong to whoever added them: they run in their declared order, stop with their
// handle, and a service provided again takes its old system with it (run under the sanitizer
// flavour, a system left behind would be a use after free).
#include <gtest/gtest.h>

#include "engine/ads/ads.h"
#include "engine/audio/audio.h"
#include "engine/core/scene.h"
#include "engine/net/background.h"
#include "engine/net/native/curl_http_client.h"
#include "engine/net/scripted_http.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"

namespace vx {
namespace {

// Steps hand-built worlds a frame at a time and sees which systems ran. Two small services push
// names into a journal owned by the test, so order, removal and replacement can be read off one
// vector. The last test swaps the journal for a table of real engine services, each provided twice
// in one world, and relies on a crash or sanitizer report rather than expectations. In each test
// the world and the journal are declared before whatever refers to them, so they are destroyed
// after it.
constexpr double kFrame = 1.0 / 60.0;

// A service whose system writes its name into a shared journal.
class Journaling final : public Service {
public:
    // The system is registered with a reference to this object, so the object must stay at one
    // address while the handle is held. Members are initialised in declaration order, so the
    // journal and name are ready before the system exists.
    Journaling(World& world, std::vector<std::string>& journal, std::string name, SystemOrder order)
        : journal_(journal), name_(std::move(name)), system_(world.addSystem<&Journaling::note>(order, *this)) {}
    // Assigning an empty handle drops the registration while the service itself lives on.
    void stop() { system_ = {}; }

private:
    void note() { journal_.push_back(name_); }
    std::vector<std::string>& journal_;
    std::string name_;
    // Declared last so that it is destroyed first: the system is gone before the name it reads.
    SystemHandle system_;
};

TEST(Systems, RunInTheirDeclaredOrderWhateverOrderTheyWereAddedIn) {
    std::vector<std::string> journal;
    World world;
    Journaling layout(world, journal, "layout", SystemOrder::Layout);
    // Added before "interface 1" under the same order, and expected before it: systems of equal
    // order run as they were added, not by name.
    Journaling interfaceSecond(world, journal, "interface 2", SystemOrder::Interface);
    Journaling physics(world, journal, "physics", SystemOrder::Physics);
    Journaling interfaceFirst(world, journal, "interface 1", SystemOrder::Interface);
    Journaling transfers(world, journal, "transfers", SystemOrder::Transfers);
    world.step(kFrame);
    EXPECT_EQ(journal, (std::vector<std::string>{"transfers", "interface 2", "interface 1", "physics", "layout"}));

    journal.clear();
    interfaceSecond.stop();
    world.step(kFrame);
    EXPECT_EQ(journal, (std::vector<std::string>{"transfers", "interface 1", "physics", "layout"}));
}

// Adds a journaling service from inside its own system (a service made on first use), and
// drops another while the frame is on its way.
class Spawning final : public Service {
public:
    // AdEvents comes before ImageDownloads in a frame, so the service added by run() still has its
    // turn ahead in the same step.
    Spawning(World& world, std::vector<std::string>& journal)
        : world_(world), journal_(journal), system_(world.addSystem<&Spawning::run>(SystemOrder::AdEvents, *this)) {}

private:
    void run() {
        journal_.push_back("spawning");
        if (!world_.find<Journaling>())
            world_.provide(std::make_unique<Journaling>(world_, journal_, "added", SystemOrder::ImageDownloads));
        // Only the registration goes. The world still owns this object, so returning from run() is
        // sound.
        system_ = {};  // removes this very system while it runs
    }
    World& world_;
    std::vector<std::string>& journal_;
    SystemHandle system_;
};

TEST(Systems, OneAddedFurtherOnRunsInTheSameFrameAndOneMayRemoveItself) {
    std::vector<std::string> journal;
    World world;
    world.provide(std::make_unique<Spawning>(world, journal));
    world.step(kFrame);
    world.step(kFrame);
    // Frame one gives "spawning" then "added"; frame two gives only "added", since the spawning
    // system has removed itself.
    EXPECT_EQ(journal, (std::vector<std::string>{"spawning", "added", "added"}));
}

TEST(Systems, AServiceProvidedAgainTakesItsOldSystemWithIt) {
    std::vector<std::string> journal;
    World world;
    world.provide(std::make_unique<Journaling>(world, journal, "first", SystemOrder::Audio));
    // The second service is built before provide() is entered, so for a moment both systems are
    // registered. Only the replacement of the first leaves "second" alone in the journal.
    world.provide(std::make_unique<Journaling>(world, journal, "second", SystemOrder::Audio));
    world.step(kFrame);
    EXPECT_EQ(journal, std::vector<std::string>{"second"});
}

// Every service of the engine that has a system, provided with work under way; what it gives
// back is kept until the end (a transfer in flight).
struct Provider {
    const char* name;
    // The erased pointer still destroys the object by its real type; null means the case has
    // nothing to keep.
    std::function<std::shared_ptr<void>(World&)> provide;
};

const std::vector<Provider>& providers() {
    static const std::vector<Provider> list{
        {"simulated ads, real clock",
         [](World& w) -> std::shared_ptr<void> {
             auto& ads = w.provide<AdNetwork>(std::make_unique<SimulatedAdNetwork>(w));
             ads.initialize([] {});
             return nullptr;
         }},
        {"simulated ads, manual clock",
         [](World& w) -> std::shared_ptr<void> {
             SimulatedAdSettings settings;
             settings.manualClock = true;
             // Provided under the AdNetwork interface, as the game would look it up, then cast
             // back because advance() is called on the simulated type.
             auto& ads = static_cast<SimulatedAdNetwork&>(w.provide<AdNetwork>(std::make_unique<SimulatedAdNetwork>(w, settings)));
             ads.initialize([] {});
             ads.advance(kFrame);
             return nullptr;
         }},
        {"scripted web",
         [](World& w) -> std::shared_ptr<void> {
             auto& web = static_cast<ScriptedHttpClient&>(w.provide<HttpClient>(std::make_unique<ScriptedHttpClient>(w)));
             web.setDelay(0);
             // The started request is handed to the caller, so it outlives the client that made it
             // once a second client takes over.
             return std::shared_ptr<void>(web.start({HttpMethod::Get, "https://promo.test/a", "", "", {}}));
         }},
        {"libcurl client", [](World& w) -> std::shared_ptr<void> {
             w.provide<HttpClient>(std::make_unique<CurlHttpClient>(w));
             return nullptr;
         }},
        {"background jobs, inline",
         [](World& w) -> std::shared_ptr<void> {
             auto& jobs = w.provide(std::make_unique<BackgroundJobs>(w, BackgroundJobs::Mode::Inline));
             // The job and the completion it returns both do nothing; what matters is that work
             // was posted before the service is replaced.
             jobs.post([] { return BackgroundJobs::Completion([] {}); });
             return nullptr;
         }},
        {"background jobs, one a frame",
         [](World& w) -> std::shared_ptr<void> {
             auto& jobs = w.provide(std::make_unique<BackgroundJobs>(w, BackgroundJobs::Mode::OneAFrame));
             jobs.post([] { return BackgroundJobs::Completion([] {}); });
             return nullptr;
         }},
        {"background jobs, thread",
         [](World& w) -> std::shared_ptr<void> {
             auto& jobs = w.provide(std::make_unique<BackgroundJobs>(w, BackgroundJobs::Mode::Thread));
             jobs.post([] { return BackgroundJobs::Completion([] {}); });
             return nullptr;
         }},
        {"physics", [](World& w) -> std::shared_ptr<void> {
             w.provide(std::make_unique<Physics>(w));
             return nullptr;
         }},
        {"audio", [](World& w) -> std::shared_ptr<void> {
             w.provide(std::make_unique<Audio>(w));
             return nullptr;
         }},
        {"render clock", [](World& w) -> std::shared_ptr<void> {
             w.provide(std::make_unique<RenderClock>(w));
             return nullptr;
         }},
        {"interface", [](World& w) -> std::shared_ptr<void> {
             w.provide(std::make_unique<UiSystem>(w));
             return nullptr;
         }},
    };
    return list;
}

TEST(Systems, EveryServiceProvidedTwiceStepsWithoutItsOldSystem) {
    for (const Provider& provider : providers()) {
        SCOPED_TRACE(provider.name);
        World world;
        // Held past the second provide, so whatever the old service gave out is released only
        // after that service was replaced.
        auto first = provider.provide(world);
        world.step(kFrame);
        auto second = provider.provide(world);
        // Several frames, so that a system left behind would be called again with its service
        // gone.
        for (int i = 0; i < 3; ++i) world.step(kFrame);
    }
}

}  // namespace
}  // namespace vx
