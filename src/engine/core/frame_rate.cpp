#include "engine/core/frame_rate.h"

#include <algorithm>
#include <cmath>

namespace vx {

double framePeriod(const FramePacing& pacing) {
    if (pacing.fps) return *pacing.fps > 0 ? 1.0 / *pacing.fps : 0.0;
    if (pacing.idle) return 1.0 / kIdleFps;
    // Displays report whole hertz (60 for a 59.94 Hz one, or for a 60.4 Hz one). Pacing one hertz
    // above keeps the frame starts from drifting behind a swap that waits for the display, which
    // would cost a refresh now and then; where the swap does not wait, it is one frame a second.
    int rate = (pacing.displayHz > 0 ? pacing.displayHz : kUnknownDisplayHz) + 1;
    if (pacing.targetFps > 0) rate = std::min(rate, pacing.targetFps);
    return 1.0 / rate;
}

double TickedSteps::next(double elapsed) {
    owed_ += elapsed;
    double step = std::floor(owed_ / tick_ + 0.5) * tick_;
    owed_ -= step;
    return step;
}

}  // namespace vx
