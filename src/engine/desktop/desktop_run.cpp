#include "engine/desktop/desktop_run.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <utility>

#include <spdlog/spdlog.h>

#include "engine/core/local_clock.h"
#include "engine/core/screen.h"
#include "engine/desktop/since_launch.h"
#include "engine/net/background.h"
#include "engine/net/native/curl_http_client.h"
#include "engine/prefs/prefs.h"
#include "engine/replay/replay.h"

namespace vx::desktop {
namespace {

constexpr double selfClosingAdvert = 2.0;  // fixed-step runs close an advert after this long
constexpr double videoLength = 5.0;       // the simulated rewarded video
constexpr glm::ivec2 defaultSize{540, 960};
constexpr const char* regularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* boldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::optional<glm::ivec2> savedWindowSize(const std::filesystem::path& file) {
    std::ifstream in(file);
    glm::ivec2 size;
    if (in >> size.x >> size.y && size.x >= 100 && size.y >= 100 && size.x <= 10000 && size.y <= 10000) return size;
    return std::nullopt;
}

bool isInput(Uint32 type) {
    switch (type) {
    case SDL_KEYDOWN:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERAXISMOTION: return true;
    default: return false;
    }
}

}  // namespace

void FrameCounter::stop() {
    if (!running_) return;
    wallBefore_ += Clock::now() - wallFrom_;
    cpuBefore_ += std::clock() - cpuFrom_;
    running_ = false;
}

void FrameCounter::start() {
    if (running_) return;
    wallFrom_ = Clock::now();
    cpuFrom_ = std::clock();
    running_ = true;
}

double FrameCounter::elapsed() const { return seconds(wallBefore_ + (running_ ? Clock::now() - wallFrom_ : Clock::duration{})); }

double FrameCounter::cpuSeconds() const {
    return double(cpuBefore_ + (running_ ? std::clock() - cpuFrom_ : 0)) / CLOCKS_PER_SEC;
}

std::string FrameCounter::summary(glm::ivec2 pixels, double redrawn) const {
    double wall = elapsed();
    return fmt::format("{} frames at {}x{} in {:.2f} s: {:.0f} fps, {:.2f} ms CPU per frame, {:.0f} % redrawn", frames_,
                       pixels.x, pixels.y, wall, frames_ / wall, cpuMsPerFrame(), redrawn * 100);
}

// Fixed steps never wait for the display, nor does a run at a frame rate of the player's.
DesktopRun::DesktopRun(const Options& options, std::filesystem::path dataDir, std::uint64_t seed, Driver driver)
    : options_(options), driver_(driver), dataDir_(std::move(dataDir)),
      window_(windowSize(), options.fullscreen, driver != Driver::FixedSteps && !options.fps), fonts_(regularFont, boldFont),
      world_(seed) {
    if (driver == Driver::Replay)
        provideReplayServices();
    else
        provideServices(seed);
    world_.provide<TextMetrics>(std::make_unique<device::FontMetrics>(fonts_));
    world_.provide<HttpClient>(std::make_unique<CurlHttpClient>(world_));
    world_.provide<Reachability>(std::make_unique<SystemReachability>(options.reachability));
    world_.provide(std::make_unique<BackgroundJobs>(world_, BackgroundJobs::Mode::Thread));
    if (options.icon) window_.setIcon(*options.icon);
    displayHz_ = window_.displayHz();
    if (driver == Driver::Replay) {
        setUpReplayWorld(world_, *options.replay);
    } else {
        updateScreen();
        tick_ = driver == Driver::FixedSteps ? 1.0 / 60
                                             : 1.0 / std::max(1, options.fps.value_or(0) > 0 ? *options.fps
                                                                 : displayHz_ > 0           ? displayHz_
                                                                                            : 60);
        RecorderSettings recorder;
        if (!options.noSave) recorder.folder = dataDir_ / "replays";
        recorder.lastFile = options.record;
        recorder.tick = tick_;
        world_.provide(std::make_unique<Recorder>(world_, seed, recorder));
    }
    options.loadGame(world_);
}

void DesktopRun::provideServices(std::uint64_t /*seed*/) {
    world_.provide<Prefs>(std::make_unique<SqlitePrefs>(dataDir_ / "prefs.sqlite", !options_.noSave));
    SimulatedAdSettings ads;
    ads.manualClock = driver_ == Driver::FixedSteps;
    ads.videoLength = videoLength;
    auto network = std::make_unique<SimulatedAdNetwork>(world_, ads);
    ads_ = network.get();
    world_.provide<AdNetwork>(std::move(network));
    device::StageSettings stage;
    stage.videoLength = videoLength;
    if (driver_ == Driver::FixedSteps) stage.selfClosingAdvert = selfClosingAdvert;
    stage_.emplace(world_, *ads_, fonts_, options_.mute, stage);
    stage_->renderer().drawOnScreen(window_.keepsBackBuffer());
    auto os = std::make_unique<DesktopOs>();
    os_ = os.get();
    world_.provide<Os>(std::move(os));
    os_->setPersistentDataPath(dataDir_);
    world_.provide<LocalClock>(std::make_unique<SystemLocalClock>());
}

// The player's store and clock are left alone: the replay has its own, from the recording.
void DesktopRun::provideReplayServices() {
    world_.provide<Prefs>(std::make_unique<MemoryPrefs>());
    SimulatedAdSettings ads;
    ads.manualClock = true;
    ads.replayed = true;
    auto network = std::make_unique<SimulatedAdNetwork>(world_, ads);
    ads_ = network.get();
    world_.provide<AdNetwork>(std::move(network));
    stage_.emplace(world_, *ads_, fonts_, options_.mute);
    stage_->renderer().drawOnScreen(window_.keepsBackBuffer());
    auto os = std::make_unique<DesktopOs>();
    os_ = os.get();
    os_->showReplays(false);
    world_.provide<Os>(std::move(os));
    world_.provide<LocalClock>(std::make_unique<SimulatedLocalClock>(world_));
}

DesktopRun::~DesktopRun() {
    if (!window_.fullscreen() && !options_.noSave) {
        std::ofstream out(dataDir_ / "window.txt");
        out << window_.points().x << ' ' << window_.points().y << '\n';
    }
}

void DesktopRun::frame(double dt, bool drawn) {
    if (driver_ != Driver::Replay) updateScreen();  // a replay's screen is the recording's
    stage_->frame(dt, window_.pixels(), drawn);
}

void DesktopRun::show() {
    if (!window_.show(stage_->renderer().changedAreas())) stage_->renderer().backBufferLost();
    if (!shownOnce_) spdlog::info("{}", firstFrameShown());
    shownOnce_ = true;
}

bool DesktopRun::running() const { return running_ && !os_->quitRequested(); }

// A remembered size (or the default) that the display cannot hold is shrunk to fit it,
// keeping its shape: a window saved on a larger display never opens past the screen.
glm::ivec2 DesktopRun::windowSize() const {
    if (options_.size) return *options_.size;
    glm::ivec2 size = savedWindowSize(dataDir_ / "window.txt").value_or(defaultSize);
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return size;
    float fit = std::min({1.0f, float(usable.w) / float(size.x), float(usable.h) / float(size.y)});
    return glm::ivec2(glm::vec2(size) * fit);
}

void DesktopRun::updateScreen() {
    glm::ivec2 p = window_.pixels();
    float pixelsPerPoint = float(p.x) / float(std::max(window_.points().x, 1));
    auto& screen = world_.service<Screen>();
    if (screen.width == p.x && screen.height == p.y && screen.pixelsPerPoint == pixelsPerPoint) return;
    screen.width = p.x;
    screen.height = p.y;
    screen.safeArea = {0, 0, p.x, p.y};
    screen.pixelsPerPoint = pixelsPerPoint;
}

// ---- input ----

glm::vec2 DesktopRun::toPixels(float x, float y) const {
    glm::vec2 scale = glm::vec2(window_.pixels()) / glm::vec2(glm::max(window_.points(), glm::ivec2(1)));
    return {x * scale.x, window_.pixels().y - y * scale.y};
}

void DesktopRun::key(const SDL_KeyboardEvent& event) {
    if (event.repeat) return;
    if (driver_ == Driver::Replay && event.keysym.sym != SDLK_F11) {
        // The game takes the recording's input only; the player's keys steer the playing.
        if (event.keysym.sym == SDLK_ESCAPE) running_ = false;
        if (event.keysym.sym == SDLK_SPACE || event.keysym.sym == SDLK_p) replayKeys_.push_back(Key::Space);
        if (event.keysym.sym == SDLK_RIGHT) replayKeys_.push_back(Key::Right);
        if (event.keysym.sym == SDLK_LEFT) replayKeys_.push_back(Key::Left);
        return;
    }
    switch (event.keysym.sym) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: stage_->key(Key::Back); break;
    case SDLK_F11: window_.toggleFullscreen(); break;
    case SDLK_LEFT: stage_->key(Key::Left); break;
    case SDLK_RIGHT: stage_->key(Key::Right); break;
    case SDLK_UP: stage_->key(Key::Up); break;
    case SDLK_DOWN: stage_->key(Key::Down); break;
    case SDLK_TAB: stage_->key(event.keysym.mod & KMOD_SHIFT ? Key::Previous : Key::Next); break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: stage_->key(Key::Enter); break;
    case SDLK_SPACE:
    case SDLK_p: stage_->key(Key::Space); break;  // the pause key: only the run takes it
    case SDLK_a: stage_->key(Key::A); break;
    default: break;
    }
}

void DesktopRun::windowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
    // Switching to another window sends the game to the background, as leaving it on a phone
    // does: a run in play pauses itself.
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        world_.sendApplicationFocus(true);
        world_.sendApplicationPause(false);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        world_.sendApplicationFocus(false);
        world_.sendApplicationPause(true);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: world_.sendApplicationPause(true); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN: world_.sendApplicationPause(false); break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: displayHz_ = window_.displayHz(); break;
    case SDL_WINDOWEVENT_EXPOSED: window_.exposed(); break;
    default: break;
    }
}

// While a recording plays, the window's own events stay the window's: the game gets the
// recorded ones.
void DesktopRun::replayEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: running_ = false; break;
    case SDL_KEYDOWN: key(e.key); break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) window_.exposed();
        if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
            displayHz_ = window_.displayHz();
        break;
    default:
        if (auto pressed = gamepads_.handle(e)) replayKeys_.push_back(*pressed);
        break;
    }
}

void DesktopRun::handleEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (isInput(e.type)) lastInput_ = Clock::now();
        if (driver_ == Driver::Replay) {
            replayEvent(e);
            continue;
        }
        switch (e.type) {
        case SDL_QUIT: running_ = false; break;
        case SDL_APP_WILLENTERBACKGROUND: world_.sendApplicationPause(true); break;
        case SDL_APP_DIDENTERFOREGROUND: world_.sendApplicationPause(false); break;
        case SDL_WINDOWEVENT: windowEvent(e.window); break;
        case SDL_KEYDOWN: key(e.key); break;
        // A touch also arrives as a mouse event from SDL_TOUCH_MOUSEID; the finger events carry it.
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                pointer(PointerEvent::Kind::Press, toPixels(e.button.x, e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                pointer(PointerEvent::Kind::Release, toPixels(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if ((e.motion.state & SDL_BUTTON_LMASK) && e.motion.which != SDL_TOUCH_MOUSEID)
                pointer(PointerEvent::Kind::Move, toPixels(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            float notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY;
            stage_->wheel(toPixels(float(x), float(y)), notches);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            glm::vec2 p = window_.pixels();
            glm::vec2 at{e.tfinger.x * p.x, (1 - e.tfinger.y) * p.y};
            pointer(e.type == SDL_FINGERDOWN ? PointerEvent::Kind::Press
                    : e.type == SDL_FINGERUP ? PointerEvent::Kind::Release
                                             : PointerEvent::Kind::Move,
                    at, int(e.tfinger.fingerId) + 1);
            break;
        }
        default:
            if (auto pressed = gamepads_.handle(e)) stage_->key(*pressed, Control::Pad);
            break;
        }
    }
    os_->reportOpenerAnswers();
}

}  // namespace vx::desktop
