// Frame pacing: the frame rate the game asks of the device, and how long a backend that paces
// its own frames lets each frame last. The game's rate is an upper bound: a backend never draws
// faster than its display shows, and draws only a few frames a second while nobody can see a
// change (a hidden window, a paused game with nothing moving).
#pragma once

#include <optional>

#include "engine/core/scene.h"

namespace vx {

// 0 until the game sets one, meaning the device's own rate.
struct TargetFrameRate final : Service {
    int fps = 0;
};

struct FramePacing {
    std::optional<int> fps;  // the user's choice: 0 unpaced, else exactly that rate
    int displayHz = 0;       // 0: not known
    int targetFps = 0;       // TargetFrameRate
    bool idle = false;       // hidden, minimised, or paused with nothing moving
};

constexpr int kUnknownDisplayHz = 60;
constexpr int kIdleFps = 4;

// Seconds from the start of one frame to the start of the next; 0: as soon as possible.
double framePeriod(const FramePacing& pacing);

// Real-time frames stepped by whole ticks (the display's period, say), the rest carried to the
// next frame: the game keeps to real time, and its steps mostly repeat, which a session's
// recording keeps in a few bytes.
class TickedSteps {
public:
    explicit TickedSteps(double tick) : tick_(tick) {}
    // The step for a frame that came this many seconds after the last.
    double next(double elapsed);

private:
    double tick_;
    double owed_ = 0;
};

}  // namespace vx
