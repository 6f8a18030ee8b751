// A recorded session played again in the window: the recording's frames at their own steps, on
// real time from a second before its last run (Space pauses, Right doubles the speed, Left puts
// it back) with "REPLAY" at the top, or, given frames, as fast as they draw up to that many (then the last is saved, as
// fixed steps do). At its end the last frame stays until the window is closed; a replay that
// drifts from its recording says so in the log and in its mark.
#include <algorithm>
#include <thread>

#include <spdlog/spdlog.h>

#include "engine/core/frame_rate.h"
#include "engine/desktop/desktop_run.h"

namespace vx::desktop {
namespace {

constexpr double longestStep = 0.1;  // a stall is not played as one huge catch-up
constexpr long kLeadIn = 60;           // frames shown before the run starts: the tap on PLAY
constexpr int kSkippedAFrame = 2000;   // frames gone by at once between two drawn ones

class ReplayLoop {
public:
    ReplayLoop(DesktopRun& session, const Options& options)
        : session_(session), options_(options), player_(session.world(), *options.replay) {
        // On real time, the session goes by at once up to a moment before its last run.
        if (auto run = options.replay->lastRun(); run && !fixedFrames()) skipTo_ = std::max(0L, run->first - kLeadIn);
    }

    int run() {
        auto last = Clock::now();
        long frames = 0;
        while (session_.running()) {
            auto frameStart = Clock::now();
            session_.handleEvents();
            for (Key key : session_.takeReplayKeys()) steer(key);
            if (fixedFrames()) {
                playFrame();
                noteTheEnd();
                if (++frames >= options_.frames || player_.finished()) break;
            } else {
                for (int i = 0; i < kSkippedAFrame && player_.frame() < skipTo_; ++i) playFrame();
                double elapsed = std::min(longestStep, seconds(frameStart - last));
                if (!paused_ && player_.frame() >= skipTo_) owed_ += elapsed * speed_;
                while (owed_ > 0 && !player_.finished()) owed_ -= playFrame();
            }
            last = frameStart;
            noteTheEnd();
            session_.stage().setMark(mark());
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

    double playFrame() {
        double step = player_.beforeFrame();
        session_.frame(step, false);
        return step;
    }

    void steer(Key key) {
        if (key == Key::Space) paused_ = !paused_;
        if (key == Key::Right) speed_ = 2;
        if (key == Key::Left) speed_ = 1;
    }

    void noteTheEnd() {
        if (told_ || !(player_.finished() || player_.driftedAt())) return;
        told_ = true;
        if (player_.driftedAt() || !player_.outcomeMatches())
            spdlog::error("the replay drifted from its recording by frame {}: this build plays it otherwise",
                          player_.driftedAt().value_or(player_.frame()));
        else
            spdlog::info("the replay ended as recorded, at frame {}", player_.frame());
    }

    std::string mark() const {
        if (told_ && (player_.driftedAt() || !player_.outcomeMatches())) return "REPLAY  DRIFTED";
        if (player_.finished()) return "REPLAY  END";
        if (paused_) return "REPLAY  PAUSED";
        return speed_ == 2 ? "REPLAY  x2" : "REPLAY";
    }

    void finishFixedFrames() {
        glm::ivec2 pixels = session_.window().pixels();
        session_.stage().setMark(mark());
        session_.stage().draw(pixels);
        if (!options_.screenshot.empty())
            savePng(session_.stage().renderer().readPixels(pixels), pixels, options_.screenshot);
    }

    DesktopRun& session_;
    const Options& options_;
    ReplayPlayer player_;
    long skipTo_ = 0;
    double owed_ = 0;
    double speed_ = 1;
    bool paused_ = false;
    bool told_ = false;
};

}  // namespace

int playReplay(DesktopRun& session, const Options& options) { return ReplayLoop(session, options).run(); }

}  // namespace vx::desktop
