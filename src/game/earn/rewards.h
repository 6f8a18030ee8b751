// What the earn screen's rewards share: paying the amount printed on a reward label into the gem
// balance, with the gem counter brought up to date.
#pragma once

#include <string_view>

#include "engine/core/scene.h"

namespace vx::game::earn {

// Pays the label's amount; a label that is not a number pays nothing and is logged as `who`'s.
void payReward(std::string_view label, std::string_view who);
// Adds to the gem balance through the counters' one clamped path.
void payGems(int amount);

}  // namespace vx::game::earn
