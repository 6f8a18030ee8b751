/*
 * Compares the gem balance with the price callback's answer and sets the button's dimmed flag from
 * it.
 */
#include "game/flow/price_tag.h"

#include "engine/ui/ui.h"
#include "game/flow/score_gemes_increment_manager.h"

namespace vx::game {

void PriceTag::refresh() {
    auto* button = gameObject().get<vx::Button>();
    auto* counters = Score_Gemes_Increment_Manager::Inst.get();
    if (!button || !counters) return;
    std::optional<int> cost = price ? price() : std::nullopt;
    // At a price of 40, a balance of 39 dims the button and 40 does not; no price clears the
    // dimming.
    button->dimmed = cost && counters->Gemes() < *cost;
}

}  // namespace vx::game
