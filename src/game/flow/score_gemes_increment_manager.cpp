#include "game/flow/score_gemes_increment_manager.h"

#include <string>

#include "game/flow/game_manager.h"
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

int Score_Gemes_Increment_Manager::Gemes() const { return flow::prefsOf(world()).getInt(kGemesKey, 0); }

void Score_Gemes_Increment_Manager::setGemes(int value) {
    vx::Prefs& prefs = flow::prefsOf(world());
    prefs.setInt(kGemesKey, value);
    auto* game = GameManager::inst.need();
    auto* counter = game ? game->gemestext.need() : nullptr;
    if (!counter) return;
    counter->text = std::to_string(prefs.getInt(kGemesKey, 0));
    game->Containt_Size_Fitter(*counter);
}

void Score_Gemes_Increment_Manager::IncrementScore() {
    ++score;
    if (score % 6 == 0)
        if (auto* backdrop = GameBGHandler::inst.need()) backdrop->ChangeMode();
    auto* screen = world().findObjectOfType<GamePlayScreenManager>();
    if (auto* text = screen ? screen->scoretext.need() : nullptr)
        text->text = std::to_string(score);
}

void Score_Gemes_Increment_Manager::IncrementGemes() {
    setGemes(Gemes() + 1);
    ++currentlevelgemes;
}

}  // namespace vx::game
