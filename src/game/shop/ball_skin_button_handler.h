// One cell of the shop's grid: a skin button named after its skin ("0", "1", ...). A click
// highlights it and sets the buy button for it; an unlocked skin is also put on the ball at
// once and saved as the selected one, a locked skin is only highlighted.
#pragma once

#include "engine/core/scene.h"

namespace vx {
class Button;
class Image;
}  // namespace vx

namespace vx::game {

class BallSkinButtonHandler final : public vx::Component {
    VX_COMPONENT(BallSkinButtonHandler)
public:
    vx::Handle<vx::Button> BallSkinbtn;
    vx::Handle<vx::Image> ballskinbtnimage;
    vx::Handle<vx::Image> video_lock_img;
    vx::Handle<vx::GameObject> video_lock_img_container;
    vx::Handle<vx::GameObject> Outline_and_checkmark;

    void On_Select();
    void OnDeselect();
    void ChangeSkin();

    const vx::Operations& operations() const override;

protected:
    void start() override;
    void onApplicationFocus(bool focused) override;

private:
    void Setupbuttonclicklistner();
    int texturenumb = 0;
};

}  // namespace vx::game
