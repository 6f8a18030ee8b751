// The game screen of a run: the lane buttons that move the ball one lane with a clip, the
// pause/play button that freezes the run (time scale, fog, music, lane buttons) under an overlay,
// and the flash over the run at a death.
#pragma once

#include <memory>

#include "engine/core/scene.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"

namespace vx::game {

class GameManager;

class GamePlayScreenManager final : public vx::Component {
    VX_COMPONENT(GamePlayScreenManager)
public:
    vx::Handle<vx::Image> pauseBtn;
    vx::Handle<vx::Text> scoretext;
    std::shared_ptr<const vx::Sprite> playsprite;   // named "play": shown while paused
    std::shared_ptr<const vx::Sprite> pausesprite;  // named "pause": shown while running
    vx::Handle<vx::GameObject> jumpleftbutton;
    vx::Handle<vx::GameObject> jumprightbutton;
    vx::Handle<vx::Animation> anim;
    vx::Handle<vx::GameObject> playerTransform;  // the ball's object, for its transform
    // Covers the screen, clear until a death lights it; it then fades out in kFlashSeconds.
    vx::Handle<vx::Image> deathFlash;
    static constexpr double kFlashSeconds = 0.35;
    static constexpr float kFlashPeak = 0.45f;

    void JumpLeft();
    void JumpRight();
    void PausePlayBtn();
    void FlashDeath();

    const vx::Operations& operations() const override;

protected:
    void start() override;
    void update() override;

private:
    void toggleOverlay(GameManager& game);
    void setFlash(float alpha);

    double flashLeft_ = 0;
};

}  // namespace vx::game
