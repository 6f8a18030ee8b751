// What the earn screen's rewards share: the amount printed on a reward label, and paying it
// into the gem balance with the gem counter brought up to date.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/scene.h"

namespace vx::game::earn {

// The label's text as a decimal integer; none otherwise.
std::optional<int> rewardAmount(std::string_view label);
// Pays the label's amount; a label that is not a number pays nothing and is logged as `who`'s.
void payReward(std::string_view label, std::string_view who);
// Adds to the gem balance through the counters' one clamped path.
void payGems(int amount);

}  // namespace vx::game::earn
