// A player's run: real time, paced to the display (vsync where the driver has it, else sleeping
// to the display's refresh), capped at the game's target frame rate, and at a few frames a
// second while the window is hidden or the game is paused with nothing moving.
#include <algorithm>
#include <chrono>
#include <thread>

#include <spdlog/spdlog.h>

#include "engine/core/frame_rate.h"
#include "engine/desktop/desktop_run.h"
#include "engine/ui/ui.h"

namespace vx::desktop {
namespace {

constexpr double longestStep = 0.1;  // a stall (a dragged window) is not played as one huge step

class RealTimeLoop {
public:
    RealTimeLoop(DesktopRun& session, std::optional<int> fps) : session_(session), fps_(fps) {}

    void run() {
        FrameCounter minute;
        TickedSteps steps(session_.tick());
        auto last = Clock::now();
        while (session_.running()) {
            auto frameStart = Clock::now();
            session_.handleEvents();
            double longest = idle_ ? 2.0 / kIdleFps : longestStep;  // idle frames are long on purpose
            double dt = steps.next(std::min(longest, seconds(frameStart - last)));
            last = frameStart;
            // The frames of a hidden window are played, not drawn.
            bool drawn = !session_.window().unseen();
            session_.frame(dt, drawn);
            minute.tick();
            if (drawn) session_.show();
            pace(frameStart);
            if (minute.elapsed() >= 60) {
                spdlog::debug("frame rate: {}",
                              minute.summary(session_.window().pixels(), session_.stage().renderer().redrawnShare()));
                minute = {};
            }
        }
        session_.world().sendApplicationQuit();
    }

private:
    // Nobody would see the next frames differ: the window is hidden, or the game is paused (the
    // time scale stands at 0) with no advert, animation or recent input on screen.
    bool nobodyWatching() {
        if (session_.window().unseen()) return true;
        World& world = session_.world();
        auto* ui = world.find<UiSystem>();
        return world.timeScale() == 0 && !session_.stage().advertOnShow() && !(ui && ui->animating()) &&
               seconds(Clock::now() - session_.lastInput()) > 0.5;
    }

    // Sleeps out the rest of the frame. A swap that waits for the display has usually used it up
    // already; one that does not (a virtual X server, some drivers) leaves it to this sleep.
    void pace(Clock::time_point frameStart) {
        idle_ = nobodyWatching();
        const auto* target = session_.world().find<TargetFrameRate>();
        double period = framePeriod({fps_, session_.displayHz(), target ? target->fps : 0, idle_});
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

    DesktopRun& session_;
    std::optional<int> fps_;
    bool idle_ = false;
};

}  // namespace

int playRealTime(DesktopRun& session, std::optional<int> fps) {
    RealTimeLoop(session, fps).run();
    return 0;
}

}  // namespace vx::desktop
