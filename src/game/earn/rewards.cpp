#include "game/earn/rewards.h"

#include <charconv>

#include <spdlog/spdlog.h>

#include "game/flow/score_gemes_increment_manager.h"

namespace vx::game::earn {

std::optional<int> rewardAmount(std::string_view label) {
    int amount = 0;
    auto [end, error] = std::from_chars(label.data(), label.data() + label.size(), amount);
    if (label.empty() || error != std::errc() || end != label.data() + label.size()) return std::nullopt;
    return amount;
}

void payReward(std::string_view label, std::string_view who) {
    if (std::optional<int> amount = rewardAmount(label))
        payGems(*amount);
    else
        spdlog::error("{}: reward label \"{}\" is not a number; no gems paid", who, label);
}

void payGems(int amount) {
    if (auto* counters = Score_Gemes_Increment_Manager::Inst.need()) counters->addGemes(amount);
}

}  // namespace vx::game::earn
