/*
 * Fills the game-over screen from the run's counters and the stored high score, and passes its
 * buttons on to the game controller. HighScoreCheck settles the record and the badge, while
 * start() writes the score and gem labels. Both read the live counters, so these must keep the
 * finished run's values until start() has run.
 */
#include "game/flow/game_over_screen_control.h"

#include <string>

#include "game/flow/feedback.h"
#include "game/flow/game_manager.h"
#include "game/flow/platform_access.h"
#include "game/flow/score_gemes_increment_manager.h"
#include "game/flow/vocabulary.h"
#include "engine/ui/ui.h"

namespace vx::game {


const vx::Operations& GameOverScreenControl::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(HighScoreCheck),
        VX_OPERATION(Share_Btn),
        VX_OPERATION(Restart_Button),
        VX_OPERATION(Home_btn),
        VX_OPERATION(Watch_btn),
    });
    return ops;
}

void GameOverScreenControl::HighScoreCheck() {
    auto* counters = Score_Gemes_Increment_Manager::Inst.need();
    if (!counters) return;
    vx::Prefs& prefs = flow::prefsOf(world());
    // Strictly greater, so equalling the record is no new best: with 20 stored, a score of 20
    // hides the badge and 21 stores 21. With nothing stored the record counts as 0, so a first run
    // of 0 points does not beat it.
    const bool beaten = counters->score > prefs.getInt(prefkey::highScore, 0);
    if (beaten) prefs.setInt(prefkey::highScore, counters->score);
    if (auto* badge = newBest.get()) {
        badge->setActive(beaten);
        if (auto* entrance = gameObject().get<ScreenEntrance>(); entrance && beaten) entrance->popWhenShown(*badge);
    }
    // Read back after the write above, so a new record shows at once.
    if (auto* text = highscoretext.need())
        text->text = std::to_string(prefs.getInt(prefkey::highScore, 0));
}

void GameOverScreenControl::start() {
    // Found by position, so the order of the screen's children matters; with fewer than three the
    // handle keeps what it held.
    if (transform().childCount() > 2) currentlevelgemes = transform().child(2)->gameObject().get<vx::Text>();
    auto* counters = Score_Gemes_Increment_Manager::Inst.need();
    if (!counters) return;
    if (auto* text = scoretext.need()) text->text = std::to_string(counters->score);
    if (auto* text = currentlevelgemes.need())
        text->text = "+" + std::to_string(counters->currentlevelgemes);
}

void GameOverScreenControl::Share_Btn() {
    if (auto* game = GameManager::inst.need()) game->shareRun();
}

void GameOverScreenControl::Restart_Button() {
    if (auto* game = GameManager::inst.need()) game->RestartButton();
}

void GameOverScreenControl::Watch_btn() {
    if (auto* game = GameManager::inst.need()) game->WatchLastRun();
}

void GameOverScreenControl::Home_btn() {
    if (auto* game = GameManager::inst.need()) game->Home_Button();
}

}  // namespace vx::game
