// velorix.js: the game in a browser tab (the site's index.html loads it).
#include <string>

#include <emscripten.h>

#include "engine/ads/ads.h"
#include "engine/ui/ui.h"
#include "engine/web/web.h"
#include "game/content/game.h"
#include "game/flow/run_state.h"
#include "game/flow/score_gemes_increment_manager.h"
#include "game/playfield/autoplay.h"

namespace {

vx::World* game = nullptr;

}  // namespace

// The page's address asks for the demo: "?autoplay", as the desktop's --autoplay.
EM_JS(int, page_asks_for_autoplay, (), { return new URLSearchParams(location.search).has("autoplay") ? 1 : 0; });

// For scripts driving the page (the browser tests): where the topmost visible button of that
// object name is, as "x y width height" in canvas pixels from the bottom left; empty when none.
extern "C" EMSCRIPTEN_KEEPALIVE const char* velorix_button_rect(const char* name) {
    static std::string answer;
    answer.clear();
    vx::Button* button = game ? vx::topmostButtonNamed(*game, name) : nullptr;
    auto* rect = button ? button->gameObject().get<vx::RectTransform>() : nullptr;
    if (rect) {
        vx::Rect r = rect->rect();
        answer = std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
                 std::to_string(r.height);
    }
    return answer.c_str();
}

// The gem balance, or -1 before the game is in.
extern "C" EMSCRIPTEN_KEEPALIVE int velorix_gems() {
    auto* counters = vx::game::Score_Gemes_Increment_Manager::Inst.get();
    return counters ? counters->Gemes() : -1;
}

// Whether a full-screen advert is on show (it takes the taps then).
extern "C" EMSCRIPTEN_KEEPALIVE int velorix_advert_showing() {
    auto* ads = game ? game->find<vx::AdNetwork>() : nullptr;
    return ads && (ads->state(vx::AdKind::Interstitial) == vx::AdState::Showing ||
                   ads->state(vx::AdKind::Rewarded) == vx::AdState::Showing);
}

int main() {
    vx::web::Options options;
    options.loadGame = [](vx::World& world) {
        game = &world;
        vx::game::content::loadGame(world);
        if (page_asks_for_autoplay()) world.create("Autoplay").add<vx::game::Autoplay>();
    };
    options.runPlaying = [](vx::World&) { return vx::game::runState().playing(); };
    vx::web::start(std::move(options));
    return 0;
}
