// The home screen: the high score, and the buttons to start a run, open the shop, the
// earn-gems screen and the settings.
#pragma once

#include "engine/core/scene.h"

namespace vx {
class Button;
class Text;
}

namespace vx::game {

class HomeScreenControl final : public vx::Component {
    VX_COMPONENT(HomeScreenControl)
public:
    vx::Handle<vx::Text> highscoretext;
    vx::Handle<vx::Button> watchButton;  // shown once a best run is kept to watch

    void StartButton();
    void Shop_Button();
    void Setting_Button();
    void Earn_jame_btn();
    void Watch_btn();

    const vx::Operations& operations() const override;

protected:
    void start() override;
};

}  // namespace vx::game
