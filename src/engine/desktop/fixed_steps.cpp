// Test runs and screenshots: fixed 1/60 s steps as fast as they draw (or at a pace of frames a
// second), the adverts on the steps' clock and closed as a player would close them, and scripted
// input in the frames it names, so a run repeats exactly. Then the last frame is saved, the speed
// reported and, if asked, set against reference frames.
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

class FixedStepDriver {
public:
    FixedStepDriver(DesktopRun& session, const Options& options) : session_(session), options_(options) {
        if (!options.pads.empty()) scriptedPad_.emplace();
    }

    void run() {
        FrameCounter total;
        // Frames nobody sees are played, not drawn: with a screenshot to take, all but the last.
        const bool drawn = options_.screenshot.empty();
        for (long frames = 1; session_.running(); ++frames) {
            auto frameStart = Clock::now();
            pushScriptedInput();
            session_.handleEvents();
            lastStep_ = fixedStep;
            runClicks();
            session_.ads().advance(fixedStep);
            session_.frame(fixedStep, drawn);
            total.tick();
            if (drawn) session_.show();
            if (frames >= options_.frames || awaitedObjectSettled()) {
                if (!drawn) session_.stage().draw(session_.window().pixels());
                break;
            }
            // Paced, fixed steps keep up with real time: a run against a real server sees its
            // answers arrive as a player would.
            if (options_.fps.value_or(0) > 0)
                std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(
                                                               std::chrono::duration<double>(1.0 / *options_.fps)));
        }
        glm::ivec2 pixels = session_.window().pixels();
        if (!options_.screenshot.empty()) savePng(session_.stage().renderer().readPixels(pixels), pixels, options_.screenshot);
        session_.world().sendApplicationQuit();
        spdlog::info("{}", total.summary(pixels, session_.stage().renderer().redrawnShare()));
        if (options_.referenceFrames > 0) compareWithReference(total.cpuMsPerFrame());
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

    // Reference frames in the same window and GL context, with a picture of the backdrop's size:
    // the quad sampled trilinear, then bilinear (which costs less per pixel with a software GL).
    void compareWithReference(double gameMs) {
        auto texture = std::make_shared<Texture>();
        texture->width = 512;
        texture->height = 1024;
        texture->rgba.resize(std::size_t(texture->width) * texture->height * 4);
        for (std::size_t i = 0; i < texture->rgba.size(); ++i) texture->rgba[i] = std::uint8_t(i * 7 % 251);
        glm::ivec2 p = session_.window().pixels();
        for (bool bilinear : {false, true}) {
            double referenceMs = referenceMsPerFrame(texture, bilinear);
            spdlog::info("CPU per frame at {}x{}: game {:.2f} ms, {} reference {:.2f} ms, ratio {:.2f}", p.x, p.y,
                         gameMs, bilinear ? "bilinear" : "trilinear", referenceMs,
                         referenceMs > 0 ? gameMs / referenceMs : 0.0);
        }
    }

    double referenceMsPerFrame(const std::shared_ptr<const Texture>& texture, bool bilinear) {
        FrameCounter reference;
        for (long i = 0; i < options_.referenceFrames; ++i) {
            session_.stage().renderer().drawReference(texture, session_.window().pixels(), bilinear);
            session_.show();
            reference.tick();
        }
        return reference.cpuMsPerFrame();
    }

    DesktopRun& session_;
    const Options& options_;
    std::optional<ScriptedPad> scriptedPad_;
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
