// The game screen of a run: the lane buttons that move the ball one lane with a clip, and the
// pause/play button that freezes the run (time scale, fog, music, lane buttons) under an overlay.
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

    void JumpLeft();
    void JumpRight();
    void PausePlayBtn();

    const vx::Operations& operations() const override;

protected:
    void start() override;

private:
    void toggleOverlay(GameManager& game);
};

}  // namespace vx::game
