// The flow's commands and dump members: the run's counters, which screens are up, the toast,
// the countdown, the game-over screen's NEW BEST badge, the main canvas order and the adverts.
#include "game/ads/ads_manager.h"
#include "game/audio/audio_manager.h"
#include "app/console/console.h"
#include "game/flow/countdowntimer.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_over_screen_control.h"
#include "game/flow/score_gemes_increment_manager.h"
#include "game/flow/setting_screen_control.h"
#include "game/flow/tostscript.h"
#include "engine/ui/ui.h"

using namespace vx::game;

namespace vx::app {
namespace {

Score_Gemes_Increment_Manager& counters() {
    auto* c = Score_Gemes_Increment_Manager::Inst.get();
    if (!c) throw ExpectationFailed("no live Score_Gemes_Increment_Manager");
    return *c;
}

bool live(const Handle<GameObject>& handle) { return static_cast<bool>(handle); }

Json screens(World&) {
    Json out = Json::object();
    GameManager* game = GameManager::inst.get();
    auto add = [&](const char* name, Handle<GameObject> GameManager::* handle) {
        out[name] = game && live(game->*handle);
    };
    add("startPanel", &GameManager::startPanel);
    add("gamepanel", &GameManager::gamepanel);
    add("continuepanel", &GameManager::continuepanel);
    add("endPanel", &GameManager::endPanel);
    add("settingpanel", &GameManager::settingpanel);
    add("moreGamePanel", &GameManager::moreGamePanel);
    add("shopscreenpanel", &GameManager::shopscreenpanel);
    add("exitpanel", &GameManager::exitpanel);
    add("Toast", &GameManager::Toast);
    add("pausebtnoverlaypanel", &GameManager::pausebtnoverlaypanel);
    GameObject* splash = game ? game->splashScreen.get() : nullptr;
    out["splash"] = splash && splash->activeInHierarchy();
    return out;
}

Json activeFlag(Handle<GameObject> GameManager::* handle) {
    GameManager* game = GameManager::inst.get();
    GameObject* object = game ? (game->*handle).get() : nullptr;
    return object && object->activeInHierarchy();
}

Json toastText(World&) {
    GameManager* game = GameManager::inst.get();
    Tostscript* toast = Tostscript::Instance.get();
    if (!game || !game->Toast || !toast) return nullptr;
    Text* text = toast->toastText.get();
    return text ? Json(text->text) : Json(nullptr);
}

// The names of the children of one of the controller's scene objects, in order.
Json childNames(Handle<GameObject> GameManager::* handle) {
    Json names = Json::array();
    GameManager* game = GameManager::inst.get();
    GameObject* parent = game ? (game->*handle).get() : nullptr;
    if (!parent) return names;
    for (int i = 0; i < parent->transform().childCount(); ++i) names.push_back(parent->transform().child(i)->gameObject().name);
    return names;
}

// Whether the audio manager's object is active (sound on), and the settings' sound icon and its
// ON/OFF word, if open.
Json sound(World&) {
    Json out = Json::object();
    AudioManager* audio = AudioManager::inst.get();
    out["managerActive"] = audio && audio->gameObject().activeInHierarchy();
    SettingScreenControl* settings = SettingScreenControl::inst.get();
    Image* icon = settings ? settings->musicbtn.get() : nullptr;
    out["icon"] = icon && icon->sprite ? Json(icon->sprite->name) : Json(nullptr);
    Text* state = settings ? settings->soundstatetext.get() : nullptr;
    out["state"] = state ? Json(state->text) : Json(nullptr);
    return out;
}

Json adverts(World& world) {
    Json out = Json::object();
    auto* network = world.find<AdNetwork>();
    for (AdKind kind : {AdKind::Interstitial, AdKind::Rewarded, AdKind::Banner})
        out[std::string(adKindName(kind))] = network ? std::string(adStateName(network->state(kind))) : "none";
    AdsManager* manager = AdsManager::inst.get();
    out["interstitalType"] = manager ? manager->interstitalType : "";
    out["rewardType"] = manager ? manager->rewardType : "";
    return out;
}

}  // namespace

void registerFlowConsole() {
    registerCommand("set score", [](ConsoleRun&, const Args& args) {
        expectArgs(args, 1, "set score N");
        counters().score = parseInt(args[0]);
    });
    registerCommand("set gems", [](ConsoleRun&, const Args& args) {
        expectArgs(args, 1, "set gems N");
        counters().setGemes(parseInt(args[0]));
    });

    addDumpMember("screens", screens);
    addDumpMember("fog", [](World&) { return activeFlag(&GameManager::Fog); });
    addDumpMember("backgroundParticle", [](World&) { return activeFlag(&GameManager::backgroundParticle); });
    addDumpMember("score", [](World&) {
        auto* c = Score_Gemes_Increment_Manager::Inst.get();
        return c ? Json(c->score) : Json(nullptr);
    });
    addDumpMember("currentlevelgemes", [](World&) {
        auto* c = Score_Gemes_Increment_Manager::Inst.get();
        return c ? Json(c->currentlevelgemes) : Json(nullptr);
    });
    addDumpMember("gems", [](World&) {
        auto* c = Score_Gemes_Increment_Manager::Inst.get();
        return c ? Json(c->Gemes()) : Json(nullptr);
    });
    addDumpMember("toast", toastText);
    addDumpMember("countdown", [](World&) {
        auto* countdown = Countdowntimer::inst.get();
        return countdown ? Json(countdown->timeleft) : Json(nullptr);
    });
    addDumpMember("newBest", [](World& w) {
        auto* screen = w.findObjectOfType<GameOverScreenControl>();
        auto* badge = screen ? screen->newBest.get() : nullptr;
        return badge ? Json(badge->activeInHierarchy()) : Json(nullptr);
    });
    addDumpMember("mainCanvas", [](World&) { return childNames(&GameManager::maincanvas); });
    addDumpMember("screenParent", [](World&) { return childNames(&GameManager::screenParent); });
    addDumpMember("ads", adverts);
    addDumpMember("sound", sound);
}

}  // namespace vx::app
