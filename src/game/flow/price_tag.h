// A button that costs gems, dimmed while the balance is short of its price (the continue offer's
// gem button, the shop's buy button showing a price). It only looks so: pressing it still does
// what the button does. The price is asked each frame, so a label that changes is followed.
#pragma once

#include <functional>
#include <optional>

#include "engine/core/scene.h"

namespace vx::game {

class PriceTag final : public vx::Component {
    VX_COMPONENT(PriceTag)
public:
    // The price in gems now; none while the button costs nothing.
    std::function<std::optional<int>()> price;

protected:
    // Set as the screen is made, so the focus never starts on it for a frame.
    void awake() override { refresh(); }
    void update() override { refresh(); }

private:
    void refresh();
};

}  // namespace vx::game
