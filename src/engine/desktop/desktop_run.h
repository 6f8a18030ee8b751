// One run of the desktop game, whichever driver plays it: the window, the world with the
// desktop's services and the game, the stage, and the window's events as the game's input.
// A player's run goes on real time (real_time.cpp); test runs and screenshots play fixed steps
// with scripted input and repeat exactly (fixed_steps.cpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <SDL2/SDL.h>
#include <glm/glm.hpp>

#include "engine/ads/ads.h"
#include "engine/core/scene.h"
#include "engine/desktop/desktop.h"
#include "engine/desktop/window.h"
#include "engine/device/fonts.h"
#include "engine/device/stage.h"

namespace vx::desktop {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Frames, wall time and the process's CPU time (the GL driver's threads included) since it was
// made, less the spans between a stop() and the next start(): those went to frames of another kind.
class FrameCounter {
public:
    void tick() { ++frames_; }
    void stop();
    void start();
    // redrawn: the share of the picture drawn again a frame.
    std::string summary(glm::ivec2 pixels, double redrawn) const;
    double elapsed() const;
    long frames() const { return frames_; }
    double cpuMsPerFrame() const { return frames_ ? cpuSeconds() * 1000 / double(frames_) : 0; }

private:
    double cpuSeconds() const;

    Clock::time_point wallFrom_ = Clock::now();
    std::clock_t cpuFrom_ = std::clock();
    Clock::duration wallBefore_{};  // of the spans before the last stop()
    std::clock_t cpuBefore_ = 0;
    bool running_ = true;
    long frames_ = 0;
};

enum class Driver {
    RealTime,    // paced to the display, adverts on their own clock, closed by the player
    FixedSteps,  // as fast as it can, adverts on the steps' clock, closed as a player would
    Replay,      // a recording's frames: its input, adverts and screen; the player's keys steer the playing
};

class DesktopRun {
public:
    DesktopRun(const Options& options, std::filesystem::path dataDir, std::uint64_t seed, Driver driver);
    ~DesktopRun();
    DesktopRun(const DesktopRun&) = delete;
    DesktopRun& operator=(const DesktopRun&) = delete;

    // Once a frame: the window's events as the game's input, and the opener's answers told.
    void handleEvents();
    // Steps the game by dt seconds and, when drawn, draws the frame at the window's size.
    void frame(double dt, bool drawn);
    // Shows the frame drawn on the window; the first one shown is logged with the time and CPU
    // it took from launch.
    void show();
    // Until the window is closed or the game quits.
    bool running() const;

    World& world() { return world_; }
    device::Stage& stage() { return *stage_; }
    SimulatedAdNetwork& ads() { return *ads_; }
    Window& window() { return window_; }
    // Replay: the keys the player pressed since the last call.
    std::vector<Key> takeReplayKeys() { return std::exchange(replayKeys_, {}); }
    // When the player last touched a control; the display's refresh rate, 0 when not known.
    Clock::time_point lastInput() const { return lastInput_; }
    int displayHz() const { return displayHz_; }
    // The step real-time frames take whole multiples of: the display's period, or the player's frame rate's.
    double tick() const { return tick_; }

private:
    glm::ivec2 windowSize() const;
    void updateScreen();
    glm::vec2 toPixels(float x, float y) const;
    void pointer(PointerEvent::Kind kind, glm::vec2 at, int finger = 0) { stage_->pointer(kind, at, finger); }
    void key(const SDL_KeyboardEvent& event);
    void windowEvent(const SDL_WindowEvent& event);
    void replayEvent(const SDL_Event& event);

    void provideServices(std::uint64_t seed);
    void provideReplayServices();

    Options options_;
    Driver driver_;
    std::filesystem::path dataDir_;
    Window window_;
    device::Fonts fonts_;
    World world_;  // goes before the fonts and GL objects its services use
    std::optional<device::Stage> stage_;  // made once the world has its ad network
    Gamepads gamepads_;
    SimulatedAdNetwork* ads_ = nullptr;
    DesktopOs* os_ = nullptr;
    Clock::time_point lastInput_ = Clock::now();
    int displayHz_ = 0;
    double tick_ = 1.0 / 60;
    std::vector<Key> replayKeys_;
    bool running_ = true;
    bool shownOnce_ = false;
};

// Writes the picture (rows from the bottom up, as GL reads them) to a PNG file; throws
// std::runtime_error when it cannot.
void savePng(const std::vector<std::uint8_t>& rgba, glm::ivec2 size, const std::filesystem::path& file);

// Each plays the run until it ends; returns the process's exit code.
int playRealTime(DesktopRun& session, std::optional<int> fps);
int playFixedSteps(DesktopRun& session, const Options& options);
int playReplay(DesktopRun& session, const Options& options);

}  // namespace vx::desktop
