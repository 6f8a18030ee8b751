// Test runs and screenshots: fixed 1/60 s steps as fast as they draw (or at a pace of frames a
// second), the adverts on the steps' clock and closed as a player would close them, and scripted
// input in the frames it names, so a run repeats exactly. Then the last frame is saved and the
// speed reported, if asked against reference frames drawn between the game's.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <SDL2/SDL_image.h>
#include <spdlog/spdlog.h>

#include "engine/desktop/desktop_run.h"
#include "engine/ui/ui.h"

namespace vx::desktop {
namespace {

constexpr double fixedStep = 1.0 / 60;
constexpr long referenceBlock = 12;  // game frames between blocks of reference frames: a fifth of a second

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

// Frames measured against the game's: one screen-filling quad of a picture of the backdrop's size,
// blended, sampled trilinear and bilinear (which costs less per pixel with a software GL), drawn
// in the same window and GL context in blocks between the game's, so that both kinds meet the
// same load on the machine. Each block starts with a frame that is not counted.
class ReferenceFrames {
public:
    ReferenceFrames(DesktopRun& session, long perKind) : session_(session), perKind_(perKind) {
        picture_->width = 512;
        picture_->height = 1024;
        picture_->rgba.resize(std::size_t(picture_->width) * picture_->height * 4);
        for (std::size_t i = 0; i < picture_->rgba.size(); ++i) picture_->rgba[i] = std::uint8_t(i * 7 % 251);
        for (Kind& kind : kinds_) kind.counter.stop();
    }

    // Draws each kind's frames up to its share of the game's frames played; at the end, all.
    void drawDue(long played, long planned, bool end) {
        const long due = end ? perKind_ : perKind_ * std::min(played, planned) / planned;
        for (Kind& kind : kinds_) {
            if (kind.drawn >= due) continue;
            drawOne(kind.bilinear);  // the picture's first upload, a sampler's first use
            kind.counter.start();
            for (; kind.drawn < due; ++kind.drawn) {
                drawOne(kind.bilinear);
                kind.counter.tick();
            }
            kind.counter.stop();
        }
    }

    void report(double gameMs) const {
        glm::ivec2 p = session_.window().pixels();
        for (const Kind& kind : kinds_) {
            double referenceMs = kind.counter.cpuMsPerFrame();
            spdlog::info("CPU per frame at {}x{}: game {:.2f} ms, {} reference {:.2f} ms, ratio {:.2f}", p.x, p.y,
                         gameMs, kind.bilinear ? "bilinear" : "trilinear", referenceMs,
                         referenceMs > 0 ? gameMs / referenceMs : 0.0);
        }
    }

private:
    struct Kind {
        bool bilinear;
        FrameCounter counter;
        long drawn = 0;
    };

    void drawOne(bool bilinear) {
        session_.stage().renderer().drawReference(picture_, session_.window().pixels(), bilinear);
        session_.show();
    }

    DesktopRun& session_;
    const long perKind_;
    std::shared_ptr<Texture> picture_ = std::make_shared<Texture>();
    Kind kinds_[2] = {{false, {}}, {true, {}}};
};

class FixedStepDriver {
public:
    FixedStepDriver(DesktopRun& session, const Options& options) : session_(session), options_(options) {
        if (!options.pads.empty()) scriptedPad_.emplace();
        if (options.referenceFrames > 0) references_.emplace(session, options.referenceFrames);
    }

    void run() {
        // Frames nobody sees are played, not drawn: with a screenshot to take, all but the last.
        const bool drawn = options_.screenshot.empty();
        // The first frame after reference frames is drawn whole, the reference's picture gone:
        // played, not counted.
        bool settling = false;
        for (long frames = 1; session_.running(); ++frames) {
            auto frameStart = Clock::now();
            pushScriptedInput();
            session_.handleEvents();
            lastStep_ = fixedStep;
            runClicks();
            session_.ads().advance(fixedStep);
            session_.frame(fixedStep, drawn);
            if (drawn) session_.show();
            settling ? settle() : count();
            settling = false;
            const bool end = frames >= options_.frames || awaitedObjectSettled();
            if (end && !drawn) session_.stage().draw(session_.window().pixels());
            if (references_ && (end || frames % referenceBlock == 0)) {
                keepRedrawnShare();
                played_.stop();
                references_->drawDue(frames, options_.frames, end);
                settling = true;
            }
            if (end) break;
            // Paced, fixed steps keep up with real time: a run against a real server sees its
            // answers arrive as a player would.
            if (options_.fps.value_or(0) > 0)
                std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(
                                                               std::chrono::duration<double>(1.0 / *options_.fps)));
        }
        glm::ivec2 pixels = session_.window().pixels();
        if (!options_.screenshot.empty()) savePng(session_.stage().renderer().readPixels(pixels), pixels, options_.screenshot);
        session_.world().sendApplicationQuit();
        keepRedrawnShare();
        spdlog::info("{}", played_.summary(pixels, played_.frames() ? redrawnSum_ / double(played_.frames()) : 0.0));
        if (references_) references_->report(played_.cpuMsPerFrame());
    }

private:
    bool awaitedObjectSettled() {
        if (options_.until.empty()) return false;
        World& world = session_.world();
        if (!awaitedSince_ && world.findNamed(options_.until)) awaitedSince_ = world.unscaledTime();
        return awaitedSince_ && world.unscaledTime() - *awaitedSince_ >= 0.25 - 1e-9;
    }

    // Whether a scripted input falls in the frame about to be played.
    bool due(double at) const {
        double now = session_.world().unscaledTime();
        return at <= now && at > now - lastStep_;
    }

    void runClicks() {
        for (const auto& click : options_.clicks)
            if (due(click.at)) tapButtonNamed(session_.world(), click.name);
    }

    // Scripted keys, swipes and pad controls go through SDL's queue, so they take the same path
    // as a player's.
    void pushScriptedInput() {
        SDL_Window* window = session_.window().get();
        for (const auto& key : options_.keys)
            if (due(key.at)) pushKey(window, SDL_GetKeyFromName(key.name.c_str()));
        for (const auto& swipe : options_.swipes)
            if (due(swipe.at)) pushSwipe(window, swipe.name == "left");
        if (!scriptedPad_) return;
        scriptedPad_->releaseHeld();
        for (const auto& control : options_.pads)
            if (due(control.at)) scriptedPad_->press(control.name);
    }

    void count() {
        played_.tick();
        ++sinceShareKept_;
    }

    void settle() {
        session_.stage().renderer().redrawnShare();  // the reference frames' and this one's
        played_.start();
    }

    // The share of the picture the counted frames since the last call drew again.
    void keepRedrawnShare() {
        redrawnSum_ += session_.stage().renderer().redrawnShare() * double(sinceShareKept_);
        sinceShareKept_ = 0;
    }

    DesktopRun& session_;
    const Options& options_;
    std::optional<ScriptedPad> scriptedPad_;
    std::optional<ReferenceFrames> references_;
    FrameCounter played_;  // the frames counted: all played but those settling
    long sinceShareKept_ = 0;
    double redrawnSum_ = 0;
    double lastStep_ = 0;  // none before the first frame
    std::optional<double> awaitedSince_;
};

}  // namespace

void savePng(const std::vector<std::uint8_t>& rgba, glm::ivec2 size, const std::filesystem::path& file) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), size.x, size.y,
                                                              32, size.x * 4, SDL_PIXELFORMAT_RGBA32);
    int failed = surface ? IMG_SavePNG(surface, file.string().c_str()) : -1;
    SDL_FreeSurface(surface);
    if (failed) throw std::runtime_error("could not write " + file.string() + ": " + IMG_GetError());
}

int playFixedSteps(DesktopRun& session, const Options& options) {
    FixedStepDriver(session, options).run();
    return 0;
}

}  // namespace vx::desktop
