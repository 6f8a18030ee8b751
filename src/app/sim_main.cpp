// velorix-sim: the game on the headless backend, driven by a script or standard input.
#include <csignal>
#include <fstream>
#include <iostream>
#include <optional>

#include <CLI/CLI.hpp>

#include "app/command_line.h"
#include "app/console/console.h"
#include "app/console/playfield_console.h"
#include "app/wiring/replay_wiring.h"
#ifdef VX_REAL_NETWORK
#include "engine/net/native/curl_http_client.h"
#endif
#include "engine/os/version.h"
#include "engine/prefs/prefs.h"
#include "game/content/settings.h"

int main(int argc, char** argv) {
    CLI::App cli{"Runs Velorix headless, reading console commands from SCRIPT or standard input."};
    cli.set_version_flag("--version", "velorix-sim " + std::string(vx::appVersion));
    vx::HeadlessOptions options;
    std::string prefsFile, script;
    cli.add_option("--seed", options.seed, "seed of the game's random numbers, 0 or more")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--prefs", prefsFile, "SQLite preference file (default: in memory); one copy of the game on its folder");
    long killAfterWrites = 0;
    cli.add_option("--kill-after-writes", killAfterWrites,
                   "with --prefs: kill this process (SIGKILL) right after its Nth write to the file, as a crash would")
        ->check(CLI::PositiveNumber);
    cli.add_option("--data-dir", options.dataDir, "the app's persistent data folder");
    cli.add_option("--dt", options.frameTime, "unscaled frame time in seconds, from 0.0001 to 1")->capture_default_str();
    std::string promoUrl;
#ifdef VX_REAL_NETWORK
    cli.add_option("--promo-url", promoUrl,
                   "ask this promotion service (http://HOST:PORT, or its full endpoint) over the real network; "
                   "each frame then waits for its answers to arrive");
#endif
    cli.add_option("SCRIPT", script, "command script (default: standard input)");
    std::filesystem::path record, replay;
    cli.add_option("--record", record, "keep the session's recording in this file (at each run's end and at the end)");
    cli.add_option("--replay", replay,
                   "play this recording headless as fast as it can: status 0 when it ends as recorded, 1 (naming the "
                   "frame) when it drifts")
        ->excludes("--record", "SCRIPT", "--prefs", "--seed", "--dt");
    bool autoplay = false;
    double seconds = 60;
    cli.add_flag("--autoplay", autoplay, "play by itself from the home screen, restarting after each game over");
    cli.add_option("--seconds", seconds, "with --autoplay: seconds of game time to play, up to 360000")
        ->capture_default_str();
    if (auto status = vx::app::parseCommandLine(cli, argc, argv)) return *status;
    // Checked here rather than by CLI11's ranges, which let a NaN through.
    if (!(options.frameTime >= 0.0001 && options.frameTime <= 1)) {
        return vx::app::usageError("--dt: the frame time must be a number of seconds from 0.0001 to 1");
    }
    if (!(seconds >= 0 && seconds <= 360000)) {
        return vx::app::usageError("--seconds: must be a number of seconds from 0 to 360000");
    }
    if (!replay.empty()) {
        try {
            vx::app::ReplayVerdict verdict = vx::app::verifyReplay(vx::readRecording(replay));
            (verdict.asRecorded ? std::cout : std::cerr) << "replay " << replay.string() << ": " << verdict.report << "\n";
            return verdict.asRecorded ? 0 : 1;
        } catch (const vx::ReplayError& e) {
            std::cerr << "velorix-sim: not a replay this build can play: " << e.what() << "\n";
            return 2;
        }
    }
    options.recorder.lastFile = record;
    if (!options.dataDir.empty()) options.recorder.folder = options.dataDir / "replays";
    std::optional<vx::DataFolderLock> lock;
    if (!prefsFile.empty()) {
        options.prefsFile = prefsFile;
        std::filesystem::path folder = std::filesystem::absolute(prefsFile).parent_path();
        if (lock.emplace(folder).heldElsewhere()) {
            std::cerr << "velorix-sim: Velorix is already running with the data folder " << folder.string()
                      << ", where the store file " << prefsFile
                      << " is. Close it first, or give this copy a store file in another folder.\n";
            return 3;
        }
    }
    if (killAfterWrites > 0) {
        if (prefsFile.empty()) {
            return vx::app::usageError("--kill-after-writes: needs a store file (--prefs FILE)");
        }
        options.afterPrefsWrite = [left = killAfterWrites]() mutable {
            if (--left == 0) std::raise(SIGKILL);
        };
    }
    vx::game::GameSettings gameSettings;
    if (!promoUrl.empty()) {
        if (!vx::isFetchableUrl(promoUrl)) {
            return vx::app::usageError("--promo-url: expected an http or https address, for example http://127.0.0.1:8080");
        }
        gameSettings.promotionServiceUrl = vx::game::settings::promotionServiceAt(promoUrl);
#ifdef VX_REAL_NETWORK
        options.httpClient = [](vx::World& world) { return std::make_unique<vx::CurlHttpClient>(world); };
#endif
        options.awaitTransfers = true;
    }

    if (autoplay) {
        vx::app::ConsoleRun session(options, gameSettings);
        std::cout << vx::app::runAutoplay(session, seconds).line() << "\n";
        session.world().sendApplicationQuit();
        return 0;
    }

    std::ifstream file;
    if (!script.empty()) {
        file.open(script);
        if (!file) {
            std::cerr << "cannot read " << script << "\n";
            return 2;
        }
    }
    vx::app::ConsoleRun session(options, gameSettings);
    int status = session.run(script.empty() ? std::cin : file, std::cout, std::cerr);
    if (!record.empty() && session.stopped().empty()) session.world().sendApplicationQuit();  // which writes it
    return status;
}
