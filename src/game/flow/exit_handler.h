// The exit dialog the back key opens: over the home screen it asks to quit, during a run to go
// home. Time stands still (scale 0) while it is open; closing it puts a playing run back in
// motion and leaves a run the player paused as it was.
#pragma once

#include <string>

#include "engine/core/scene.h"

namespace vx {
class Text;
}

namespace vx::game {

class ExitHandler final : public vx::Component {
    VX_COMPONENT(ExitHandler)
public:
    // The label of the dialog's child 0's child 0, taken on the first frame.
    vx::Handle<vx::Text> titletext;

    void ExitYes();
    void ExitNo();

    const vx::Operations& operations() const override;

protected:
    void onEnable() override;
    void start() override;

private:
    std::string gohometext = "GO TO HOME?";
};

}  // namespace vx::game
