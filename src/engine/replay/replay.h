// Replays: a session recorded as what decides it, and played again from that alone. The game is
// deterministic, so a session is its seed, the saved state it launched on, and what reached the
// game from outside, frame by frame: each frame's step where it changed, the keys and the
// pointer, the application going to the background and coming back, the control last used,
// the screen's size, and the adverts' states and events as the game got them. Every backend
// hands the same things to the world, so the recording is taken there (InputObserver, and the
// ad network's AdObserver), once, for all of them.
//
// The file ("VXREPLAY", then varints): its format, the version that made it, the launch (seed,
// local clock, screen, saved state), the events by frame with a check of the game's state every
// kCheckEvery frames and the marks of the runs played, then the frames played, the outcome at
// the end of the last one (score, gems, deaths) with a check of it, and a checksum of it all.
// The format number goes up whenever a change to the game makes old recordings play otherwise:
// such a recording is refused by name, never played wrongly.
//
// What is not recorded: the promotion service's answers and the apps installed (a replay sees
// the network unreachable and no app), and the time of day beyond the launch (a replay's clock
// goes on from the launch with the game's own time).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/ads/ads.h"
#include "engine/core/local_clock.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/prefs/prefs.h"

namespace vx {

// 1: the first. 2: WATCH buttons on the home and game-over screens. 3: a screen also has its pixels
// a point (a format 2 screen had one).
inline constexpr int kReplayFormat = 3;
inline constexpr int kOldestReplayFormat = 2;
inline constexpr long kCheckEvery = 60;
inline constexpr std::string_view kReplayExtension = ".vxr";

// A file that is not a recording, one this build cannot play, or one damaged.
struct ReplayError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// One recorded by a version of the game whose replays play otherwise.
struct ReplayFromAnotherVersion : ReplayError {
    using ReplayError::ReplayError;
};

struct ReplayOutcome {
    int score = 0;
    int gems = 0;
    int deaths = 0;
    bool operator==(const ReplayOutcome&) const = default;
};

struct ScreenSize {
    int width = 0, height = 0;
    glm::vec4 safeArea{0.0f};
    float pixelsPerPoint = 1;
    bool operator==(const ScreenSize&) const = default;
};

// What reached the game in one frame, in the order it came.
namespace replay {
struct Step { double seconds; };                // the unscaled frame time from this frame on
struct KeyPress { Key key; };
struct Pointer { PointerEvent event; };
struct AppPause { bool paused; };
struct AppFocus { bool focused; };
struct LastControl { Control control; };
struct ScreenChange { ScreenSize screen; };
struct AdStatesSeen { AdStates states; };
struct AdEventSeen { std::optional<AdKind> kind; AdEventCode code; };
struct Check { std::uint16_t hash; };           // of the state at the end of the frame
struct RunStart {};
struct RunEnd { int score; };
using Event = std::variant<Step, KeyPress, Pointer, AppPause, AppFocus, LastControl, ScreenChange, AdStatesSeen,
                           AdEventSeen, Check, RunStart, RunEnd>;
}  // namespace replay

struct TimedEvent {
    long frame;  // 1 is the first frame stepped
    replay::Event event;
};

struct Recording {
    int format = kReplayFormat;
    std::string build;  // the version of the game that recorded it
    std::uint64_t seed = 1;
    bool autoplay = false;  // the game played itself
    LocalDateTime launchedAt;
    ScreenSize screen;
    double tick = 1.0 / 60;  // steps that are whole multiples of it take a byte or two
    std::vector<std::pair<std::string, PrefValue>> prefs;  // the saved state at launch
    std::vector<TimedEvent> events;                        // by frame
    long frames = 0;                                       // frames played
    ReplayOutcome outcome;                                 // at the end of the last frame
    std::uint32_t outcomeCheck = 0;                        // of the outcome and the random state

    // The last run marked: its first frame, and its last (none while it was still going).
    std::optional<std::pair<long, std::optional<long>>> lastRun() const;
    std::optional<int> lastRunScore() const;
};

std::string encodeRecording(const Recording& recording);
// Throws ReplayError, its message fit to show the player.
Recording decodeRecording(std::string_view bytes);
Recording readRecording(const std::filesystem::path& file);

// A recording as a link to the web game: the file compressed (zlib) and in base64url in the
// address's fragment, after "#replay=", which a browser never sends to a server.
inline constexpr std::string_view kReplayFragment = "#replay=";
std::string replayLink(std::string_view webGame, std::string_view recordingFile);
// The recording file a page address's fragment holds; none when it holds no replay. Throws
// ReplayError for a link cut short or changed (what it holds is decodeRecording's to judge).
std::optional<std::string> recordingInFragment(std::string_view fragment);

// The game's side of a recording: what a run's outcome is, and more of its state for the checks
// frame by frame (where the ball is, say), so a drift that changes no count yet shows at once.
// The game sets both once it is in.
struct ReplayOutcomeSource final : Service {
    std::function<ReplayOutcome()> read;
    std::function<std::uint64_t()> fingerprint;
};

ReplayOutcome outcomeOf(World& world);
// Of the world at the end of a frame: its random numbers, its objects, the game's outcome and
// fingerprint.
std::uint16_t stateCheck(World& world, long frame);
std::uint32_t outcomeCheck(long frames, std::uint64_t random, const ReplayOutcome& outcome);

struct RecorderSettings {
    // Where the last run and the best run are kept (the data folder's "replays"); empty: nowhere.
    std::filesystem::path folder;
    // The last run goes here too (velorix --record FILE), and at the end of the session, run or not.
    std::filesystem::path lastFile;
    // The step the backend's frames are whole multiples of, which the file keeps in few bytes.
    double tick = 1.0 / 60;
};

// Records the session of its world from the moment it is made, which is before the game is put
// in: it takes the saved state, the screen and the clock as they are then. The game marks the
// runs; the recorder keeps the last run (written as it ends, and every few seconds while it
// goes, so a crash loses little) and the best run (by score) as files of its folder.
class Recorder final : public Service, InputObserver, AdObserver {
public:
    Recorder(World& world, std::uint64_t seed, RecorderSettings settings);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The game plays itself from its launch on. One that starts later is not in the recording
    // (nor is anything else a console script does other than input), so its replay drifts.
    void setAutoplay();
    // A run begins or ends in the frame being played.
    void runStarted();
    void runEnded(int score);

    const Recording& recording() const { return recording_; }
    // The recording as a file would hold it now, outcome included (between frames).
    std::string snapshot();
    // The folder's last run (lastFile without a folder), which the log names as a run starts.
    std::filesystem::path lastRunFile() const;
    std::filesystem::path bestRunFile() const;

    void frameStarts(double unscaledDeltaTime) override;
    void applicationEvent(AppEvent event, bool value) override;
    void adStates(const AdStates& states) override;
    void adEvent(std::optional<AdKind> kind, AdEventCode code) override;

private:
    void add(long frame, replay::Event event) { recording_.events.push_back({frame, std::move(event)}); }
    void recordInput(double unscaledDeltaTime);
    void saveDue();
    void save(const std::filesystem::path& file);
    void loadBestScore();

    World& world_;
    RecorderSettings settings_;
    Recording recording_;
    Screen* screen_ = nullptr;
    ScreenSize screenSeen_;
    long frame_ = 0;  // frames stepped
    double step_ = -1;
    Control control_ = Control::Touch;
    bool runGoing_ = false;
    bool saveLast_ = false, saveBest_ = false;
    bool anyRun_ = false;
    double lastSavedAt_ = 0;
    std::optional<int> bestScore_;
};

// Plays a recording into a world made for it (makeReplayWorld's services, the game put in).
// Each frame: beforeFrame() hands the world the frame's input and returns its step; the caller
// steps the world; afterFrame() checks the state against the recording's.
class ReplayPlayer {
public:
    ReplayPlayer(World& world, Recording recording);

    bool finished() const { return frame_ >= recording_.frames; }
    long frame() const { return frame_; }
    double beforeFrame();
    // The first frame whose end differs from the recording's, once a check has found one.
    std::optional<long> driftedAt() const { return driftedAt_; }
    // The last frame whose end was checked and held (0: none yet).
    long lastHeld() const { return lastHeld_; }
    // Once finished: whether the outcome and its check are the recording's.
    bool outcomeMatches() const;
    ReplayOutcome outcome() const;
    const Recording& recording() const { return recording_; }

private:
    void check(std::uint16_t hash);

    World& world_;
    Recording recording_;
    SimulatedAdNetwork* ads_ = nullptr;
    std::size_t next_ = 0;
    long frame_ = 0;
    double step_ = 1.0 / 60;
    Control control_ = Control::Touch;
    std::optional<long> driftedAt_;
    long lastHeld_ = 0;
};

// A recording played on real time, as the player watches it: the session goes by at once up to a
// second before its last run, then its frames play as real time owes them, paused or at double
// speed as the player steers, and a short mark ("REPLAY") says how it goes.
class RealTimeReplay {
public:
    RealTimeReplay(World& world, Recording recording);

    // Space pauses and goes on, Right plays at double speed, Left at normal speed.
    void steer(Key key);
    // Plays the frames due after that much real time, each stepped by playFrame(step).
    void advance(double elapsed, const std::function<void(double step)>& playFrame);
    // Plays the next frame whatever the clock says: a replay drawn as fast as frames go.
    void playNext(const std::function<void(double step)>& playFrame);
    std::string mark() const;
    const ReplayPlayer& player() const { return player_; }

private:
    double playOne(const std::function<void(double step)>& playFrame);
    void noteTheEnd();

    ReplayPlayer player_;
    long skipTo_ = 0;
    double owed_ = 0;
    double speed_ = 1;
    bool paused_ = false;
    bool told_ = false;
};

// The world's state at the recording's launch: the saved state into its (in-memory) store, the
// screen, and the simulated clock at the moment of the launch. Before the game is put in.
void setUpReplayWorld(World& world, const Recording& recording);

}  // namespace vx
