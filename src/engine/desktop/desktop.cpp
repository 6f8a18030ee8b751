#include "engine/desktop/desktop.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <epoxy/gl.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include "engine/ads/ads.h"
#include "engine/core/frame_rate.h"
#include "engine/core/local_clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/desktop/area_copy.h"
#include "engine/device/fonts.h"
#include "engine/device/stage.h"
#include "engine/net/background.h"
#include "engine/net/native/curl_http_client.h"
#include "engine/prefs/prefs.h"

namespace vx::desktop {
namespace {

constexpr double fixedStep = 1.0 / 60;
constexpr double longestStep = 0.1;          // a stall (a dragged window) is not played as one huge step
constexpr double selfClosingAdvert = 2.0;    // fixed-step runs close an advert after this long
constexpr double videoLength = 5.0;          // the simulated rewarded video
constexpr glm::ivec2 defaultSize{540, 960};
constexpr const char* regularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* boldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

using device::Fonts;

// The system's per-user folder for the game; SDL makes it, and where it cannot, the path it
// would have made ($XDG_DATA_HOME, else ~/.local/share) is returned all the same.
std::filesystem::path systemDataFolder() {
    if (char* pref = SDL_GetPrefPath("Velorix", "Velorix")) {
        std::filesystem::path dir(pref);
        SDL_free(pref);
        return dir;
    }
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path root = data && *data ? data : std::filesystem::path(home ? home : "") / ".local/share";
    return root / "Velorix" / "Velorix";
}

// Made when missing. A folder that cannot be made or written is used all the same: the game
// then plays without saving.
std::filesystem::path dataDirectory(const Options& options) {
    std::filesystem::path dir = options.dataDir.empty() ? systemDataFolder() : options.dataDir;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    return dir;
}

// False when the folder takes no log file: the log then goes to standard error alone.
bool logToFile(const std::filesystem::path& dir) {
    try {
        auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>((dir / "velorix.log").string(), 1 << 20, 3);
        spdlog::default_logger()->sinks().push_back(std::move(file));
        return true;
    } catch (const spdlog::spdlog_ex&) {
        return false;
    }
}

std::optional<glm::ivec2> savedWindowSize(const std::filesystem::path& file) {
    std::ifstream in(file);
    glm::ivec2 size;
    if (in >> size.x >> size.y && size.x >= 100 && size.y >= 100 && size.x <= 10000 && size.y <= 10000) return size;
    return std::nullopt;
}

struct SdlLibrary {
    SdlLibrary() {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) throw std::runtime_error(std::string("SDL: ") + SDL_GetError());
    }
    ~SdlLibrary() { SDL_Quit(); }
};

// Mesa's software renderer starts a thread per core and wakes every one for each frame, and each
// costs the frame time of its own whatever its share of the pixels: on 15 cores a run at
// 540 x 960 took 83 % of a core with 15 threads and 56 % with 3. So unless the player chose, the
// game asks for as many as its largest display needs, one per 540 x 960 of it (on 4, a run at
// 1920 x 1080 full screen still drew 188 frames a second). Other GL drivers do not read it; on
// two cores or fewer the driver's own choice is as good.
void chooseSoftwareRendererThreads() {
    int cores = SDL_GetCPUCount();
    if (std::getenv("LP_NUM_THREADS") || cores <= 2) return;
    long long largest = 0;
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(display, &mode) == 0) largest = std::max(largest, (long long)mode.w * mode.h);
    }
    if (largest <= 0) return;
    constexpr long long pixelsPerThread = 540 * 960;
    long long threads = std::clamp((largest + pixelsPerThread - 1) / pixelsPerThread, 2LL, (long long)cores);
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
    spdlog::debug("LP_NUM_THREADS={}, should the GL driver be Mesa's software renderer", threads);
}

// The window with its GL context: desktop OpenGL 3.3 core, else OpenGL ES 3.0.
class Window {
public:
    Window(glm::ivec2 size, bool fullscreen, bool waitForDisplay) {
        // Before the window: its GL driver starts with it.
        chooseSoftwareRendererThreads();
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        for (bool es : {false, true}) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
            // For the scene, where the renderer draws on the back buffer itself (see AreaCopy).
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            window_ = SDL_CreateWindow("Velorix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
            if (window_) context_ = SDL_GL_CreateContext(window_);
            if (context_) break;
            if (window_) SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
        if (!context_) throw std::runtime_error(std::string("no OpenGL 3.3 or ES 3.0 context: ") + SDL_GetError());
        // Adaptive where the driver offers it: a late frame shows at once instead of a refresh later.
        if (!waitForDisplay || SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(waitForDisplay ? 1 : 0);
        spdlog::info("{} on {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                     reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        areaCopy_ = AreaCopy::forWindow(window_);
        if (areaCopy_) spdlog::debug("software rendering on X11: only the changed areas go to the window");
    }
    ~Window() {
        if (previousFrame_) glDeleteSync(previousFrame_);
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* get() const { return window_; }
    glm::ivec2 pixels() const {
        glm::ivec2 p;
        SDL_GL_GetDrawableSize(window_, &p.x, &p.y);
        return p;
    }
    glm::ivec2 points() const {
        glm::ivec2 p;
        SDL_GetWindowSize(window_, &p.x, &p.y);
        return p;
    }
    bool fullscreen() const { return SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP; }
    void toggleFullscreen() { SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP); }
    bool unseen() const { return SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED); }
    // The refresh rate of the display the window is on; 0 when the system does not say.
    int displayHz() const {
        SDL_DisplayMode mode{};
        int display = SDL_GetWindowDisplayIndex(window_);
        return display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
    }

    // Whether the back buffer keeps the picture between frames (see show).
    bool keepsBackBuffer() const { return areaCopy_.has_value(); }
    // What the window shows was lost (it was covered, say).
    void exposed() {
        if (areaCopy_) areaCopy_->showAllNext();
    }

    // Shows the frame: swaps, or where the back buffer keeps the picture, copies to the window
    // the areas that changed (none: all of it). Then waits until the frame before it has been
    // drawn: at most one frame is queued even where the swap does not wait, whose queue would
    // otherwise grow without end. False when the back buffer may have lost the picture.
    bool show(const std::optional<std::vector<glm::ivec4>>& changed) {
        constexpr GLuint64 patience = 1'000'000'000;  // ns: a stuck driver delays a frame, never the game
        bool kept = true;
        if (areaCopy_) {
            kept = areaCopy_->show(changed, pixels());
        } else {
            SDL_GL_SwapWindow(window_);
        }
        if (previousFrame_) {
            glClientWaitSync(previousFrame_, GL_SYNC_FLUSH_COMMANDS_BIT, patience);
            glDeleteSync(previousFrame_);
        }
        previousFrame_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        return kept;
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GLsync previousFrame_ = nullptr;
    std::optional<AreaCopy> areaCopy_;
};

void setWindowIcon(SDL_Window* window, const Texture& picture) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(picture.rgba.data()),
                                                              picture.width, picture.height, 32, picture.width * 4,
                                                              SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

void savePng(const std::vector<std::uint8_t>& rgba, glm::ivec2 size, const std::filesystem::path& file) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), size.x, size.y,
                                                              32, size.x * 4, SDL_PIXELFORMAT_RGBA32);
    int failed = surface ? IMG_SavePNG(surface, file.string().c_str()) : -1;
    SDL_FreeSurface(surface);
    if (failed) throw std::runtime_error("could not write " + file.string() + ": " + IMG_GetError());
}

void pushKey(SDL_Window* window, SDL_Keycode key) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(window);
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        SDL_PushEvent(&e);
    }
}

// A mouse drag with the left button a third of the way across, low on the screen where only the
// play field is.
void pushSwipe(SDL_Window* window, bool toTheLeft) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    int from = w / 2 + (toTheLeft ? w / 6 : -w / 6), to = w - from, y = h * 2 / 3;
    SDL_Event e{};
    e.button = {SDL_MOUSEBUTTONDOWN, 0, SDL_GetWindowID(window), 0, SDL_BUTTON_LEFT, SDL_PRESSED, 1, 0, from, y};
    SDL_PushEvent(&e);
    e = {};
    e.motion = {SDL_MOUSEMOTION, 0, SDL_GetWindowID(window), 0, SDL_BUTTON_LMASK, to, y, to - from, 0};
    SDL_PushEvent(&e);
    e = {};
    e.button = {SDL_MOUSEBUTTONUP, 0, SDL_GetWindowID(window), 0, SDL_BUTTON_LEFT, SDL_RELEASED, 1, 0, to, y};
    SDL_PushEvent(&e);
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Frames, wall time and the process's CPU time (the GL driver's threads included) since it was made.
class FrameCounter {
public:
    void tick() { ++frames_; }
    // redrawn: the share of the picture drawn again a frame.
    std::string summary(glm::ivec2 pixels, double redrawn) const {
        double wall = elapsed();
        double cpu = double(std::clock() - cpuStart_) / CLOCKS_PER_SEC;
        return fmt::format("{} frames at {}x{} in {:.2f} s: {:.0f} fps, {:.2f} ms CPU per frame, {:.0f} % redrawn",
                           frames_, pixels.x, pixels.y, wall, frames_ / wall, cpu * 1000 / frames_, redrawn * 100);
    }
    double elapsed() const { return seconds(Clock::now() - wallStart_); }
    double cpuMsPerFrame() const { return frames_ ? double(std::clock() - cpuStart_) * 1000 / CLOCKS_PER_SEC / frames_ : 0; }

private:
    Clock::time_point wallStart_ = Clock::now();
    std::clock_t cpuStart_ = std::clock();
    long frames_ = 0;
};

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

// One run of the game in the window.
class Session {
public:
    Session(const Options& options, std::filesystem::path dataDir, std::uint64_t seed)
        : options_(options), dataDir_(std::move(dataDir)), window_(windowSize(), options.fullscreen, !options.fps && !fixed()),
          world_(seed) {
        world_.provide<Prefs>(std::make_unique<SqlitePrefs>(dataDir_ / "prefs.sqlite", !options.noSave));
        SimulatedAdSettings ads;
        ads.manualClock = fixed();
        ads.videoLength = videoLength;
        auto network = std::make_unique<SimulatedAdNetwork>(world_, ads);
        ads_ = network.get();
        world_.provide<AdNetwork>(std::move(network));
        stage_.emplace(world_, *ads_, fonts_, options.mute, stageSettings());
        stage_->renderer().drawOnScreen(window_.keepsBackBuffer());
        auto os = std::make_unique<DesktopOs>();
        os_ = os.get();
        world_.provide<Os>(std::move(os));
        os_->setPersistentDataPath(dataDir_);
        world_.provide<LocalClock>(std::make_unique<SystemLocalClock>());
        world_.provide<TextMetrics>(std::make_unique<device::FontMetrics>(fonts_));
        world_.provide<HttpClient>(std::make_unique<CurlHttpClient>(world_));
        world_.provide<Reachability>(std::make_unique<SystemReachability>(options.reachability));
        world_.provide(std::make_unique<BackgroundJobs>(world_, BackgroundJobs::Mode::Thread));
        if (options.icon) setWindowIcon(window_.get(), *options.icon);
        updateScreen();
        displayHz_ = window_.displayHz();
        if (!options.pads.empty()) scriptedPad_.emplace();
        options.loadGame(world_);
    }

    ~Session() {
        if (!window_.fullscreen() && !options_.noSave) {
            std::ofstream out(dataDir_ / "window.txt");
            out << window_.points().x << ' ' << window_.points().y << '\n';
        }
    }

    int run() {
        FrameCounter total;
        FrameCounter minute;
        auto last = Clock::now();
        while (running_) {
            auto frameStart = Clock::now();
            handleEvents();
            os_->reportOpenerAnswers();
            double longest = idle_ ? 2.0 / kIdleFps : longestStep;  // idle frames are long on purpose
            double dt = fixed() ? fixedStep : std::min(longest, seconds(frameStart - last));
            last = frameStart;
            // Frames nobody sees are played, not drawn: those before a screenshot, those of a hidden window.
            bool drawn = fixed() ? options_.screenshot.empty() : !window_.unseen();
            frame(dt, drawn);
            ++frames_;
            total.tick();
            minute.tick();
            if (fixed() && (frames_ >= options_.frames || awaitedObjectSettled())) {
                if (!drawn) stage_->draw(window_.pixels());
                break;
            }
            if (drawn) show();
            if (os_->quitRequested()) running_ = false;
            if (fixed()) {
                // Paced, fixed steps keep up with real time: a run against a real server sees
                // its answers arrive as a player would.
                if (options_.fps.value_or(0) > 0)
                    std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(
                                                                   std::chrono::duration<double>(1.0 / *options_.fps)));
                continue;
            }
            pace(frameStart);
            if (minute.elapsed() >= 60) {
                spdlog::debug("frame rate: {}", minute.summary(window_.pixels(), stage_->renderer().redrawnShare()));
                minute = {};
            }
        }
        if (!options_.screenshot.empty()) savePng(stage_->renderer().readPixels(window_.pixels()), window_.pixels(), options_.screenshot);
        world_.sendApplicationQuit();
        if (fixed()) spdlog::info("{}", total.summary(window_.pixels(), stage_->renderer().redrawnShare()));
        if (options_.referenceFrames > 0) compareWithReference(total.cpuMsPerFrame());
        return 0;
    }

private:
    bool fixed() const { return options_.frames > 0; }

    void show() {
        if (!window_.show(stage_->renderer().changedAreas())) stage_->renderer().backBufferLost();
    }

    // Reference frames in the same window and GL context, with a picture of the backdrop's size.
    void compareWithReference(double gameMs) {
        auto texture = std::make_shared<Texture>();
        texture->width = 512;
        texture->height = 1024;
        texture->rgba.resize(std::size_t(texture->width) * texture->height * 4);
        for (std::size_t i = 0; i < texture->rgba.size(); ++i) texture->rgba[i] = std::uint8_t(i * 7 % 251);
        FrameCounter reference;
        for (long i = 0; i < options_.referenceFrames; ++i) {
            stage_->renderer().drawReference(texture, window_.pixels());
            show();
            reference.tick();
        }
        double referenceMs = reference.cpuMsPerFrame();
        glm::ivec2 p = window_.pixels();
        spdlog::info("CPU per frame at {}x{}: game {:.2f} ms, reference {:.2f} ms, ratio {:.2f}", p.x, p.y, gameMs,
                     referenceMs, referenceMs > 0 ? gameMs / referenceMs : 0.0);
    }

    device::StageSettings stageSettings() const {
        device::StageSettings settings;
        settings.videoLength = videoLength;
        if (fixed()) settings.selfClosingAdvert = selfClosingAdvert;
        return settings;
    }

    // A remembered size (or the default) that the display cannot hold is shrunk to fit it,
    // keeping its shape: a window saved on a larger display never opens past the screen.
    glm::ivec2 windowSize() const {
        if (options_.size) return *options_.size;
        glm::ivec2 size = savedWindowSize(dataDir_ / "window.txt").value_or(defaultSize);
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return size;
        float fit = std::min({1.0f, float(usable.w) / float(size.x), float(usable.h) / float(size.y)});
        return glm::ivec2(glm::vec2(size) * fit);
    }

    void updateScreen() {
        glm::ivec2 p = window_.pixels();
        auto& screen = world_.service<Screen>();
        if (screen.width == p.x && screen.height == p.y) return;
        screen.width = p.x;
        screen.height = p.y;
        screen.safeArea = {0, 0, p.x, p.y};
    }

    void frame(double dt, bool drawn) {
        updateScreen();
        lastStep_ = dt;
        runClicks();
        if (fixed()) ads_->advance(dt);
        stage_->frame(dt, window_.pixels(), drawn);
    }

    bool awaitedObjectSettled() {
        if (options_.until.empty()) return false;
        if (!awaitedSince_ && world_.findNamed(options_.until)) awaitedSince_ = world_.unscaledTime();
        return awaitedSince_ && world_.unscaledTime() - *awaitedSince_ >= 0.25 - 1e-9;
    }

    // Whether a scripted input falls in the frame about to be played.
    bool due(double at) const {
        double now = world_.unscaledTime();
        return at <= now && at > now - lastStep_;
    }

    void runClicks() {
        for (const auto& click : options_.clicks)
            if (due(click.at)) tapButtonNamed(world_, click.name);
    }

    // Scripted keys, swipes and pad controls go through SDL's queue, so they take the same path
    // as a player's.
    void pushScriptedInput() {
        for (const auto& key : options_.keys)
            if (due(key.at)) pushKey(window_.get(), SDL_GetKeyFromName(key.name.c_str()));
        for (const auto& swipe : options_.swipes)
            if (due(swipe.at)) pushSwipe(window_.get(), swipe.name == "left");
        if (!scriptedPad_) return;
        scriptedPad_->releaseHeld();
        for (const auto& control : options_.pads)
            if (due(control.at)) scriptedPad_->press(control.name);
    }

    // ---- input ----

    glm::vec2 toPixels(float x, float y) const {
        glm::vec2 scale = glm::vec2(window_.pixels()) / glm::vec2(glm::max(window_.points(), glm::ivec2(1)));
        return {x * scale.x, window_.pixels().y - y * scale.y};
    }

    void pointer(PointerEvent::Kind kind, glm::vec2 at, int finger = 0) { stage_->pointer(kind, at, finger); }

    void key(const SDL_KeyboardEvent& event) {
        if (event.repeat) return;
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

    void windowEvent(const SDL_WindowEvent& event) {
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

    void handleEvents() {
        pushScriptedInput();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (isInput(e.type)) lastInput_ = Clock::now();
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
                if (auto pressed = gamepads_.handle(e)) stage_->key(*pressed);
                break;
            }
        }
    }

    // ---- pacing ----

    // Nobody would see the next frames differ: the window is hidden, or the game is paused (the
    // time scale stands at 0) with no advert, animation or recent input on screen.
    bool nobodyWatching() const {
        if (window_.unseen()) return true;
        auto* ui = world_.find<UiSystem>();
        return world_.timeScale() == 0 && !stage_->advertOnShow() && !(ui && ui->animating()) &&
               seconds(Clock::now() - lastInput_) > 0.5;
    }

    // Sleeps out the rest of the frame. A swap that waits for the display has usually used it up
    // already; one that does not (a virtual X server, some drivers) leaves it to this sleep.
    void pace(Clock::time_point frameStart) {
        idle_ = nobodyWatching();
        const auto* target = world_.find<TargetFrameRate>();
        double period = framePeriod({options_.fps, displayHz_, target ? target->fps : 0, idle_});
        auto deadline = frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
        if (!idle_) {
            std::this_thread::sleep_until(deadline);
            return;
        }
        // Any event (a click, the window shown again) ends an idle frame at once.
        for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
            auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
            if (SDL_WaitEventTimeout(nullptr, int(ms))) break;
        }
    }

    Options options_;
    std::filesystem::path dataDir_;
    Window window_;
    Fonts fonts_{regularFont, boldFont};
    World world_;  // goes before the fonts and GL objects its services use
    std::optional<device::Stage> stage_;  // made once the world has its ad network
    Gamepads gamepads_;
    std::optional<ScriptedPad> scriptedPad_;
    SimulatedAdNetwork* ads_ = nullptr;
    DesktopOs* os_ = nullptr;
    double lastStep_ = 0;
    Clock::time_point lastInput_ = Clock::now();
    int displayHz_ = 0;
    bool idle_ = false;
    std::optional<double> awaitedSince_;
    bool running_ = true;
    long frames_ = 0;
};

// SDL falls back on a driver that draws for nobody when no display answers (a game started over
// SSH, say). Unless that driver was asked for by name (as tests and screenshots do), the player
// should hear that the game needs a display instead.
bool drawsForNobody() {
    std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    return (driver == "offscreen" || driver == "dummy") && !SDL_GetHint(SDL_HINT_VIDEODRIVER);
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : "not set";
}

// The text broken into lines of at most columns characters, at spaces where it can: SDL's
// message box draws each line as it is, however wide. Sixty characters make a box about 550
// pixels wide on X11, which fits a small laptop's screen.
std::string wrapped(std::string_view text, std::size_t columns = 60) {
    std::string out;
    std::size_t lineLength = 0;
    while (!text.empty()) {
        std::size_t wordEnd = std::min(text.find(' '), text.size());
        std::string_view word = text.substr(0, std::min(wordEnd, columns));
        text.remove_prefix(word.size());
        if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        if (lineLength > 0 && lineLength + 1 + word.size() > columns) {
            out += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            out += ' ';
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
    }
    return out;
}

// The seed given, else a fresh one; logged either way, so that any run can be played again.
std::uint64_t runSeed(const Options& options) {
    std::uint64_t seed = options.seed ? *options.seed : entropySeed();
    spdlog::info("random seed {}: --seed {} plays this run again", seed, seed);
    return seed;
}

}  // namespace

int run(const Options& options) {
    log::init();
    SdlLibrary sdl;
    // Before anything is made: a launch that cannot show the game leaves nothing behind.
    if (drawsForNobody()) {
        spdlog::error("Velorix needs a display to show its window, and none answered (DISPLAY: {}, WAYLAND_DISPLAY: "
                      "{}). Start it from the desktop, or over SSH with X forwarding (ssh -X).",
                      environmentValue("DISPLAY"), environmentValue("WAYLAND_DISPLAY"));
        return 1;
    }
    std::filesystem::path dataDir = dataDirectory(options);
    std::optional<DataFolderLock> lock;
    if (!options.noSave && lock.emplace(dataDir).heldElsewhere()) {
        std::string text = "Velorix is already running with the data folder " + dataDir.string() +
                           ". Close it first, or start this copy with --no-save to play without saving.";
        spdlog::error("{}", text);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Velorix", wrapped(text).c_str(), nullptr);
        return 1;
    }
    if (!options.noSave && !logToFile(dataDir))
        spdlog::warn("The data folder {} cannot be written: the game plays, but progress will not be kept this time. "
                     "The log goes to standard error only.",
                     dataDir.string());
    Session session(options, dataDir, runSeed(options));
    return session.run();
}

}  // namespace vx::desktop
