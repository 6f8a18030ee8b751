/*
 * Counts the run's score and gems and keeps the gem balance in the preference store. A collected
 * gem goes through addGemes to setGemes, which writes the balance, counts the write and refreshes
 * the label; the run's own gem count is raised separately.
 */
#include "game/flow/score_gemes_increment_manager.h"

#include <limits>
#include <string>

#include <spdlog/spdlog.h>

#include "game/flow/game_manager.h"
#include "game/flow/vocabulary.h"
#include "game/flow/platform_access.h"
#include "engine/ui/ui.h"
#include "game/playfield/game_bg_handler.h"
#include "game/playfield/game_play_screen_manager.h"

namespace vx::game {

const vx::Operations& Score_Gemes_Increment_Manager::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(IncrementScore),
        VX_OPERATION(IncrementGemes),
    });
    return ops;
}

void Score_Gemes_Increment_Manager::awake() { Inst = this; }

int addClamped(int value, int amount) {
    int sum = 0;
    // The builtin returns true on overflow, and the sign of the amount then tells which end was
    // passed: the largest int plus 1 stays the largest int.
    if (!__builtin_add_overflow(value, amount, &sum)) return sum;
    return amount > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

int Score_Gemes_Increment_Manager::Gemes() const {
    int stored = flow::prefsOf(world()).getInt(prefkey::gemes, 0);
    if (stored >= 0) return stored;
    // Remembers the last value logged, so repeated reads stay quiet but a different negative
    // balance is logged again.
    if (stored != reportedNegative_) {
        spdlog::error("the stored gem balance {} is negative; it counts as 0", stored);
        reportedNegative_ = stored;
    }
    return 0;
}

void Score_Gemes_Increment_Manager::setGemes(int value) {
    vx::Prefs& prefs = flow::prefsOf(world());
    prefs.setInt(prefkey::gemes, value);
    // Counted before the label is looked up, so a write counts even with no label to refresh.
    ++balanceWrites_;
    auto* game = GameManager::inst.need();
    auto* counter = game ? game->gemestext.need() : nullptr;
    if (!counter) return;
    counter->text = std::to_string(prefs.getInt(prefkey::gemes, 0));
    game->Containt_Size_Fitter(*counter);
}

// Starts from Gemes(), so a stored -5 plus 3 gives 3.
void Score_Gemes_Increment_Manager::addGemes(int amount) { setGemes(addClamped(Gemes(), amount)); }

void Score_Gemes_Increment_Manager::IncrementScore() {
    score = addClamped(score, 1);
    // The score is raised first, so the backdrop changes at 6, 12, 18 and so on, not at 0.
    if (score % 6 == 0)
        if (auto* backdrop = GameBGHandler::inst.need()) backdrop->ChangeMode();
    auto* screen = world().findObjectOfType<GamePlayScreenManager>();
    if (auto* text = screen ? screen->scoretext.need() : nullptr)
        text->text = std::to_string(score);
}

void Score_Gemes_Increment_Manager::IncrementGemes() {
    // The balance is written with each gem, not at the end of the run.
    addGemes(1);
    currentlevelgemes = addClamped(currentlevelgemes, 1);
}

}  // namespace vx::game
