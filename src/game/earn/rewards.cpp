/*
 * Turns a printed label into a payment: the text must read as a whole number, and the amount then
 * goes to the gem counters, or nowhere when they are absent.
 */
#include "game/earn/rewards.h"

#include <spdlog/spdlog.h>

#include "game/flow/score_gemes_increment_manager.h"
#include "game/flow/reading.h"

namespace vx::game::earn {

void payReward(std::string_view label, std::string_view who) {
    if (std::optional<int> amount = wholeNumber(label))
        payGems(*amount);
    else
        spdlog::error("{}: reward label \"{}\" is not a number; no gems paid", who, label);
}

void payGems(int amount) {
    if (auto* counters = Score_Gemes_Increment_Manager::Inst.need()) counters->addGemes(amount);
}

}  // namespace vx::game::earn
