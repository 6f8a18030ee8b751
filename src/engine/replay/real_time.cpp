/*
 * Plays a recording against the clock. advance() first runs through the skipped part in bounded
 * bursts, then turns elapsed time into a debt of game seconds, which each frame pays off by its
 * own step. playOne() steps the frames for advance() and playNext() alike, and both end in
 * noteTheEnd(), which logs the verdict once.
 */
#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/replay/replay.h"

namespace vx {
namespace {

constexpr long kLeadIn = 60;          // frames shown before the last run starts: the tap on PLAY
constexpr int kSkippedAFrame = 2000;  // frames gone by at once between two drawn ones

}  // namespace

RealTimeReplay::RealTimeReplay(World& world, Recording recording) : player_(world, std::move(recording)) {
    // A last run starting at frame 500 gives 440, one at frame 30 gives 0. With no run marked,
    // skipTo_ stays 0 and nothing is skipped.
    if (auto run = player_.recording().lastRun()) skipTo_ = std::max(0L, run->first - kLeadIn);
}

void RealTimeReplay::steer(Key key) {
    if (key == Key::Space) paused_ = !paused_;
    if (key == Key::Right) speed_ = 2;
    if (key == Key::Left) speed_ = 1;
}

void RealTimeReplay::advance(double elapsed, const std::function<void(double)>& playFrame) {
    for (int i = 0; i < kSkippedAFrame && player_.frame() < skipTo_ && !player_.finished(); ++i) playOne(playFrame);
    // At double speed 1/60 s owes 1/30 s, two frames of 1/60. Overpayment leaves the debt below
    // zero and carries over.
    if (!paused_ && player_.frame() >= skipTo_) owed_ += elapsed * speed_;
    while (owed_ > 0 && !player_.finished()) owed_ -= playOne(playFrame);
    noteTheEnd();
}

void RealTimeReplay::playNext(const std::function<void(double)>& playFrame) {
    playOne(playFrame);
    noteTheEnd();
}

double RealTimeReplay::playOne(const std::function<void(double)>& playFrame) {
    double step = player_.beforeFrame();
    playFrame(step);
    return step;
}

void RealTimeReplay::noteTheEnd() {
    if (told_ || !(player_.finished() || player_.driftedAt())) return;
    told_ = true;
    if (player_.driftedAt() || !player_.outcomeMatches())
        spdlog::error("the replay drifted from its recording by frame {}: this build plays it otherwise",
                      player_.driftedAt().value_or(player_.frame()));
    else
        spdlog::info("the replay ended as recorded, at frame {}", player_.frame());
}

std::string RealTimeReplay::mark() const {
    if (told_ && (player_.driftedAt() || !player_.outcomeMatches())) return "REPLAY  DRIFTED";
    if (player_.finished()) return "REPLAY  END";
    if (paused_) return "REPLAY  PAUSED";
    return speed_ == 2 ? "REPLAY  x2" : "REPLAY";
}

}  // namespace vx
