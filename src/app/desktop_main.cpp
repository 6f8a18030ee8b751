// velorix: the game in a desktop window.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <SDL2/SDL.h>
#include <spdlog/spdlog.h>

#include "app/command_line.h"
#include "engine/desktop/desktop.h"
#include "engine/net/http.h"
#include "engine/os/os.h"
#include "game/content/art.h"
#include "game/content/game.h"
#include "app/wiring/autoplay_wiring.h"
#include "app/wiring/replay_wiring.h"
#include "game/content/settings.h"

using namespace vx::game;

namespace {

using vx::desktop::Options;
using Scripted = Options::Scripted;

// What the command line gives as text, checked once it is parsed (see apply).
struct Arguments {
    std::string size, promoUrl;
    bool offline = false;
    bool autoplay = false;
    std::string replay;
    std::vector<std::string> clicks, keys, swipes, pads;
};

void addPlayerOptions(CLI::App& app, Options& options, Arguments& args) {
    app.add_option("--data-dir", options.dataDir, "Folder for the player's data (default: the system's per-user folder)");
    app.add_option("--size", args.size, "Window size in points, WxH (default: the last one, or 540x960)");
    app.add_flag("--fullscreen", options.fullscreen, "Start in full screen (F11 toggles)");
    app.add_flag("--no-save", options.noSave, "Play on the saved data without saving anything (a second copy of the game)");
    app.add_flag("--mute", options.mute, "No sound at all");
    app.add_option("--promo-url", args.promoUrl, "Ask this promotion service (http://HOST:PORT, or its full endpoint)");
    app.add_flag("--offline", args.offline, "Play as if the network were unreachable");
    app.add_option("--seed", options.seed,
                   "Seed of the game's random numbers, 0 or more, to play a run again (default: a fresh one each "
                   "launch, logged)")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--autoplay", args.autoplay, "The game plays itself");
    app.add_option("--record", options.record,
                   "Keep the session's recording in this file too, at each run's end and at the end (velorix-sim "
                   "--replay FILE plays it again)");
    app.add_option("--replay", args.replay,
                   "Play a recorded session again (a replay file, replays/last.vxr in the data folder say): Space "
                   "pauses, Right plays at double speed, Left at normal speed; nothing of it is saved")
        ->excludes("--autoplay", "--seed", "--record");
    app.add_option("--fps", options.fps, "Frames a second instead of the display's pace; 0: as fast as it can")
        ->check(CLI::Range(0, 1000));
}

// The fixed-step runs of tests and screenshots: scripted input, then what to save or measure.
void addFixedStepOptions(CLI::App& app, Options& options, Arguments& args) {
    auto* frames = app.add_option("--frames", options.frames,
                                  "Run this many fixed 1/60 s frames as fast as possible (with --fps: at that pace), "
                                  "report the speed, exit")
                       ->check(CLI::PositiveNumber);
    app.add_option("--click", args.clicks, "NAME@SECONDS: tap the button of that object name at that time (repeatable)")
        ->needs(frames);
    app.add_option("--key", args.keys, "NAME@SECONDS: press the key of that name (left, space, escape, a...) at that time (repeatable)")
        ->needs(frames);
    app.add_option("--swipe", args.swipes, "left|right@SECONDS: swipe across the play field at that time (repeatable)")
        ->needs(frames);
    app.add_option("--pad", args.pads,
                   "CONTROL@SECONDS: press a gamepad control (a, b, start, dpleft, stick-right...) on a virtual "
                   "pad at that time (repeatable)")
        ->needs(frames);
    app.add_option("--reference", options.referenceFrames,
                   "Draw this many reference frames (one screen-filling textured, blended quad) sampled trilinear "
                   "and as many sampled bilinear, in blocks between the frames, and report the CPU time of a game "
                   "frame against one of each")
        ->check(CLI::PositiveNumber)
        ->needs(frames);
    app.add_option("--screenshot", options.screenshot, "Write the last frame to this PNG file (the only frame drawn)")
        ->needs(frames)
        ->excludes("--reference");
    app.add_option("--until", options.until, "End the frames a quarter second after an object of this name shows")
        ->needs(frames);
}

std::optional<glm::ivec2> parseSize(const std::string& text) {
    int w = 0, h = 0;
    char x = 0;
    if (std::sscanf(text.c_str(), "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 100 || h < 100 ||
        w > 10000 || h > 10000)
        return std::nullopt;
    return glm::ivec2(w, h);
}

// NAME@SECONDS arguments of a scripted input option; false at the first that is not one, or
// whose name the option does not know.
bool parseScripted(const std::vector<std::string>& args, bool (*known)(const std::string&), std::vector<Scripted>& out) {
    for (const std::string& arg : args) {
        auto at = arg.rfind('@');
        char* end = nullptr;
        double seconds = at == std::string::npos ? -1 : std::strtod(arg.c_str() + at + 1, &end);
        if (at == 0 || seconds < 0 || !end || *end || !known(arg.substr(0, at))) return false;
        out.push_back({arg.substr(0, at), seconds});
    }
    return true;
}

bool anyName(const std::string&) { return true; }
bool keyName(const std::string& name) { return SDL_GetKeyFromName(name.c_str()) != SDLK_UNKNOWN; }
bool swipeDirection(const std::string& name) { return name == "left" || name == "right"; }
bool padControl(const std::string& name) { return vx::desktop::padKey(name).has_value(); }

// Puts the checked arguments into the options; the message for the first that is wrong.
std::optional<std::string> apply(const Arguments& args, Options& options) {
    if (!args.size.empty()) {
        options.size = parseSize(args.size);
        if (!options.size) return "--size: expected WxH, for example 540x960";
    }
    struct ScriptedInput {
        const std::vector<std::string>& args;
        bool (*known)(const std::string&);
        std::vector<Scripted>& out;
        const char* expected;
    };
    for (const ScriptedInput& input :
         {ScriptedInput{args.clicks, anyName, options.clicks, "--click: expected NAME@SECONDS, for example StartButton@9.5"},
          ScriptedInput{args.keys, keyName, options.keys, "--key: expected a key's NAME@SECONDS, for example left@10.5"},
          ScriptedInput{args.swipes, swipeDirection, options.swipes, "--swipe: expected left@SECONDS or right@SECONDS"},
          ScriptedInput{args.pads, padControl, options.pads,
                        "--pad: expected a gamepad control's NAME@SECONDS, for example dpleft@10.5"}})
        if (!parseScripted(input.args, input.known, input.out)) return input.expected;
    vx::game::GameSettings gameSettings;
    if (!args.promoUrl.empty()) {
        if (!vx::isFetchableUrl(args.promoUrl))
            return "--promo-url: expected an http or https address, for example http://127.0.0.1:8080";
        gameSettings.promotionServiceUrl = vx::game::settings::promotionServiceAt(args.promoUrl);
        // A service on this machine answers without any network beyond loopback.
        if (vx::hasLoopbackHost(args.promoUrl)) options.reachability = vx::SystemReachability::Mode::LoopbackService;
    }
    if (args.offline) options.reachability = vx::SystemReachability::Mode::Offline;
    options.icon = vx::game::art::appIcon(128);  // the installed icons' picture, sharp at twice the scale
    if (!args.replay.empty()) {
        try {
            options.replay = std::make_shared<vx::Recording>(vx::readRecording(args.replay));
        } catch (const vx::ReplayError& e) {
            return std::string("--replay: not a replay this Velorix can play: ") + e.what();
        }
        options.noSave = true;
        options.size = glm::ivec2(options.replay->screen.width, options.replay->screen.height);
        options.loadGame = [recording = options.replay, gameSettings](vx::World& world) {
            vx::app::loadReplayedGame(world, *recording, gameSettings);
        };
        return std::nullopt;
    }
    options.loadGame = [autoplay = args.autoplay, gameSettings](vx::World& world) {
        vx::game::content::loadGame(world, gameSettings);
        if (autoplay) vx::app::addAutoplay(world);
    };
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    Arguments args;
    CLI::App app{"Velorix, the endless arcade game, in a desktop window: roll down three lanes and touch the "
                 "obstacles of your own shape."};
    app.set_version_flag("--version", "velorix " + std::string(vx::appVersion));
    addPlayerOptions(app, options, args);
    addFixedStepOptions(app, options, args);
    if (auto status = vx::app::parseCommandLine(app, argc, argv)) return *status;
    if (auto wrong = apply(args, options)) return vx::app::usageError(*wrong);
    try {
        return vx::desktop::run(options);
    } catch (const std::exception& e) {
        spdlog::critical("{}", e.what());
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Velorix", e.what(), nullptr);
        return 1;
    }
}
