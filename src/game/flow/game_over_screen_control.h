// The game-over screen: the run's score, the gems collected in it and the high score, which it
// stores when the run beat it and then celebrates with its "NEW BEST" badge; restart, home and
// share buttons.
#pragma once

#include <string_view>

#include "engine/core/scene.h"

namespace vx {
class Text;
}

namespace vx::game {

class GameOverScreenControl final : public vx::Component {
    VX_COMPONENT(GameOverScreenControl)
public:
    vx::Handle<vx::Text> scoretext;
    vx::Handle<vx::Text> highscoretext;
    // The label of the screen's child 2, taken on the first frame.
    vx::Handle<vx::Text> currentlevelgemes;
    // Shown, with a pop, only when this run's score beat the stored high score.
    vx::Handle<vx::GameObject> newBest;

    // Called by the controller right after it creates the screen, before its first frame.
    void HighScoreCheck();
    void Share_Btn();
    void Restart_Button();
    void Home_btn();
    void Watch_btn();

    const vx::Operations& operations() const override;

protected:
    void start() override;
};

}  // namespace vx::game
