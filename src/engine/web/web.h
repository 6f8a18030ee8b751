// The web backend: the game in a browser tab, compiled to WebAssembly. The shared device
// renderer draws into the page's canvas with WebGL2 at the pixel density the device keeps up
// with (RenderScale); touch (several fingers), mouse and keys are the game's input; the
// browser's animation frames drive the frame loop on real time. The page being hidden or shown,
// or covering the game with its "turn your phone" screen, is the application pausing and
// resuming; the phone's back gesture is the back key; the screen stays awake while a run plays;
// the phone's safe area (notches, rounded corners) reaches the game's layout. Quitting closes the
// window or goes back out of the game's history where the browser lets it, and never reloads
// the game. Preferences
// (BrowserPrefs) and cached downloads are files of a folder kept in the browser's IndexedDB
// storage (StoredFolder), which one tab holds at a time; the network is the browser's fetch.
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/os/os.h"
#include "engine/prefs/prefs.h"
#include "engine/replay/replay.h"

namespace vx::web {

struct Options {
    std::optional<std::uint64_t> seed;   // none: a fresh one from the system each launch
    std::string canvas = "#canvas";      // CSS selector of the canvas to draw into
    std::filesystem::path fontsDir = "/fonts";  // DejaVuSans.ttf and DejaVuSans-Bold.ttf
    // The slices that put the game into the world once the backend's services are in place,
    // run in order, a few a task.
    std::function<std::vector<std::function<void()>>(World&)> loadGame;
    // Whether a run is being played now (the screen then stays awake).
    std::function<bool(World&)> runPlaying;
    // Whether the player is on the game's home screen, where the page may offer what would cut a
    // run short (a new version to start).
    std::function<bool(World&)> atHome;
    // A recorded session to play on real time in place of a game (a link's): the game it puts in
    // is loadGame's, in a world set up as the recording launched. The player's stored data is
    // neither taken from another tab nor written; keys steer the playing (RealTimeReplay).
    std::shared_ptr<const Recording> replay;
};

// Takes the stored folder from any other tab of the game and loads it from the browser's
// storage, then starts the frames and returns: the browser calls the game from then on. A
// failure to start (no WebGL2) is shown on the page. When a later tab takes the folder, the game
// stops here and the page's #elsewhere note shows. A replay starts at once, on a folder of its own.
void start(Options options);
// The replay playing, once it has started; nullptr in a game.
const RealTimeReplay* replayShown();

// The persistent folder, in a tab's memory: copied to the browser's storage (IndexedDB) a
// quarter second after a change and at once when the page is hidden, so that what was written
// survives a reload or a killed tab within a second. Each copy replaces the stored folder whole,
// so only the tab that holds the folder copies (the browser's lock "velorix-store"); it lets go
// only once its last copy is stored, and a tab that takes the folder reads it after that.
class StoredFolder {
public:
    void changed();
    // Called each frame with the time in seconds: copies once the quarter second is up.
    void persistWhenDue(double now);
    void persistNow();

private:
    bool unsaved_ = false;
    double changedAt_ = -1;  // the first change not yet copied; negative: stamp on next check
};

// The SQLite preference store, a file of the stored folder.
class BrowserPrefs final : public Prefs {
public:
    BrowserPrefs(std::filesystem::path file, StoredFolder& folder) : store_(std::move(file)), folder_(folder) {}

    bool has(std::string_view key) override { return store_.has(key); }
    int getInt(std::string_view key, int def = 0) override { return store_.getInt(key, def); }
    std::string getString(std::string_view key, std::string def = "") override { return store_.getString(key, std::move(def)); }
    void setInt(std::string_view key, int value) override;
    void setString(std::string_view key, std::string value) override;
    void remove(std::string_view key) override;
    std::vector<std::pair<std::string, PrefValue>> all() override { return store_.all(); }
    // One transaction of the file, which the copy to the browser's storage takes whole: it runs
    // between frames, never inside a batch.
    void batch(const std::function<void()>& writes) override { store_.batch(writes); }

private:
    SqlitePrefs store_;
    StoredFolder& folder_;
};

// The operating system as a browser offers it: links open in a new tab; sharing uses the
// system share sheet where the browser has one, else (or when the sheet refuses) copies the
// message to the clipboard and says so; no page can see which apps are installed. The
// persistent data folder is the stored folder.
class WebOs final : public Os {
public:
    WebOs(std::filesystem::path dataPath, StoredFolder& folder);
    void share(std::string_view text, std::string_view title) override;
    bool seesInstalledApps() const override { return false; }
    void persistentDataChanged() override { folder_.changed(); }
    bool watchReplay(const std::filesystem::path& file) override;
    // The page copied a shared message to the clipboard (a moment after share()).
    void copiedToClipboard();

protected:
    bool launch(std::string_view url) override;
    bool hasApp(std::string_view bundleId) override;
    bool startApp(std::string_view bundleId) override;

private:
    StoredFolder& folder_;
};

}  // namespace vx::web
