/*
 * Turns what the world receives into a list of events numbered by frame, and writes it out as
 * files. The world and the simulated ad network call in as observers, while the game marks its
 * runs. Values that seldom change are compared with the last one seen, so only changes become
 * events. Run marks and the timer merely raise save flags; saveDue() acts on them between frames
 * or on quitting, when the frame count, outcome and random state belong together.
 */
#include <spdlog/spdlog.h>

#include "engine/os/files.h"
#include "engine/os/os.h"
#include "engine/os/version.h"
#include "engine/replay/replay.h"

namespace vx {
namespace {

constexpr double kSaveEvery = 10;  // seconds of a run in play between two writes of its file

ScreenSize sizeOf(const Screen& screen) {
    return {screen.width, screen.height, screen.safeArea, screen.pixelsPerPoint};
}

}  // namespace

Recorder::Recorder(World& world, std::uint64_t seed, RecorderSettings settings)
    : world_(world), settings_(std::move(settings)) {
    recording_.build = std::string(appVersion);
    recording_.seed = seed;
    recording_.tick = settings_.tick;
    if (auto* clock = world.find<LocalClock>()) recording_.launchedAt = clock->now();
    screen_ = &world.service<Screen>();
    // The header holds the launch screen, so screenSeen_ starts equal to it and the first
    // ScreenChange is a real change.
    recording_.screen = screenSeen_ = sizeOf(*screen_);
    if (auto* prefs = world.find<Prefs>()) recording_.prefs = prefs->all();
    control_ = world.input().lastControl();
    world.observeInput(this);
    if (auto* ads = dynamic_cast<SimulatedAdNetwork*>(world.find<AdNetwork>())) ads->observe(this);
    loadBestScore();
}

// The ad network may be gone already (services go in the order they came): it is not told.
Recorder::~Recorder() { world_.observeInput(nullptr); }

std::filesystem::path Recorder::lastRunFile() const {
    return settings_.folder.empty() ? settings_.lastFile : settings_.folder / "last.vxr";
}

std::filesystem::path Recorder::bestRunFile() const {
    return settings_.folder.empty() ? std::filesystem::path() : settings_.folder / "best.vxr";
}

void Recorder::setAutoplay() {
    // The flag sits in the header and covers the whole session, so it can be set only before the
    // first frame is stepped.
    if (frame_ == 0)
        recording_.autoplay = true;
    else
        spdlog::info("the autoplay started at frame {}: this session's replay will not play as it did", frame_);
}

void Recorder::runStarted() {
    add(frame_, replay::RunStart{});
    runGoing_ = anyRun_ = true;
    lastSavedAt_ = world_.unscaledTime();
    if (auto file = lastRunFile(); !file.empty()) spdlog::info("this run is recorded in {}", file.string());
}

void Recorder::runEnded(int score) {
    add(frame_, replay::RunEnd{score});
    runGoing_ = false;
    saveLast_ = true;
    // Only a strictly higher score replaces the best file; a tie keeps the earlier run. With no
    // known best, the first run to end is kept, whatever its score.
    if (!bestScore_ || score > *bestScore_) {
        bestScore_ = score;
        saveBest_ = true;
    }
}

void Recorder::frameStarts(double unscaledDeltaTime) {
    // Saving comes before the count goes up, so a file written here ends with the last completed
    // frame.
    saveDue();
    // The state is hashed under the number of the frame just completed but filed under the next:
    // after frame 60, the check is an event of frame 61 whose hash mixes in 60.
    if (frame_ > 0 && frame_ % kCheckEvery == 0) add(frame_ + 1, replay::Check{stateCheck(world_, frame_)});
    ++frame_;
    recordInput(unscaledDeltaTime);
}

void Recorder::recordInput(double unscaledDeltaTime) {
    // step_ starts at -1, which no ordinary frame time equals, so the first frame writes its step.
    // After that a steady rate adds no Step events.
    if (unscaledDeltaTime != step_) {
        step_ = unscaledDeltaTime;
        add(frame_, replay::Step{step_});
    }
    const Input& input = world_.input();
    for (Key key : input.keysDown()) add(frame_, replay::KeyPress{key});
    for (const PointerEvent& e : input.pointerEvents()) add(frame_, replay::Pointer{e});
    if (input.lastControl() != control_) {
        control_ = input.lastControl();
        add(frame_, replay::LastControl{control_});
    }
    if (ScreenSize screen = sizeOf(*screen_); !(screen == screenSeen_)) {
        screenSeen_ = screen;
        add(frame_, replay::ScreenChange{screen});
    }
}

void Recorder::applicationEvent(AppEvent event, bool value) {
    switch (event) {
    // These are filed under the coming frame, since the last one is already stepped. If the
    // session stops there, the event lies one past the frame count, which decodeRecording()
    // allows.
    case AppEvent::Pause: add(frame_ + 1, replay::AppPause{value}); break;
    case AppEvent::Focus: add(frame_ + 1, replay::AppFocus{value}); break;
    case AppEvent::Quit:
        saveDue();
        if (anyRun_) save(lastRunFile());
        if (!settings_.lastFile.empty() && settings_.lastFile != lastRunFile()) save(settings_.lastFile);
        break;
    }
}

void Recorder::adStates(const AdStates& states) { add(frame_, replay::AdStatesSeen{states}); }

void Recorder::adEvent(std::optional<AdKind> kind, AdEventCode code) { add(frame_, replay::AdEventSeen{kind, code}); }

std::string Recorder::snapshot() {
    world_.makeCurrent();
    recording_.frames = frame_;
    recording_.outcome = outcomeOf(world_);
    recording_.outcomeCheck = outcomeCheck(frame_, world_.random().state(), recording_.outcome);
    return encodeRecording(recording_);
}

void Recorder::saveDue() {
    // A run still in play is rewritten every kSaveEvery seconds, measured from its start or from
    // the last save.
    if (runGoing_ && world_.unscaledTime() - lastSavedAt_ >= kSaveEvery) saveLast_ = true;
    if (saveLast_) {
        save(lastRunFile());
        if (!settings_.lastFile.empty() && settings_.lastFile != lastRunFile()) save(settings_.lastFile);
    }
    if (saveBest_) save(bestRunFile());
    saveLast_ = saveBest_ = false;
}

void Recorder::save(const std::filesystem::path& file) {
    // The time is noted even if there is no file or the write fails, so the next periodic try
    // comes ten seconds later and not on each frame.
    lastSavedAt_ = world_.unscaledTime();
    if (file.empty()) return;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::string error;
    if (!writeAtomically(file, snapshot(), error)) {
        spdlog::warn("replay not kept: {}", error);
        return;
    }
    if (auto* os = world_.find<Os>()) os->persistentDataChanged();
}

void Recorder::loadBestScore() {
    auto file = bestRunFile();
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) return;
    try {
        // If this throws, bestScore_ stays empty, and the next run to end overwrites the file.
        bestScore_ = readRecording(file).lastRunScore();
    } catch (const ReplayError& e) {
        spdlog::warn("the best run's replay is unreadable and will be replaced: {}", e.what());
    }
}

}  // namespace vx
