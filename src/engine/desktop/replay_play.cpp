// A recorded session played again in the window: the recording's frames at their own steps, on
// real time from a second before its last run (Space pauses, Right doubles the speed, Left puts
// it back) with "REPLAY" at the top, or, given frames, as fast as they draw up to that many (then the last is saved, as
// fixed steps do). At its end the last frame stays until the window is closed; a replay that
// drifts from its recording says so in the log and in its mark.
#include <algorithm>
#include <thread>

#include "engine/core/frame_rate.h"
#include "engine/desktop/desktop_run.h"

namespace vx::desktop {
namespace {

constexpr double longestStep = 0.1;  // a stall is not played as one huge catch-up

class ReplayLoop {
public:
    ReplayLoop(DesktopRun& session, const Options& options)
        : session_(session), options_(options), replay_(session.world(), *options.replay) {}

    int run() {
        auto last = Clock::now();
        long frames = 0;
        auto playFrame = [this](double step) { session_.frame(step, false); };
        while (session_.running()) {
            auto frameStart = Clock::now();
            session_.handleEvents();
            for (Key key : session_.takeReplayKeys()) replay_.steer(key);
            if (fixedFrames()) {
                replay_.playNext(playFrame);
                if (++frames >= options_.frames || replay_.player().finished()) break;
            } else {
                replay_.advance(std::min(longestStep, seconds(frameStart - last)), playFrame);
            }
            last = frameStart;
            session_.stage().setMark(replay_.mark());
            if (!fixedFrames()) {
                session_.stage().draw(session_.window().pixels());
                session_.show();
                std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(
                                                               std::chrono::duration<double>(1.0 / 60)));
            }
        }
        if (fixedFrames()) finishFixedFrames();
        return 0;
    }

private:
    bool fixedFrames() const { return options_.frames > 0; }

    void finishFixedFrames() {
        glm::ivec2 pixels = session_.window().pixels();
        session_.stage().setMark(replay_.mark());
        session_.stage().draw(pixels);
        if (!options_.screenshot.empty())
            savePng(session_.stage().renderer().readPixels(pixels), pixels, options_.screenshot);
    }

    DesktopRun& session_;
    const Options& options_;
    RealTimeReplay replay_;
};

}  // namespace

int playReplay(DesktopRun& session, const Options& options) { return ReplayLoop(session, options).run(); }

}  // namespace vx::desktop
