// The desktop backend: an SDL window with an OpenGL context in which the shared renderer draws
// the scene, the interface and the simulated adverts; sound through OpenAL; mouse, touch,
// keyboard and gamepads (plugged in and out while the game runs) as the game's input.
// Runs on real time, paced to the display (vsync where the driver has it, else sleeping to the
// display's refresh), capped at the game's target frame rate, and at a few frames a second while
// the window is hidden or the game is paused with nothing moving. Given a frame count it runs a
// fixed 1/60 s per frame instead, adverts included, as fast as it can, and adverts close
// themselves as a player would close them: test runs and screenshots repeat exactly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/input.h"
#include "engine/core/scene.h"
#include "engine/net/native/system_reachability.h"
#include "engine/os/os.h"
#include "engine/render/texture.h"
#include "engine/replay/replay.h"

union SDL_Event;
struct _SDL_GameController;
struct _SDL_Joystick;

namespace vx::desktop {

struct Options {
    std::optional<std::uint64_t> seed;  // none: a fresh one from the system each launch
    std::filesystem::path dataDir;      // empty: the system's per-user folder for the game
    std::optional<glm::ivec2> size;     // window size in points; none: the last one, or 540 x 960
    bool fullscreen = false;
    bool mute = false;
    std::shared_ptr<const Texture> icon;  // the window's picture in the desktop's task bar
    // Plays on the saved data and keeps nothing: no preference, window size or log file is
    // written, and the data folder's lock is not needed (a second copy of the game).
    bool noSave = false;
    SystemReachability::Mode reachability = SystemReachability::Mode::System;
    // Puts the game into the world once the backend's services are in place.
    std::function<void(World&)> loadGame;
    struct Scripted {
        std::string name;
        double at;  // seconds since launch
    };
    // For scripted screenshots: taps on buttons by object name, as a finger would; presses of keys
    // by SDL's key names and swipes "left" or "right" across the play field, as window events;
    // presses of a gamepad's controls (padKey's names) on a virtual pad plugged in at launch.
    std::vector<Scripted> clicks, keys, swipes, pads;
    std::optional<int> fps;             // frames a second, 0 unpaced; none: paced to the display
                                        // (with frames: the fixed steps at this real-time pace)
    long frames = 0;                    // 0: until the player quits; else fixed steps, then exit
    long referenceFrames = 0;           // with frames: this many reference frames of each kind between them, compared
    std::string until;                  // with frames: end a quarter second after this object shows
    std::filesystem::path screenshot;   // the last frame, written when set; with frames, the only one drawn
    std::filesystem::path record;       // the session's recording goes here too, --no-save or not
    // A recorded session to play again instead of the player's own (nothing is saved): on real
    // time with the player's pause (Space) and double speed (Right, Left for normal), or with
    // frames as fast as it can, up to its end.
    std::shared_ptr<const Recording> replay;
};

// Runs the game until the player quits or the frames are done; returns the process exit code:
// 1, with a message and nothing made, when no display answers (unless SDL_VIDEODRIVER names the
// driver, offscreen say).
// Throws std::runtime_error when the window or the GL context cannot be made.
int run(const Options& options);

// ---- gamepads ----

// The game's key for a gamepad control, by SDL's game-controller button names ("a", "dpleft",
// "start", ...) or "stick-left", "stick-right", "stick-up", "stick-down" for the left stick: the
// D-pad and the stick are the arrow keys, A is Enter, B is back, Start is Space (it pauses a
// run), the shoulder buttons step the focus back and on. None for the other controls.
std::optional<Key> padKey(std::string_view control);

// Game controllers as SDL's hot-plug events bring and take them, their buttons and left stick
// turned into the game's keys. A stick pushed past half way is one press of its arrow; the next
// needs it back near the centre first.
class Gamepads {
public:
    Gamepads();  // without SDL's game-controller support there are simply no pads
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // The key the event stands for, if any; opens and closes controllers as they come and go.
    std::optional<Key> handle(const SDL_Event& event);

private:
    struct Pad {
        _SDL_GameController* controller = nullptr;
        int stickX = 0, stickY = 0;  // -1, 0 or 1: the direction the stick was last pressed
    };
    bool available_ = false;
    std::map<std::int32_t, Pad> pads_;  // by SDL's joystick instance id
};

// A virtual game controller (SDL_JoystickAttachVirtualEx) for scripted input, which SDL reports
// as it would a real pad: plugged in when made, and a control pressed in one frame is let go
// when releaseHeld() is called in the next.
class ScriptedPad {
public:
    ScriptedPad();
    ~ScriptedPad();
    ScriptedPad(const ScriptedPad&) = delete;
    ScriptedPad& operator=(const ScriptedPad&) = delete;

    void press(std::string_view control);
    void releaseHeld();

private:
    int index_ = -1;
    _SDL_Joystick* joystick_ = nullptr;
    std::vector<int> heldButtons_, heldAxes_;
};

// The operating system on a desktop: links open through the desktop's opener (xdg-open, the link
// as its one argument), and one that nothing could open is told to the player as feedback on
// the next frame; sharing copies the message to the clipboard and says so. An app counts as installed when
// a desktop entry "<id>.desktop" lies in one of the applications folders, and starts through
// the desktop's launcher program (gtk-launch) with the id as its one argument, never a shell.
class DesktopOs final : public Os {
public:
    using Os::Os;
    void share(std::string_view text, std::string_view title) override;
    // The file goes to the downloads folder ($XDG_DOWNLOAD_DIR, else ~/Downloads, else the home
    // folder), the message to the clipboard.
    void shareWithFile(std::string_view text, std::string_view title, std::string_view fileName,
                       std::string_view bytes) override;
    // Once a frame, on the main thread: reaps the openers and launchers that have ended, and
    // tells the player of the links an opener gave up on.
    void reportOpenerAnswers();
    // Another window of the game plays the file (velorix --replay FILE); a replay's own Os
    // (replaysShown false) starts none.
    bool watchReplay(const std::filesystem::path& file) override;
    void showReplays(bool shown) { replaysShown_ = shown; }
    // Openers and launchers started and not reaped yet.
    int programsRunning() const { return static_cast<int>(started_.size()); }

protected:
    bool launch(std::string_view url) override;
    bool hasApp(std::string_view bundleId) override;
    bool startApp(std::string_view bundleId) override;

private:
    // A program handed something to do: the opener with its link, or the launcher (no link).
    struct Started {
        int pid;
        std::string link;
    };
    bool replaysShown_ = true;
    std::vector<Started> started_;
};

// Where desktop entries live, most personal first: $XDG_DATA_HOME (~/.local/share), each of
// $XDG_DATA_DIRS (/usr/local/share, /usr/share), and the Flatpak exports of the user and the
// system, each followed by "applications".
std::vector<std::filesystem::path> applicationFolders();

}  // namespace vx::desktop
