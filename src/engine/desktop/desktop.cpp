#include "engine/desktop/desktop.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <SDL2/SDL.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/desktop/desktop_run.h"
#include "engine/prefs/prefs.h"

namespace vx::desktop {
namespace {

// The system's per-user folder for the game; SDL makes it, and where it cannot, the path it
// would have made ($XDG_DATA_HOME, else ~/.local/share) is returned all the same.
std::filesystem::path systemDataFolder() {
    if (char* pref = SDL_GetPrefPath("Velorix", "Velorix")) {
        std::filesystem::path dir(pref);
        SDL_free(pref);
        return dir;
    }
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path root = data && *data ? data : std::filesystem::path(home ? home : "") / ".local/share";
    return root / "Velorix" / "Velorix";
}

// Made when missing. A folder that cannot be made or written is used all the same: the game
// then plays without saving.
std::filesystem::path dataDirectory(const Options& options) {
    std::filesystem::path dir = options.dataDir.empty() ? systemDataFolder() : options.dataDir;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    return dir;
}

// False when the folder takes no log file: the log then goes to standard error alone.
bool logToFile(const std::filesystem::path& dir) {
    try {
        auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>((dir / "velorix.log").string(), 1 << 20, 3);
        spdlog::default_logger()->sinks().push_back(std::move(file));
        return true;
    } catch (const spdlog::spdlog_ex&) {
        return false;
    }
}

struct SdlLibrary {
    SdlLibrary() {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) throw std::runtime_error(std::string("SDL: ") + SDL_GetError());
    }
    ~SdlLibrary() { SDL_Quit(); }
};

// SDL falls back on a driver that draws for nobody when no display answers (a game started over
// SSH, say). Unless that driver was asked for by name (as tests and screenshots do), the player
// should hear that the game needs a display instead.
bool drawsForNobody() {
    std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    return (driver == "offscreen" || driver == "dummy") && !SDL_GetHint(SDL_HINT_VIDEODRIVER);
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : "not set";
}

// The text broken into lines of at most columns characters, at spaces where it can: SDL's
// message box draws each line as it is, however wide. Sixty characters make a box about 550
// pixels wide on X11, which fits a small laptop's screen.
std::string wrapped(std::string_view text, std::size_t columns = 60) {
    std::string out;
    std::size_t lineLength = 0;
    while (!text.empty()) {
        std::size_t wordEnd = std::min(text.find(' '), text.size());
        std::string_view word = text.substr(0, std::min(wordEnd, columns));
        text.remove_prefix(word.size());
        if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        if (lineLength > 0 && lineLength + 1 + word.size() > columns) {
            out += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            out += ' ';
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
    }
    return out;
}

// The seed given, else a fresh one; logged either way, so that any run can be played again.
std::uint64_t runSeed(const Options& options) {
    std::uint64_t seed = options.seed ? *options.seed : entropySeed();
    spdlog::info("random seed {}: --seed {} plays this run again", seed, seed);
    return seed;
}

}  // namespace

int run(const Options& options) {
    log::init();
    SdlLibrary sdl;
    // Before anything is made: a launch that cannot show the game leaves nothing behind.
    if (drawsForNobody()) {
        spdlog::error("Velorix needs a display to show its window, and none answered (DISPLAY: {}, WAYLAND_DISPLAY: "
                      "{}). Start it from the desktop, or over SSH with X forwarding (ssh -X).",
                      environmentValue("DISPLAY"), environmentValue("WAYLAND_DISPLAY"));
        return 1;
    }
    std::filesystem::path dataDir = dataDirectory(options);
    std::optional<DataFolderLock> lock;
    if (!options.noSave && lock.emplace(dataDir).heldElsewhere()) {
        std::string text = "Velorix is already running with the data folder " + dataDir.string() +
                           ". Close it first, or start this copy with --no-save to play without saving.";
        spdlog::error("{}", text);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Velorix", wrapped(text).c_str(), nullptr);
        return 1;
    }
    if (!options.noSave && !logToFile(dataDir))
        spdlog::warn("The data folder {} cannot be written: the game plays, but progress will not be kept this time. "
                     "The log goes to standard error only.",
                     dataDir.string());
    if (options.replay) {
        spdlog::info("replaying a session of Velorix {}, seed {}: nothing of it is saved", options.replay->build,
                     options.replay->seed);
        DesktopRun session(options, dataDir, options.replay->seed, Driver::Replay);
        return playReplay(session, options);
    }
    Driver driver = options.frames > 0 ? Driver::FixedSteps : Driver::RealTime;
    DesktopRun session(options, dataDir, runSeed(options), driver);
    return driver == Driver::FixedSteps ? playFixedSteps(session, options) : playRealTime(session, options.fps);
}

}  // namespace vx::desktop
