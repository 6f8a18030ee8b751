#include "engine/core/render_scale.h"

#include <algorithm>

namespace vx {

namespace {

// A frame this long is a stall (the page was hidden, a debugger stopped it), not the drawing
// falling behind: it is not judged.
constexpr double kStall = 1.0;
// At this scale the capped ratio is one pixel a CSS pixel, the floor.
constexpr double kLowestScale = 1 / RenderScale::kMaxPixelRatio;

}  // namespace

double RenderScale::pixelRatio(double deviceRatio) const {
    double capped = std::min(deviceRatio, kMaxPixelRatio) * scale_;
    return std::max(capped, std::min(deviceRatio, 1.0));
}

bool RenderScale::frame(double interval, bool inRun) {
    if (!inRun) {
        judged_ = late_ = 0;
        return false;
    }
    if (interval > kStall) return false;
    ++judged_;
    if (interval > kLateFrame) ++late_;
    if (judged_ < kWindow) return false;
    bool lower = late_ > kLateInWindow && scale_ > kLowestScale;
    if (lower) scale_ = std::max(scale_ * kStep, kLowestScale);
    judged_ = late_ = 0;
    return lower;
}

}  // namespace vx
