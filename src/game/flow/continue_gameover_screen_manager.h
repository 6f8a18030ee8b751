// The continue offer's buttons: pay gems, watch a video, or decline. The controller decides.
#pragma once

#include "engine/core/scene.h"

namespace vx::game {

class ContinueGameoverScreenManager final : public vx::Component {
    VX_COMPONENT(ContinueGameoverScreenManager)
public:
    void Continue_play_with_gemes_button();
    void Continue_play_with_video_button();
    void No_Thanx_Button();

    const vx::Operations& operations() const override;
};

}  // namespace vx::game
