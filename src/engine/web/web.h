// The web backend: the game in a browser tab, compiled to WebAssembly. The shared device
// renderer draws into the page's canvas with WebGL2 at the screen's full pixel density; touch
// (several fingers), mouse and keys are the game's input; the browser's animation frames drive
// the frame loop on real time. The page being hidden or shown is the application pausing and
// resuming, the phone's back gesture is the back key, the screen stays awake while a run plays,
// and the phone's safe area (notches, rounded corners) reaches the game's layout. Preferences
// are an SQLite file kept in the browser's IndexedDB storage (BrowserPrefs). Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/scene.h"
#include "engine/os/os.h"
#include "engine/prefs/prefs.h"

namespace vx::web {

struct Options {
    std::uint64_t seed = 1;
    std::string canvas = "#canvas";      // CSS selector of the canvas to draw into
    std::filesystem::path fontsDir = "/fonts";  // DejaVuSans.ttf and DejaVuSans-Bold.ttf
    // Puts the game into the world once the backend's services are in place.
    std::function<void(World&)> loadGame;
    // Whether a run is being played now (the screen then stays awake).
    std::function<bool(World&)> runPlaying;
};

// Loads the stored preferences from the browser's storage, then starts the frames and returns:
// the browser calls the game from then on. A failure to start (no WebGL2) is shown on the page.
void start(Options options);

// The SQLite preference store in a tab's memory, copied to the browser's storage (IndexedDB)
// a quarter second after a write and at once when the page is hidden, so that what was written
// survives a reload or a killed tab within a second.
class BrowserPrefs final : public Prefs {
public:
    explicit BrowserPrefs(std::filesystem::path file) : store_(std::move(file)) {}

    bool has(std::string_view key) override { return store_.has(key); }
    int getInt(std::string_view key, int def = 0) override { return store_.getInt(key, def); }
    std::string getString(std::string_view key, std::string def = "") override { return store_.getString(key, std::move(def)); }
    void setInt(std::string_view key, int value) override;
    void setString(std::string_view key, std::string value) override;
    void remove(std::string_view key) override;
    std::vector<std::pair<std::string, PrefValue>> all() override { return store_.all(); }

    // Called each frame with the time in seconds: persists once the quarter second is up.
    void persistWhenDue(double now);
    void persistNow();

private:
    void written();

    SqlitePrefs store_;
    bool unsaved_ = false;
    double writtenAt_ = -1;  // the first write not yet persisted; negative: stamp on next check
};

// The operating system as a browser offers it: links open in a new tab; sharing uses the
// system share sheet where the browser has one, else copies the message to the clipboard and
// says so; no page can see which apps are installed.
class WebOs final : public Os {
public:
    using Os::Os;
    void share(std::string_view text, std::string_view title) override;

protected:
    bool launch(std::string_view url) override;
    bool hasApp(std::string_view bundleId) override;
    bool startApp(std::string_view bundleId) override;
};

}  // namespace vx::web
