// The play field's commands and dump members: touching the ball with a real obstacle or gem,
// the autoplay switch, and the state of the ball, the spawner, the backdrop, the music and the
// first-run hint.
#include "app/console/playfield_console.h"

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include <spdlog/fmt/fmt.h>

#include "game/audio/audio_manager.h"
#include "app/console/console.h"
#include "game/flow/game_manager.h"
#include "game/flow/score_gemes_increment_manager.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "app/wiring/autoplay_wiring.h"
#include "game/playfield/autoplay.h"
#include "game/playfield/game_bg_handler.h"
#include "game/playfield/moving_objects.h"
#include "game/playfield/player_manager.h"
#include "game/playfield/rule_hint.h"
#include "game/playfield/spawner.h"

using namespace vx::game;

namespace vx::app {
namespace {

constexpr std::array<std::string_view, 3> kShapes{"Cube", "Sphere", "Prism"};
constexpr double kTouchSeconds = 1;

// Floats as the game set them (1.7, not 1.7000000476837158), so scripts can compare them.
Json number(float value) { return std::round(static_cast<double>(value) * 1e4) / 1e4; }

Json colour(glm::vec4 c) { return Json::array({number(c.r), number(c.g), number(c.b), number(c.a)}); }

PlayerManager* player(World& world) { return world.findObjectOfType<PlayerManager>(); }

// Remembers that the ball touched the object it sits on.
// The flag outlives the object, which a gem pick-up removes in the frame of the contact.
class TouchRecorder final : public Component {
    VX_COMPONENT(TouchRecorder)
public:
    std::shared_ptr<bool> touched = std::make_shared<bool>(false);

protected:
    void onTriggerEnter(GameObject& other) override {
        if (other.tag == "Player") *touched = true;
    }
};

// The obstacle template carrying the tag: each is built under an inactive parent, where nothing
// wakes, and the one wanted is kept.
GameObject* obstacleTagged(World& world, const Spawner& spawner, std::string_view tag) {
    GameObject& probe = world.create("TouchProbe");
    probe.setActive(false);
    GameObject* found = nullptr;
    for (const Template* recipe : spawner.obstacles) {
        GameObject& copy = world.instantiate(*recipe, &probe.transform());
        if (!found && copy.tag == tag) found = &copy;
    }
    if (found) found->transform().setParent(nullptr);
    world.destroy(probe);
    return found;
}

std::string touchTag(World& world, const std::string& word) {
    if (word == "gem") return word;
    for (std::string_view shape : kShapes)
        if (word == shape) return word;
    PlayerManager* ball = player(world);
    if (!ball) throw ExpectationFailed("touch " + word + ": no live PlayerManager");
    if (word == "match") return ball->playermeshname;
    if (word == "mismatch")
        for (std::string_view shape : kShapes)
            if (shape != ball->playermeshname) return std::string(shape);
    throw CommandError("usage: touch Cube|Sphere|Prism|gem|match|mismatch");
}

// Puts a real copy on the ball, under the spawner like the spawner's own, and runs frames
// until a physics step has delivered the contact.
void touch(ConsoleRun& s, const Args& args) {
    expectArgs(args, 1, "touch Cube|Sphere|Prism|gem|match|mismatch");
    World& world = s.world();
    const std::string tag = touchTag(world, args[0]);
    Spawner* spawner = Spawner::inst.get();
    PlayerManager* ball = player(world);
    if (!spawner || !ball) throw ExpectationFailed("touch " + tag + ": no live spawner or ball");
    GameObject* copy = nullptr;
    if (tag == "gem") {
        if (spawner->gemes) copy = &world.instantiate(*spawner->gemes);
    } else {
        copy = obstacleTagged(world, *spawner, tag);
    }
    if (!copy) throw CommandError("touch " + tag + ": no template carries it");
    copy->transform().setParent(&spawner->transform());
    copy->transform().setPosition(ball->transform().position());
    const std::shared_ptr<bool> touched = copy->add<TouchRecorder>().touched;
    const double end = world.unscaledTime() + kTouchSeconds - 1e-9;
    while (world.unscaledTime() < end) {
        if (std::string why{s.stopped()}; !why.empty()) throw ExpectationFailed("touch " + tag + ": " + why);
        s.frame();
        if (*touched) return;
    }
    throw ExpectationFailed("touch " + tag + ": the ball received no contact within a second");
}

void setAutoplay(World& world, bool on) {
    Autoplay* running = world.findObjectOfType<Autoplay>();
    if (on && !running) addAutoplay(world);
    if (!on && running) world.destroy(running->gameObject());
}

void autoplay(ConsoleRun& s, const Args& args) {
    expectArgs(args, 1, "autoplay on|off");
    if (args[0] != "on" && args[0] != "off") throw CommandError("usage: autoplay on|off");
    setAutoplay(s.world(), args[0] == "on");
}

// A run is going while the ball is alive under a game screen with no game-over screen.
bool runGoing(World& world) {
    const GameManager* game = GameManager::inst.get();
    const PlayerManager* ball = player(world);
    return game && game->gamepanel && !game->endPanel && ball && ball->alive();
}

// The name of the skin texture on the ball, as the shop names skins.
Json skinOf(const GameObject& ball) {
    const auto* renderer = ball.get<MeshRenderer>();
    const Material* material = renderer ? renderer->drawnMaterial() : nullptr;
    return material && material->mainTexture ? Json(material->mainTexture->name) : Json(nullptr);
}

Json playerDump(World& world) {
    PlayerManager* ball = player(world);
    if (!ball) return nullptr;
    const glm::vec3 at = ball->transform().position();
    return {{"shape", ball->playermeshname}, {"x", number(at.x)}, {"y", number(at.y)}, {"alive", ball->alive()},
            {"skin", skinOf(ball->gameObject())}};
}

Json spawnerDump(World&) {
    Spawner* spawner = Spawner::inst.get();
    if (!spawner) return nullptr;
    int spawned = 0, obstacles = 0, gems = 0, asleep = 0;
    const Transform& root = spawner->transform();
    for (int i = Spawner::kFixedChildren; i < root.childCount(); ++i) {
        const GameObject& o = root.child(i)->gameObject();
        ++spawned;
        if (o.get<ObstacleMovement>()) ++obstacles;
        if (o.get<GemesControl>()) ++gems;
        if (auto* body = o.get<Rigidbody>(); body && body->isSleeping()) ++asleep;
    }
    Json wave = Json::array();
    for (const std::string& tag : spawner->lastWave)
        if (!tag.empty()) wave.push_back(tag);
    return {{"enabled", spawner->enabled()},
            {"timeBetweenSpawns", number(spawner->timeBetweenSpawns)},
            {"timeReduce", number(spawner->timeReduce)},
            {"minTimeBetweenSpawns", number(spawner->minTimeBetweenSpawns)},
            {"first_gemes_spawn", spawner->first_gemes_spawn},
            {"pending", {{"Spawn", spawner->pendingInvokes("Spawn")}, {"Spawngemes", spawner->pendingInvokes("Spawngemes")}}},
            {"spawned", spawned},
            {"obstacles", obstacles},
            {"gems", gems},
            {"asleep", asleep},
            {"lastWave", wave}};
}

// The first-run hint of the game screen: its line, the ring round the ball and the obstacle
// that its other ring marks (tag and lane).
Json ruleHintDump(World& world) {
    const RuleHint* hint = world.findObjectOfType<RuleHint>();
    if (!hint) return nullptr;
    const GameObject* target = hint->target();
    const RectTransform* ballMark = hint->ballMark.get();
    return {{"showing", hint->showing()},
            {"ballMarked", ballMark && ballMark->gameObject().activeInHierarchy()},
            {"marks", target ? Json(target->tag) : Json(nullptr)},
            {"lane", target ? number(target->transform().position().x) : Json(nullptr)}};
}

Json spriteName(const Handle<SpriteRenderer>& layer) {
    const SpriteRenderer* r = layer.get();
    return r && r->sprite ? Json(r->sprite->name) : Json(nullptr);
}

Json backdropDump(World&) {
    GameBGHandler* backdrop = GameBGHandler::inst.get();
    if (!backdrop) return nullptr;
    return {{"currentBg", backdrop->currentBg},
            {"front", spriteName(backdrop->bgFront)},
            {"back", spriteName(backdrop->bgBack)},
            {"pathColor", backdrop->pathmaterial ? colour(backdrop->pathmaterial->color) : Json(nullptr)}};
}

Json musicDump(World&) {
    AudioManager* audio = AudioManager::inst.get();
    if (!audio) return nullptr;
    const AudioSource* music = audio->backgroundMusic1.get();
    const GameManager* game = GameManager::inst.get();
    return {{"playing", music && music->isPlaying()},
            {"paused", music && music->isPaused()},
            {"clip", music && music->clip ? Json(music->clip->name) : Json(nullptr)},
            {"volume", music ? number(music->volume) : Json(nullptr)},
            {"time", music ? number(music->time()) : Json(nullptr)},
            {"length", music && music->clip ? number(music->clip->length()) : Json(nullptr)},
            {"fading", audio->is_fad},
            {"soundIsOn", audio->soundIsOn},
            {"is_pause", game && game->is_pause}};
}

}  // namespace

std::string AutoplaySummary::line() const {
    return fmt::format("runs {}, best score {}, gems collected {}, frames {}, wall time {:.2f} s", runs, bestScore,
                       gems, frames, wallSeconds);
}

AutoplaySummary runAutoplay(ConsoleRun& session, double seconds) {
    World& world = session.world();
    const auto started = std::chrono::steady_clock::now();
    AutoplaySummary summary;
    const auto* counters = Score_Gemes_Increment_Manager::Inst.get();
    const int gemsBefore = counters ? counters->Gemes() : 0;
    setAutoplay(world, true);
    bool wasGoing = false;
    const long firstFrame = world.frameCount();
    for (long left = session.backend().framesIn(seconds); left > 0 && session.stopped().empty(); --left) {
        session.frame();
        const bool going = runGoing(world);
        if (going && !wasGoing) ++summary.runs;
        wasGoing = going;
        if ((counters = Score_Gemes_Increment_Manager::Inst.get()))
            summary.bestScore = std::max(summary.bestScore, counters->score);
    }
    summary.gems = (counters ? counters->Gemes() : 0) - gemsBefore;
    summary.frames = world.frameCount() - firstFrame;
    summary.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return summary;
}

void registerPlayfieldConsole() {
    registerCommand("touch", touch);
    registerCommand("autoplay", autoplay);
    addDumpMember("player", playerDump);
    addDumpMember("spawner", spawnerDump);
    addDumpMember("backdrop", backdropDump);
    addDumpMember("music", musicDump);
    addDumpMember("ruleHint", ruleHintDump);
}

}  // namespace vx::app
