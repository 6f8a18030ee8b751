// The desktop backend: an SDL window with an OpenGL context in which the shared renderer draws
// the scene, the interface and the simulated adverts; sound through OpenAL; mouse, touch and
// keyboard as the game's input.
// Runs on real time, paced to the display (vsync where the driver has it, else sleeping to the
// display's refresh), capped at the game's target frame rate, and at a few frames a second while
// the window is hidden or the game is paused with nothing moving. Given a frame count it runs a
// fixed 1/60 s per frame instead, adverts included, as fast as it can, and adverts close
// themselves as a player would close them: test runs and screenshots repeat exactly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/scene.h"
#include "engine/net/native/system_reachability.h"
#include "engine/os/os.h"

namespace vx::desktop {

struct Options {
    std::uint64_t seed = 1;
    std::filesystem::path dataDir;      // empty: the system's per-user folder for the game
    std::optional<glm::ivec2> size;     // window size in points; none: the last one, or 540 x 960
    bool fullscreen = false;
    bool mute = false;
    SystemReachability::Mode reachability = SystemReachability::Mode::System;
    // Puts the game into the world once the backend's services are in place.
    std::function<void(World&)> loadGame;
    struct Scripted {
        std::string name;
        double at;  // seconds since launch
    };
    // For scripted screenshots: taps on buttons by object name, as a finger would; presses of keys
    // by SDL's key names and swipes "left" or "right" across the play field, as window events.
    std::vector<Scripted> clicks, keys, swipes;
    std::optional<int> fps;             // frames a second, 0 unpaced; none: paced to the display
    long frames = 0;                    // 0: until the player quits; else fixed steps, then exit
    std::string until;                  // with frames: end a quarter second after this object shows
    std::filesystem::path screenshot;   // the last frame, written when set; with frames, the only one drawn
};

// Runs the game until the player quits or the frames are done; returns the process exit code.
// Throws std::runtime_error when the window or the GL context cannot be made.
int run(const Options& options);

// The operating system on a desktop: links open in the system's handler; sharing copies the
// message to the clipboard and says so with the game's toast. An app counts as installed when
// a desktop entry "<id>.desktop" lies in one of the applications folders, and starts through
// the desktop's launcher program (gtk-launch) with the id as its one argument, never a shell.
class DesktopOs final : public Os {
public:
    using Os::Os;
    void share(std::string_view text, std::string_view title) override;

protected:
    bool launch(std::string_view url) override;
    bool hasApp(std::string_view bundleId) override;
    bool startApp(std::string_view bundleId) override;
};

// Where desktop entries live, most personal first: $XDG_DATA_HOME (~/.local/share), each of
// $XDG_DATA_DIRS (/usr/local/share, /usr/share), and the Flatpak exports of the user and the
// system, each followed by "applications".
std::vector<std::filesystem::path> applicationFolders();

}  // namespace vx::desktop
