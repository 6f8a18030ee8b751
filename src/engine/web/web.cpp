#include "engine/web/web.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>

#include <emscripten.h>
#include <emscripten/html5.h>
#include <sqlite3.h>
#include <spdlog/spdlog.h>

#include "engine/ads/ads.h"
#include "engine/core/frame_rate.h"
#include "engine/core/local_clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/render_scale.h"
#include "engine/core/screen.h"
#include "engine/device/fonts.h"
#include "engine/device/gl.h"
#include "engine/device/stage.h"
#include "engine/net/background.h"
#include "engine/net/web/browser_network.h"
#include "engine/replay/replay.h"

extern "C" void vx_web_storage_ready();
extern "C" void vx_web_start_up();

// ---- the page's side: what html5.h does not cover ----

// The persistent folder: IndexedDB behind /persist, read in before the game starts. One tab at a
// time holds it, as one copy of the desktop game holds its data folder: each tab copies its whole
// folder over the stored one, so two tabs playing at once would wipe each other's gems. A page
// that opens takes the folder from the tab that holds it, which stops its game, stores what it
// wrote, lets go and says so; the browser lets go of a closed or crashed tab's hold by itself.
// Module.vxStore is where this page stands: 'waiting' for the folder, 'reading' it, 'playing',
// 'leaving' (storing its last changes) or 'released'.
// A replay keeps nothing: its folder is the tab's memory alone, and no other tab's game stops for it.
EM_JS(void, vx_keep_nothing, (), {
    FS.mkdir('/persist');
    Module.vxStore = 'replaying';
});

EM_JS(void, vx_take_storage, (), {
    FS.mkdir('/persist');
    FS.mount(IDBFS, {}, '/persist');
    var read = function() {
        Module.vxStore = 'reading';
        FS.syncfs(true, function(err) {
            if (err) console.warn('velorix: stored data could not be read', err);
            if (Module.vxStore !== 'reading') return;  // given to another tab meanwhile
            Module.vxStore = 'playing';
            _vx_web_storage_ready();
        });
    };
    // Stops the game, stores what it wrote and lets go of the folder, then calls then.
    Module.vxStop = function(then) {
        var playing = Module.vxStore === 'playing';
        Module.vxStore = 'leaving';
        if (playing) _vx_web_stop();  // stores what the game wrote since the last copy
        var release = function() {
            Module.vxStore = 'released';
            if (Module.vxReleaseStore) Module.vxReleaseStore();
            then();
        };
        if (Module.vxSyncing) Module.vxSynced = release;
        else release();
    };
    if (!navigator.locks || typeof BroadcastChannel === 'undefined') {
        console.warn('velorix: this browser cannot keep tabs of the game apart: play it in one tab only');
        read();
        return;
    }
    var channel = new BroadcastChannel('velorix-store');
    channel.onmessage = function(event) {
        if (event.data !== 'take' || (Module.vxStore !== 'reading' && Module.vxStore !== 'playing')) return;
        Module.vxStop(function() {
            var status = document.getElementById('status');
            if (status) status.remove();
            document.getElementById('elsewhere').hidden = false;
        });
    };
    // Asked again until the folder is ours: a tab that opened with this one may get it first. A
    // tab that does not answer (one the browser froze) keeps it until it closes: the page says so.
    var ask = function() { channel.postMessage('take'); };
    var asking = setInterval(ask, 500);
    ask();
    // The note takes the place of the loading line and its bar until the folder is ours.
    var status = document.getElementById('status');
    var loading = status && Array.prototype.slice.call(status.childNodes);
    var unanswered = setTimeout(function() {
        if (status) status.textContent = 'Velorix is still open in another tab: close it to play here.';
    }, 3000);
    Module.vxStore = 'waiting';
    navigator.locks.request('velorix-store', function() {
        clearInterval(asking);
        clearTimeout(unanswered);
        if (status) status.replaceChildren.apply(status, loading);
        read();
        return new Promise(function(release) { Module.vxReleaseStore = release; });
    });
});

// Calls vx_web_start_up in a task of its own, next after what the browser has waiting.
EM_JS(void, vx_soon, (), {
    if (!Module.vxSoon) {
        var channel = new MessageChannel();
        channel.port1.onmessage = function() { _vx_web_start_up(); };
        Module.vxSoon = channel.port2;
    }
    Module.vxSoon.postMessage(0);
});

// Counts the changes to the persistent folder: the page's own checks (the browser test) wait
// until Module.vxStoredChanges reaches the count of a moment, when all written by then is stored.
EM_JS(void, vx_count_storage_change, (), { Module.vxChanges = (Module.vxChanges || 0) + 1; });

// Copies the persistent folder to IndexedDB while this page holds it; a copy asked for while one
// runs follows it.
EM_JS(void, vx_persist_storage, (), {
    if (Module.vxStore !== 'playing' && Module.vxStore !== 'leaving') return;
    if (Module.vxSyncing) {
        Module.vxSyncAgain = true;
        return;
    }
    Module.vxSyncing = true;
    var changes = Module.vxChanges || 0;
    FS.syncfs(false, function(err) {
        Module.vxSyncing = false;
        if (err) console.warn('velorix: data could not be stored', err);
        else Module.vxStoredChanges = changes;
        if (Module.vxSyncAgain) {
            Module.vxSyncAgain = false;
            _vx_web_persist();
        } else if (Module.vxSynced) {
            var then = Module.vxSynced;
            Module.vxSynced = null;
            then();
        }
    });
});

// The safe area's insets in CSS pixels (top, right, bottom, left), from a probe element that the
// page pads by env(safe-area-inset-*).
EM_JS(void, vx_safe_insets, (float* out), {
    var probe = document.getElementById('safe-area');
    var style = probe ? getComputedStyle(probe) : null;
    var sides = ['paddingTop', 'paddingRight', 'paddingBottom', 'paddingLeft'];
    for (var i = 0; i < 4; ++i) HEAPF32[(out >> 2) + i] = style ? (parseFloat(style[sides[i]]) || 0) : 0;
});

// The phone's back gesture walks back in the tab's history: an entry of our own stands in front,
// and stepping off it is the back key (the entry is put back at once).
EM_JS(void, vx_catch_back, (), {
    history.pushState({velorix: true}, "");
    addEventListener('popstate', function() {
        if (Module.vxLeaving) return;
        history.pushState({velorix: true}, "");
        _vx_web_back();
    });
});

// Sound: a browser starts the audio suspended and lets it resume only inside a user activation
// (a finger lifting, a click, a key; a finger going down is none), and may suspend it again
// while the page is hidden. So the device opens at the first activation (opening it costs a
// phone a long moment, which the start does without), every activation resumes it until it
// runs, and so does the page coming back.
EM_JS(void, vx_keep_sound_running, (), {
    function resume() {
        _vx_web_open_sound();
        for (var id in AL.contexts) {
            var audio = AL.contexts[id] && AL.contexts[id].audioCtx;
            if (audio && audio.state !== 'running' && audio.state !== 'closed') audio.resume().catch(function() {});
        }
    }
    ['pointerup', 'touchend', 'keydown', 'click'].forEach(function(type) { addEventListener(type, resume, true); });
    document.addEventListener('visibilitychange', function() { if (!document.hidden) resume(); });
});

// The sound ends for good: the game stops in this tab.
EM_JS(void, vx_silence, (), {
    for (var id in AL.contexts) {
        var context = AL.contexts[id];
        if (!context) continue;
        clearInterval(context.interval);
        context.interval = null;
        context.audioCtx.close().catch(function() {});
    }
});

// Tells the page whether the player is on the game's home screen (its offers show only there).
EM_JS(void, vx_at_home, (int on), { document.body.classList.toggle('at-home', !!on); });

// Leaving the game. The page shows its end screen (#ended) at once: it is what stays where
// nothing else can be done. The window closes where the browser lets a page close it (a window
// a script opened; an installed app on some systems); else the tab goes back past the game's
// two history entries to the page before it, if there is one. Never a reload: that would start
// the game again, splash advert and all.
EM_JS(void, vx_leave, (), {
    Module.vxLeaving = true;
    var ended = document.getElementById('ended');
    if (ended) ended.hidden = false;
    window.close();
    if (!window.closed) history.go(-2);
});

// Whether the page covers the game with its "turn your phone" screen (a phone held sideways in a
// tab, too low a window for the game's layout): index.html keeps Module.vxTurned.
EM_JS(int, vx_page_turned, (), { return Module.vxTurned ? 1 : 0; });

// Keeps the screen on (or lets it go); the browser drops the lock by itself when the page hides.
EM_JS(void, vx_wake_lock, (int on), {
    if (!('wakeLock' in navigator)) return;
    var lock = Module.vxWakeLock;
    if (on && !lock && !(Module.vxWakeLockRetry > performance.now())) {
        Module.vxWakeLock = 'asking';
        navigator.wakeLock.request('screen').then(function(l) {
            Module.vxWakeLock = l;
            l.addEventListener('release', function() { if (Module.vxWakeLock === l) Module.vxWakeLock = null; });
        }).catch(function() {
            Module.vxWakeLock = null;
            Module.vxWakeLockRetry = performance.now() + 5000;
        });
    } else if (!on && lock && lock !== 'asking') {
        Module.vxWakeLock = null;
        lock.release();
    }
});

EM_JS(void, vx_first_frame_drawn, (), {
    Module.vxFirstFrame = performance.now();
    var status = document.getElementById('status');
    if (status) status.remove();
    if (Module.vxOnFirstFrame) Module.vxOnFirstFrame();
});

EM_JS(void, vx_show_failure, (const char* message), {
    var status = document.getElementById('status');
    if (status) status.textContent = UTF8ToString(message);
});

EM_JS(void, vx_open_url, (const char* url), {
    window.open(UTF8ToString(url), '_blank', 'noopener');
});

EM_JS(void, vx_open_here, (const char* fragment), {
    window.open(location.origin + location.pathname + UTF8ToString(fragment), '_blank', 'noopener');
});

// The system share sheet where the browser has one; the clipboard where it has none or the sheet
// refuses (the player closing the sheet is no refusal). A copy that worked is told to the game.
EM_JS(void, vx_share, (const char* text, const char* title), {
    var t = UTF8ToString(text), heading = UTF8ToString(title);
    function copy(why) {
        if (!navigator.clipboard) return console.warn('velorix: no share sheet and no clipboard', why || "");
        navigator.clipboard.writeText(t).then(function() { _vx_web_copied(); },
                                              function(e) { console.warn('velorix: no clipboard', e); });
    }
    if (!navigator.share) return copy();
    navigator.share({title: heading, text: t}).catch(function(e) { if (e.name !== 'AbortError') copy(e); });
});

namespace vx::web {
namespace {

constexpr double longestStep = 0.1;  // a stall (a background tab) is not played as one huge step
// Pages do not know the display's rate: frames step by whole 1/240 s, four of them a frame at 60 Hz.
constexpr double stepTick = 1.0 / 240;
constexpr double persistDelay = 0.25;
constexpr double videoLength = 5.0;
constexpr double startUpTask = 8;  // milliseconds of start-up steps a task (the last one begun may run over)
constexpr const char* storedFolder = "/persist";
constexpr const char* prefsFile = "/persist/prefs.sqlite";
constexpr const char* warmUpFile = "/tmp/warm-up.sqlite";  // outside the stored folder

class PageRun;
std::unique_ptr<PageRun> session;
Options pending;  // until the stored data is in

double seconds() { return emscripten_get_now() / 1000.0; }

RecorderSettings recorderSettings() {
    RecorderSettings settings;
    settings.folder = std::filesystem::path(storedFolder) / "replays";
    settings.tick = stepTick;
    return settings;
}

// The canvas's WebGL2 context; the renderer keeps the picture, depth buffer and all, on a canvas of its own.
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE makeContext(const std::string& canvas) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.antialias = EM_FALSE;
    // The renderer keeps to WebGL2's core: asking the browser for every extension would only
    // lengthen the start.
    attributes.enableExtensionsByDefault = EM_FALSE;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(canvas.c_str(), &attributes);
    if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS)
        throw std::runtime_error("This browser cannot draw the game: it has no WebGL2.");
    // The canvas shows black from here to the first frame, over the loading page: it takes the
    // page's colour instead (#0b1030 in index.html).
    glClearColor(11 / 255.0f, 16 / 255.0f, 48 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    return context;
}

std::optional<Key> keyNamed(const char* key) {
    std::string_view k(key);
    if (k == "ArrowLeft") return Key::Left;
    if (k == "ArrowRight") return Key::Right;
    if (k == "ArrowUp") return Key::Up;
    if (k == "ArrowDown") return Key::Down;
    if (k == "Enter") return Key::Enter;
    if (k == " " || k == "p" || k == "P") return Key::Space;  // the pause key, as on the desktop
    if (k == "Escape" || k == "GoBack" || k == "BrowserBack") return Key::Back;
    if (k == "a" || k == "A") return Key::A;
    return std::nullopt;
}

// The seed given, else a fresh one; logged either way, so that any run can be played again.
std::uint64_t runSeed(const Options& options) {
    if (options.replay) return options.replay->seed;
    std::uint64_t seed = options.seed ? *options.seed : entropySeed();
    spdlog::info("random seed {}: the address's ?seed={} plays this run again", seed, seed);
    return seed;
}

// The game running in the page: its world and services, the stage, and the page's events as input.
class PageRun {
public:
    explicit PageRun(Options options)
        : options_(std::move(options)), context_(makeContext(options_.canvas)), seed_(runSeed(options_)), world_(seed_) {}

    // Sets the game up a step at a time, a few milliseconds of steps a task, so that the page
    // paints and takes input in between (all at once, it froze a phone for most of a second).
    void startUp() {
        double end = emscripten_get_now() + startUpTask;
        taskOver_ = false;
        do startUpStep();
        while (!started_ && !taskOver_ && emscripten_get_now() < end);
    }

    void frame() {
        double now = seconds();
        double interval = now - last_;
        double dt = steps_.next(std::clamp(interval, 0.0, longestStep));
        last_ = now;
        turned_ = vx_page_turned();
        sightChanged();
        bool playing = !away_ && options_.runPlaying && options_.runPlaying(world_);
        if (renderScale_.frame(interval, playing))
            spdlog::info("frames late: drawing at {:.2f} pixels a CSS pixel", renderScale_.pixelRatio(emscripten_get_device_pixel_ratio()));
        updateScreen();
        if (replay_) {
            replay_->advance(dt, [&](double step) { stage_->frame(step, pixels_, false); });
            stage_->setMark(replay_->mark());
            if (!turned_) stage_->draw(pixels_);
        } else {
            stage_->frame(dt, pixels_, !turned_);
        }
        if (!drawn_) vx_first_frame_drawn();
        drawn_ = true;
        stored_.persistWhenDue(now);
        vx_wake_lock(playing);
        bool atHome = options_.atHome && options_.atHome(world_);
        if (atHome != atHome_) vx_at_home(atHome);
        atHome_ = atHome;
        if (os_->quitRequested()) leave();
    }

    bool started() const { return started_; }
    bool stopped() const { return stopped_; }
    const RealTimeReplay* replay() const { return replay_ ? &*replay_ : nullptr; }
    // The phone's back gesture is the back key, from whichever control the player is using: on a
    // touch screen it shows no focus ring.
    void back() {
        if (!stopped_) stage_->key(Key::Back, world_.input().lastControl());
    }
    void copiedToClipboard() { os_->copiedToClipboard(); }
    void openSound() {
        if (!stopped_) stage_->openSound();
    }

    // The game ends in this tab (another tab takes the stored folder, or the page goes): what it
    // wrote is stored, and it takes no more input.
    void stop() {
        world_.sendApplicationQuit();
        stored_.persistNow();
        emscripten_cancel_main_loop();
        emscripten_html5_remove_all_event_listeners();
        vx_wake_lock(0);
        vx_silence();
        if (atHome_) vx_at_home(0);
        stopped_ = true;
    }

private:
    // The start's steps, in order: the store first (SQLite taken in a statement a step), then
    // the services; the game's loading slices join them at the end.
    std::vector<std::function<void()>> startUpSteps() {
        return {
            [this] { warmUpStore(); },
            [this] {
                if (options_.replay)
                    world_.provide<Prefs>(std::make_unique<MemoryPrefs>());
                else
                    world_.provide<Prefs>(std::make_unique<BrowserPrefs>(prefsFile, stored_));
            },
            [this] { fonts_.emplace(options_.fontsDir / "DejaVuSans.ttf", options_.fontsDir / "DejaVuSans-Bold.ttf"); },
            [this] {
                SimulatedAdSettings ads;
                ads.videoLength = videoLength;
                ads.manualClock = ads.replayed = options_.replay != nullptr;
                auto network = std::make_unique<SimulatedAdNetwork>(world_, ads);
                ads_ = network.get();
                world_.provide<AdNetwork>(std::move(network));
                device::StageSettings stage;
                stage.videoLength = videoLength;
                stage.soundOnRequest = true;
                stage_.emplace(world_, *ads_, *fonts_, false, stage);
            },
            [this] {
                parallelPrograms_ = emscripten_webgl_enable_extension(context_, "KHR_parallel_shader_compile");
                compilePrograms();
            },
            [this] {
                // Without threads, files, decoding and the music's samples run in the frames,
                // one job a frame, so that none is long.
                world_.provide(std::make_unique<BackgroundJobs>(world_, BackgroundJobs::Mode::OneAFrame));
                auto os = std::make_unique<WebOs>(storedFolder, stored_);
                os_ = os.get();
                world_.provide<Os>(std::move(os));
                if (options_.replay)
                    world_.provide<LocalClock>(std::make_unique<SimulatedLocalClock>(world_));
                else
                    world_.provide<LocalClock>(std::make_unique<SystemLocalClock>());
            },
            [this] {
                world_.provide<HttpClient>(std::make_unique<FetchHttpClient>(world_));
                world_.provide<Reachability>(std::make_unique<BrowserReachability>());
                world_.provide<TextMetrics>(std::make_unique<device::FontMetrics>(*fonts_));
            },
            [this] {
                updateScreen();
                // Before any picture is uploaded, so that making it waits on the browser for little.
                stage_->renderer().prepareFrames(pixels_);
                stage_->renderer().screenKeepsLastPicture();
                listen();
            },
            [this] {
                if (options_.replay) {
                    setUpReplayWorld(world_, *options_.replay);
                    replay_.emplace(world_, *options_.replay);
                } else {
                    world_.provide(std::make_unique<Recorder>(world_, seed_, recorderSettings()));
                }
            },
            [this] {
                laterSteps_ = options_.loadGame(world_);
            },
        };
    }

    // The browser compiles each function of the game's code on its first call, on the page's
    // thread, and opening the store is the first call of much of SQLite: too long a task. So
    // SQLite does what the opening does first, a statement a step, on a file of its own that
    // is removed after.
    void warmUpStore() {
        if (options_.replay) return;  // a replay's store is in memory
        auto db = std::make_shared<sqlite3*>(nullptr);
        sqlite3_open(warmUpFile, db.get());
        for (const char* statement :
             {"PRAGMA quick_check", "PRAGMA journal_mode=delete", "PRAGMA synchronous=NORMAL",
              "CREATE TABLE IF NOT EXISTS t(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID",
              "INSERT INTO t(key, value) VALUES('k', 1) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
              "SELECT value FROM t WHERE key = 'k'"})
            laterSteps_.push_back([db, statement] { sqlite3_exec(*db, statement, nullptr, nullptr, nullptr); });
        laterSteps_.push_back([db] {
            sqlite3_close(*db);
            std::remove(warmUpFile);
        });
    }

    // The renderer's programs are ready before the first frame, so that no frame waits on the
    // browser compiling one (and on all it was asked to draw before): asked for a step apiece,
    // then the start waits, a task apiece, while the browser compiles them on threads of its
    // own, and checks them; a browser that cannot tell has them checked one a task.
    void compilePrograms() {
        laterSteps_.push_back([this] {
            if (stage_->renderer().compileNextProgram()) compilePrograms();
            else awaitPrograms();
        });
    }

    void awaitPrograms() {
        if (parallelPrograms_ && !stage_->renderer().programsCompiled()) {
            laterSteps_.push_back([this] { awaitPrograms(); });
        } else if (stage_->renderer().checkNextProgram()) {
            laterSteps_.push_back([this] { awaitPrograms(); });
            if (parallelPrograms_) return;
        }
        taskOver_ = true;
    }

    void startUpStep() {
        auto step = std::move(startUpSteps_[nextStep_++]);
        step();
        // Steps a step asked for come next.
        startUpSteps_.insert(startUpSteps_.begin() + std::ptrdiff_t(nextStep_), std::make_move_iterator(laterSteps_.begin()),
                             std::make_move_iterator(laterSteps_.end()));
        laterSteps_.clear();
        if (nextStep_ < startUpSteps_.size()) return;
        startUpSteps_.clear();
        last_ = seconds();
        started_ = true;
    }

    // The canvas fills the page; its backing store has as many pixels as the device can draw
    // in time (the browser scales the picture to the screen's own pixels).
    void updateScreen() {
        double cssWidth = 0, cssHeight = 0;
        emscripten_get_element_css_size(options_.canvas.c_str(), &cssWidth, &cssHeight);
        double ratio = renderScale_.pixelRatio(emscripten_get_device_pixel_ratio());
        glm::ivec2 pixels = glm::max(glm::ivec2(int(cssWidth * ratio + 0.5), int(cssHeight * ratio + 0.5)), glm::ivec2(1));
        if (pixels != pixels_) emscripten_set_canvas_element_size(options_.canvas.c_str(), pixels.x, pixels.y);
        pixels_ = pixels;
        cssScale_ = cssWidth > 0 ? float(pixels.x / cssWidth) : 1.0f;
        float insets[4];  // top, right, bottom, left
        vx_safe_insets(insets);
        if (replay_) return;  // a replay's screen is the recording's
        auto& screen = world_.service<Screen>();
        screen.width = pixels.x;
        screen.height = pixels.y;
        float left = insets[3] * cssScale_, bottom = insets[2] * cssScale_;
        screen.safeArea = {left, bottom, std::max(0.0f, pixels.x - left - insets[1] * cssScale_),
                           std::max(0.0f, pixels.y - bottom - insets[0] * cssScale_)};
        screen.pixelsPerPoint = cssScale_;
    }

    glm::vec2 toPixels(double cssX, double cssY) const {
        return {float(cssX) * cssScale_, pixels_.y - float(cssY) * cssScale_};
    }

    void listen() {
        const char* canvas = options_.canvas.c_str();
        if (options_.replay) {  // the game takes the recording's input only
            emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &PageRun::onReplayKey);
            vx_keep_sound_running();
            return;
        }
        emscripten_set_touchstart_callback(canvas, this, true, &PageRun::onTouch);
        emscripten_set_touchmove_callback(canvas, this, true, &PageRun::onTouch);
        emscripten_set_touchend_callback(canvas, this, true, &PageRun::onTouch);
        emscripten_set_touchcancel_callback(canvas, this, true, &PageRun::onTouch);
        emscripten_set_mousedown_callback(canvas, this, true, &PageRun::onMouse);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &PageRun::onMouse);
        emscripten_set_mousemove_callback(canvas, this, true, &PageRun::onMouse);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &PageRun::onKey);
        emscripten_set_visibilitychange_callback(this, true, &PageRun::onVisibility);
        vx_catch_back();
        vx_keep_sound_running();
    }

    // Every finger is its own pointer; the browser makes no mouse events of them (handled here).
    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* event, void* self) {
        auto& s = *static_cast<PageRun*>(self);
        PointerEvent::Kind kind = type == EMSCRIPTEN_EVENT_TOUCHSTART ? PointerEvent::Kind::Press
                                  : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? PointerEvent::Kind::Move
                                                                       : PointerEvent::Kind::Release;
        for (int i = 0; i < event->numTouches; ++i) {
            const EmscriptenTouchPoint& t = event->touches[i];
            if (t.isChanged) s.stage_->pointer(kind, s.toPixels(t.targetX, t.targetY), int(t.identifier) + 1);
        }
        return EM_TRUE;
    }

    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* event, void* self) {
        auto& s = *static_cast<PageRun*>(self);
        if (event->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) s.mouseDown_ = true;
        else if (!s.mouseDown_) return EM_FALSE;  // a release or move without a press of ours
        if (type == EMSCRIPTEN_EVENT_MOUSEUP) s.mouseDown_ = false;
        PointerEvent::Kind kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? PointerEvent::Kind::Press
                                  : type == EMSCRIPTEN_EVENT_MOUSEUP ? PointerEvent::Kind::Release
                                                                     : PointerEvent::Kind::Move;
        s.stage_->pointer(kind, s.toPixels(event->targetX, event->targetY), 0);
        return EM_TRUE;
    }

    static EM_BOOL onKey(int, const EmscriptenKeyboardEvent* event, void* self) {
        auto key = keyNamed(event->key);
        if (!key) return EM_FALSE;  // the browser keeps its own keys
        if (!event->repeat) static_cast<PageRun*>(self)->stage_->key(*key);
        return EM_TRUE;
    }

    static EM_BOOL onReplayKey(int, const EmscriptenKeyboardEvent* event, void* self) {
        auto key = keyNamed(event->key);
        auto& s = *static_cast<PageRun*>(self);
        if (!key || !s.replay_) return EM_FALSE;
        if (!event->repeat) s.replay_->steer(*key);
        return EM_TRUE;
    }

    // What was written is stored at once when the page hides: the tab may never come back.
    static EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* self) {
        auto& s = *static_cast<PageRun*>(self);
        s.hidden_ = event->hidden;
        if (s.hidden_) s.stored_.persistNow();
        s.sightChanged();
        return EM_FALSE;
    }

    // A game out of sight (the page hidden, or the turn screen over it) is a phone app sent to
    // the background: the run pauses.
    void sightChanged() {
        bool away = hidden_ || turned_;
        if (away == away_) return;
        away_ = away;
        // A browser may drop a hidden page's canvas, or the one under the turn screen.
        if (!away) stage_->renderer().backBufferLost();
        if (replay_) return;  // the game takes the recording's events only
        world_.sendApplicationFocus(!away);
        world_.sendApplicationPause(away);
    }

    void leave() {
        stop();
        vx_leave();
    }

    Options options_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_;
    StoredFolder stored_;  // before the world, whose services hold it
    std::uint64_t seed_;
    World world_;
    std::optional<device::Fonts> fonts_;
    std::optional<device::Stage> stage_;  // made once the world has its ad network
    SimulatedAdNetwork* ads_ = nullptr;
    WebOs* os_ = nullptr;
    RenderScale renderScale_;
    glm::ivec2 pixels_{0};
    float cssScale_ = 1;
    double last_ = 0;
    std::vector<std::function<void()>> startUpSteps_ = startUpSteps();
    std::size_t nextStep_ = 0;
    std::vector<std::function<void()>> laterSteps_;  // asked for by the step running, to come next
    bool taskOver_ = false;  // a step asked to end the task here
    bool parallelPrograms_ = false;  // the browser tells when a program is compiled
    bool started_ = false;
    TickedSteps steps_{stepTick};
    std::optional<RealTimeReplay> replay_;
    bool drawn_ = false;
    bool hidden_ = false;
    bool turned_ = false;
    bool away_ = false;
    bool mouseDown_ = false;
    bool atHome_ = false;
    bool stopped_ = false;
};

void frame() { session->frame(); }

}  // namespace

const RealTimeReplay* replayShown() { return session && session->started() ? session->replay() : nullptr; }

void start(Options options) {
    log::init();
    bool replay = options.replay != nullptr;
    pending = std::move(options);
    if (replay) {
        vx_keep_nothing();
        vx_web_storage_ready();
    } else {
        vx_take_storage();
    }
}

// ---- the stored folder and the preferences in it ----

void StoredFolder::changed() {
    if (!unsaved_) changedAt_ = -1;
    unsaved_ = true;
    vx_count_storage_change();
}

void StoredFolder::persistWhenDue(double now) {
    if (!unsaved_) return;
    if (changedAt_ < 0) changedAt_ = now;
    if (now - changedAt_ >= persistDelay) persistNow();
}

void StoredFolder::persistNow() {
    if (!unsaved_) return;
    unsaved_ = false;
    vx_persist_storage();
}

void BrowserPrefs::setInt(std::string_view key, int value) {
    store_.setInt(key, value);
    folder_.changed();
}

void BrowserPrefs::setString(std::string_view key, std::string value) {
    store_.setString(key, std::move(value));
    folder_.changed();
}

void BrowserPrefs::remove(std::string_view key) {
    store_.remove(key);
    folder_.changed();
}

// ---- the system ----

WebOs::WebOs(std::filesystem::path dataPath, StoredFolder& folder) : folder_(folder) {
    setPersistentDataPath(std::move(dataPath));
}

bool WebOs::launch(std::string_view url) {
    vx_open_url(std::string(url).c_str());
    return true;
}

// The run plays in a tab of its own, from its link on this page's address: a replay takes no
// stored folder, so the game in this tab plays on untouched.
bool WebOs::watchReplay(const std::filesystem::path& file) {
    try {
        vx_open_here(replayLink("", encodeRecording(readRecording(file))).c_str());
        return true;
    } catch (const ReplayError& e) {
        spdlog::warn("the run cannot be watched: {}", e.what());
        return false;
    }
}

void WebOs::share(std::string_view text, std::string_view title) {
    vx_share(std::string(text).c_str(), std::string(title).c_str());
}

void WebOs::copiedToClipboard() {
    spdlog::info("share: the message was copied to the clipboard");
    feedback("Link copied to the clipboard");
}

bool WebOs::hasApp(std::string_view) { return false; }

bool WebOs::startApp(std::string_view) { return false; }

}  // namespace vx::web

extern "C" {

// The start's tasks follow one another as soon as the browser has run what waits (input, a
// paint), not a frame apart; the frames begin once the game is in.
EMSCRIPTEN_KEEPALIVE void vx_web_start_up() {
    using namespace vx::web;
    if (!session || session->stopped()) return;
    session->startUp();
    if (session->started()) emscripten_set_main_loop(frame, 0, false);
    else vx_soon();
}

EMSCRIPTEN_KEEPALIVE void vx_web_storage_ready() {
    using namespace vx::web;
    try {
        session = std::make_unique<PageRun>(std::move(pending));
    } catch (const std::exception& e) {
        spdlog::critical("{}", e.what());
        vx_show_failure(e.what());
        return;
    }
    vx_web_start_up();
}

EMSCRIPTEN_KEEPALIVE void vx_web_persist() { vx_persist_storage(); }

EMSCRIPTEN_KEEPALIVE void vx_web_stop() {
    if (vx::web::session) vx::web::session->stop();
}

EMSCRIPTEN_KEEPALIVE void vx_web_back() {
    if (vx::web::session) vx::web::session->back();
}

EMSCRIPTEN_KEEPALIVE void vx_web_open_sound() {
    if (vx::web::session && vx::web::session->started()) vx::web::session->openSound();
}

EMSCRIPTEN_KEEPALIVE void vx_web_copied() {
    if (vx::web::session) vx::web::session->copiedToClipboard();
}
}
