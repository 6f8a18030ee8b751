// The resolution a backend draws at, so that a phone's frames keep up: the screen's pixel ratio
// capped (a 3x screen drawn at 2x looks the same at arm's length and costs half the fill), and
// lowered a step whenever a run's frames come late, for as long as the game stays open.
#pragma once

namespace vx {

class RenderScale {
public:
    static constexpr double kMaxPixelRatio = 2.0;
    static constexpr double kStep = 0.8;           // each lowering keeps this share of the ratio
    static constexpr double kLateFrame = 1.0 / 50;  // seconds: a frame of a 60 Hz display come late
    static constexpr int kWindow = 30;              // frames judged together: half a second
    static constexpr int kLateInWindow = kWindow / 4;

    // Drawing pixels per CSS pixel on a screen of this device pixel ratio: never more than the
    // screen has, nor fewer than one per CSS pixel (where the screen has that many).
    double pixelRatio(double deviceRatio) const;

    // Called each frame with the seconds since the last one and whether a run is being played.
    // Returns whether the ratio went down.
    bool frame(double interval, bool inRun);

    double scale() const { return scale_; }

private:
    double scale_ = 1;
    int judged_ = 0;
    int late_ = 0;
};

}  // namespace vx
