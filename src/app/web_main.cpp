// velorix.js: the game in a browser tab (the site's index.html loads it).
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <emscripten.h>
#include <spdlog/spdlog.h>

#include "app/wiring/earn_report.h"
#include "app/wiring/replay_wiring.h"
#include "engine/ads/ads.h"
#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "engine/net/http.h"
#include "engine/web/web.h"
#include "game/content/game.h"
#include "game/content/settings.h"
#include "game/flow/run_state.h"
#include "game/flow/score_gemes_increment_manager.h"
#include "game/flow/tostscript.h"
#include "game/playfield/autoplay.h"
#include "game/playfield/player_manager.h"

namespace {

vx::World* game = nullptr;

}  // namespace

// The page's address asks for the demo: "?autoplay", as the desktop's --autoplay.
EM_JS(int, page_asks_for_autoplay, (), { return new URLSearchParams(location.search).has("autoplay") ? 1 : 0; });

// The page's address fixes the seed, "?seed=N" as the desktop's --seed: the value copied into
// out, with its length in bytes; 0 when it has none.
EM_JS(int, page_seed, (char* out, int size), {
    var s = new URLSearchParams(location.search).get("seed");
    if (s === null) return 0;
    stringToUTF8(s, out, size);
    return lengthBytesUTF8(s);
});

// The page's address's fragment ("#replay=..." for a shared run) into out, with its length in
// bytes; the fragment never reaches a server.
EM_JS(int, page_fragment, (char* out, int size), {
    var s = location.hash;
    stringToUTF8(s, out, size);
    return lengthBytesUTF8(s);
});

// The host's promotion service from config.json (the page reads it before the game starts)
// into out, with its length in bytes; 0 when it names none. Never from the page's address: any
// link could point the game at any server.
EM_JS(int, host_promotion_service, (char* out, int size), {
    var s = Module.vxSettings && Module.vxSettings.promotionService;
    if (typeof s !== "string") return 0;
    stringToUTF8(s, out, size);
    return lengthBytesUTF8(s);
});

namespace {

// The game's settings: the web game's address (a build setting) for the share message, and the
// promotion service the host named, where it is an http or https address.
vx::game::GameSettings settingsOfHost() {
    vx::game::GameSettings settings;
    settings.webLink = vx::webGameUrl;
    char named[2048];
    int length = host_promotion_service(named, sizeof named);
    if (length == 0) return settings;
    std::string address(named);
    if (length >= int(sizeof named) || !vx::isFetchableUrl(address)) {
        spdlog::error("config.json: promotionService \"{}\" is not an http or https address; the built-in one stays", address);
        return settings;
    }
    settings.promotionServiceUrl = vx::game::settings::promotionServiceAt(address);
    return settings;
}

// The seed that the page's address fixes, if any.
std::optional<std::uint64_t> seedOfPage() {
    char given[32];
    int length = page_seed(given, sizeof given);
    if (length == 0) return std::nullopt;
    std::uint64_t seed = 0;
    auto [end, error] = std::from_chars(given, given + std::strlen(given), seed);
    if (length >= int(sizeof given) || error != std::errc() || *end) {
        spdlog::error("?seed={}: not a seed (a whole number from 0 to 18446744073709551615); a fresh one is used", given);
        return std::nullopt;
    }
    return seed;
}

// The recording a shared run's link carries. One this build cannot play is not played: the game
// starts as usual, and says why once its home screen shows.
std::shared_ptr<const vx::Recording> replayOfPage(std::string& refusal) {
    std::string fragment(std::size_t(page_fragment(nullptr, 0)) + 1, '\0');
    fragment.resize(std::size_t(page_fragment(fragment.data(), int(fragment.size()))));
    try {
        auto bytes = vx::recordingInFragment(fragment);
        if (!bytes) return nullptr;
        return std::make_shared<const vx::Recording>(vx::decodeRecording(*bytes));
    } catch (const vx::ReplayFromAnotherVersion& e) {
        spdlog::error("the link's replay is not played: {}", e.what());
        refusal = "This replay is from another version of Velorix";
    } catch (const vx::ReplayError& e) {
        spdlog::error("the link's replay is not played: {}", e.what());
        refusal = "This replay link is damaged";
    }
    return nullptr;
}

}  // namespace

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

// The ball's place across the lanes (the middle lane at 0), or 0 before the game is in.
extern "C" EMSCRIPTEN_KEEPALIVE float velorix_ball_x() {
    auto* ball = game ? game->findObjectOfType<vx::game::PlayerManager>() : nullptr;
    return ball ? ball->transform().position().x : 0;
}

// How many frames the game has run, or 0 before it is in: with the ball's place, the frame a touch
// first moved it.
extern "C" EMSCRIPTEN_KEEPALIVE double velorix_frame() { return game ? double(game->frameCount()) : 0; }

// Where the main camera shows that point of the world, as "x y" in canvas pixels from the bottom
// left; empty without a camera.
extern "C" EMSCRIPTEN_KEEPALIVE const char* velorix_screen_point(float x, float y, float z) {
    static std::string answer;
    answer.clear();
    vx::Camera* camera = game ? vx::Camera::main(*game) : nullptr;
    if (camera) {
        glm::vec3 at = camera->worldToScreenPoint({x, y, z});
        answer = std::to_string(at.x) + " " + std::to_string(at.y);
    }
    return answer.c_str();
}

// Whether a run is going on with nothing over it (no pause, dialog or offer).
extern "C" EMSCRIPTEN_KEEPALIVE int velorix_run_playing() { return game && vx::game::runState().playing(); }

// Whether the interface rings a focused button, as it does for a player on keys.
extern "C" EMSCRIPTEN_KEEPALIVE int velorix_focus_ring() {
    auto* ui = game ? game->find<vx::UiSystem>() : nullptr;
    return ui && ui->focusRingShown() && ui->focused();
}

// Whether a full-screen advert is on show (it takes the taps then).
extern "C" EMSCRIPTEN_KEEPALIVE int velorix_advert_showing() {
    auto* ads = game ? game->find<vx::AdNetwork>() : nullptr;
    return ads && (ads->state(vx::AdKind::Interstitial) == vx::AdState::Showing ||
                   ads->state(vx::AdKind::Rewarded) == vx::AdState::Showing);
}

// The open earn-gems screen as JSON ("null" while none is open).
extern "C" EMSCRIPTEN_KEEPALIVE const char* velorix_earn_screen() {
    static std::string answer;
    answer = game ? vx::app::earnScreenReport(*game).dump() : "null";
    return answer.c_str();
}

// The replay the page plays, as JSON: {"frame", "frames", "finished", "asRecorded", "score"}; "null"
// in a game.
extern "C" EMSCRIPTEN_KEEPALIVE const char* velorix_replay() {
    static std::string answer;
    const vx::RealTimeReplay* replay = vx::web::replayShown();
    if (!replay) return "null";
    const vx::ReplayPlayer& player = replay->player();
    bool finished = player.finished();
    auto* counters = vx::game::Score_Gemes_Increment_Manager::Inst.get();
    answer = "{\"frame\":" + std::to_string(player.frame()) + ",\"frames\":" +
             std::to_string(player.recording().frames) + ",\"finished\":" + (finished ? "true" : "false") +
             ",\"asRecorded\":" + (finished && !player.driftedAt() && player.outcomeMatches() ? "true" : "false") +
             ",\"score\":" + std::to_string(counters ? counters->score : -1) + "}";
    return answer.c_str();
}

int main() {
    vx::log::init();
    static std::string refusal;
    vx::web::Options options;
    options.seed = seedOfPage();
    options.replay = replayOfPage(refusal);
    options.loadGame = [replay = options.replay](vx::World& world) {
        game = &world;
        std::vector<std::function<void()>> slices;
        if (replay) {
            slices.push_back([&world, replay] { vx::app::loadReplayedGame(world, *replay, settingsOfHost()); });
            return slices;
        }
        slices = vx::game::content::loadingSlices(world, settingsOfHost());
        if (page_asks_for_autoplay()) slices.push_back([&world] { world.create("Autoplay").add<vx::game::Autoplay>(); });
        return slices;
    };
    options.runPlaying = [](vx::World&) { return vx::game::runState().playing(); };
    // The home screen with PLAY in reach: no screen, dialog or advert over it.
    options.atHome = [](vx::World& world) {
        bool home = vx::topmostButtonNamed(world, "StartButton") && !velorix_advert_showing();
        if (home && !refusal.empty()) vx::game::showToast(std::exchange(refusal, {}));
        return home;
    };
    vx::web::start(std::move(options));
    return 0;
}
