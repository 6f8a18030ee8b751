#include "engine/core/assert.h"
#include "engine/replay/replay.h"

namespace vx {
namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

void setScreen(World& world, const ScreenSize& size) {
    auto& screen = world.service<Screen>();
    screen.width = size.width;
    screen.height = size.height;
    screen.safeArea = size.safeArea;
    screen.pixelsPerPoint = size.pixelsPerPoint;
}

}  // namespace

ReplayPlayer::ReplayPlayer(World& world, Recording recording) : world_(world), recording_(std::move(recording)) {
    ads_ = dynamic_cast<SimulatedAdNetwork*>(world.find<AdNetwork>());
    VX_ASSERT(ads_ && ads_->replayed(), "a replay needs a replayed ad network");
}

// The frame's events in the order they came: what arrived before the frame (the application's
// events), the check of the state they left, the frame's input, then what the ad network handed
// over during it, which the network hands over again at the same place.
double ReplayPlayer::beforeFrame() {
    ++frame_;
    std::optional<AdStates> adStates;
    std::vector<std::pair<std::optional<AdKind>, AdEventCode>> adEvents;
    Input& input = world_.input();
    const auto& events = recording_.events;
    for (; next_ < events.size() && events[next_].frame <= frame_; ++next_) {
        std::visit(Overloaded{
                       [&](const replay::Step& e) { step_ = e.seconds; },
                       [&](const replay::KeyPress& e) { input.pressKey(e.key, control_); },
                       [&](const replay::Pointer& e) { input.pointer(e.event); },
                       [&](const replay::AppPause& e) { world_.sendApplicationPause(e.paused); },
                       [&](const replay::AppFocus& e) { world_.sendApplicationFocus(e.focused); },
                       [&](const replay::LastControl& e) {
                           control_ = e.control;
                           input.used(control_);
                       },
                       [&](const replay::ScreenChange& e) { setScreen(world_, e.screen); },
                       [&](const replay::AdStatesSeen& e) { adStates = e.states; },
                       [&](const replay::AdEventSeen& e) { adEvents.emplace_back(e.kind, e.code); },
                       [&](const replay::Check& e) { check(e.hash); },
                       [](const replay::RunStart&) {},
                       [](const replay::RunEnd&) {},
                   },
                   events[next_].event);
    }
    if (ads_ && (adStates || !adEvents.empty())) ads_->replayFrame(adStates, adEvents);
    return step_;
}

// The check covers the state at the end of the frame before.
void ReplayPlayer::check(std::uint16_t hash) {
    if (driftedAt_) return;
    long checked = frame_ - 1;
    if (hash == stateCheck(world_, checked))
        lastHeld_ = checked;
    else
        driftedAt_ = checked;
}

ReplayOutcome ReplayPlayer::outcome() const { return outcomeOf(world_); }

bool ReplayPlayer::outcomeMatches() const {
    ReplayOutcome now = outcome();
    return now == recording_.outcome &&
           outcomeCheck(frame_, world_.random().state(), now) == recording_.outcomeCheck;
}

void setUpReplayWorld(World& world, const Recording& recording) {
    if (auto* prefs = world.find<Prefs>())
        for (const auto& [key, value] : recording.prefs) {
            if (const int* i = std::get_if<int>(&value))
                prefs->setInt(key, *i);
            else
                prefs->setString(key, std::get<std::string>(value));
        }
    setScreen(world, recording.screen);
    if (auto* clock = dynamic_cast<SimulatedLocalClock*>(world.find<LocalClock>())) clock->set(recording.launchedAt);
}

}  // namespace vx
