/*
 * Turns controller buttons and the left stick into the game's keys, and works a virtual controller
 * by control names. Live events go through Gamepads::handle and names through padKey; both use the
 * same button switch and stick table, so a name and a real press give the same key. A pad has to
 * be opened by its added event before its stick counts, since the stick's state is kept per open
 * pad. ScriptedPad sets the state of a virtual SDL joystick, whose changes come back as controller
 * events.
 */
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <SDL2/SDL.h>
#include <spdlog/spdlog.h>

#include "engine/desktop/desktop.h"

namespace vx::desktop {
namespace {

// The gap between the two limits keeps a wavering stick from repeating its key: at 12000 it
// neither presses nor releases.
constexpr int stickPress = 16000;   // about half way out
constexpr int stickRelease = 8000;  // back near the centre before the next press

std::optional<Key> keyOfButton(int button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::Right;
    case SDL_CONTROLLER_BUTTON_A: return Key::Enter;
    case SDL_CONTROLLER_BUTTON_B: return Key::Back;
    case SDL_CONTROLLER_BUTTON_START: return Key::Space;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return Key::Previous;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return Key::Next;
    default: return std::nullopt;
    }
}

struct StickDirection {
    std::string_view name;
    SDL_GameControllerAxis axis;
    int sign;
    Key key;
};
constexpr StickDirection stickDirections[] = {
    {"stick-left", SDL_CONTROLLER_AXIS_LEFTX, -1, Key::Left},
    {"stick-right", SDL_CONTROLLER_AXIS_LEFTX, 1, Key::Right},
    {"stick-up", SDL_CONTROLLER_AXIS_LEFTY, -1, Key::Up},  // SDL's y axis points down
    {"stick-down", SDL_CONTROLLER_AXIS_LEFTY, 1, Key::Down},
};

const StickDirection* stickDirection(std::string_view control) {
    for (const auto& d : stickDirections)
        if (d.name == control) return &d;
    return nullptr;
}

// SDL wants a terminated string, which a view does not promise, hence the copy. An unknown name
// gives SDL_CONTROLLER_BUTTON_INVALID, which keyOfButton turns into no key.
SDL_GameControllerButton buttonNamed(std::string_view control) {
    return SDL_GameControllerGetButtonFromString(std::string(control).c_str());
}

}  // namespace

std::optional<Key> padKey(std::string_view control) {
    if (const auto* d = stickDirection(control)) return d->key;
    return keyOfButton(buttonNamed(control));
}

Gamepads::Gamepads() {
    available_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!available_) spdlog::warn("no gamepads: {}", SDL_GetError());
}

Gamepads::~Gamepads() {
    // The pads are closed while the subsystem still runs; it is quit only if it started, since SDL
    // counts starts against quits.
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    if (available_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

std::optional<Key> Gamepads::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // Here `which` is a device index, but in the removed and axis events it is the instance id
        // that keys pads_, so the id is asked of the opened pad.
        if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which)) {
            SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
            if (pads_.contains(id)) {
                SDL_GameControllerClose(controller);  // already open: keep one reference per pad
            } else {
                pads_[id] = {controller};
                spdlog::info("gamepad connected: {}", SDL_GameControllerName(controller));
            }
        }
        return std::nullopt;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (auto pad = pads_.find(event.cdevice.which); pad != pads_.end()) {
            SDL_GameControllerClose(pad->second.controller);
            pads_.erase(pad);
            spdlog::info("gamepad disconnected");
        }
        return std::nullopt;
    case SDL_CONTROLLERBUTTONDOWN: return keyOfButton(event.cbutton.button);
    case SDL_CONTROLLERAXISMOTION: {
        auto pad = pads_.find(event.caxis.which);
        if (pad == pads_.end()) return std::nullopt;
        int* held = event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX   ? &pad->second.stickX
                    : event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY ? &pad->second.stickY
                                                                    : nullptr;
        if (!held) return std::nullopt;
        int value = event.caxis.value;
        // One push gives one key: from a held 0, 17000 on the x axis sets 1 and returns Right,
        // 12000 then changes nothing, and 7000 sets 0 so that the next push counts. A push to the
        // other side also needs a reading under 8000 first.
        if (std::abs(value) < stickRelease) *held = 0;
        if (std::abs(value) < stickPress || *held != 0) return std::nullopt;
        *held = value < 0 ? -1 : 1;
        for (const auto& d : stickDirections)
            if (d.axis == event.caxis.axis && d.sign == *held) return d.key;
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

ScriptedPad::ScriptedPad() {
    // SDL drops a pad's presses while no window of the game has the keyboard focus, and a
    // scripted run's window (offscreen, or on a virtual X server) never gets it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        throw std::runtime_error(std::string("no game controllers for the scripted pad: ") + SDL_GetError());
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // With all the low bits set, the joystick's numbers match the controller's, so press can pass
    // its button and axis values on unchanged.
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;  // every button and axis, in SDL's order
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "Velorix scripted pad";
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    joystick_ = index_ < 0 ? nullptr : SDL_JoystickOpen(index_);
    if (!joystick_) throw std::runtime_error(std::string("could not attach the scripted pad: ") + SDL_GetError());
}

ScriptedPad::~ScriptedPad() {
    SDL_JoystickClose(joystick_);
    SDL_JoystickDetachVirtual(index_);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void ScriptedPad::press(std::string_view control) {
    if (const auto* d = stickDirection(control)) {
        SDL_JoystickSetVirtualAxis(joystick_, d->axis, Sint16(d->sign * SDL_JOYSTICK_AXIS_MAX));
        heldAxes_.push_back(d->axis);
    } else if (SDL_GameControllerButton button = buttonNamed(control); button != SDL_CONTROLLER_BUTTON_INVALID) {
        SDL_JoystickSetVirtualButton(joystick_, button, SDL_PRESSED);
        heldButtons_.push_back(button);
    }
}

// SDL takes over a virtual joystick's state at its next update, so one has to run between press
// and this call or the press goes unseen. An axis at 0 is under stickRelease, which readies handle
// for another push.
void ScriptedPad::releaseHeld() {
    for (int axis : heldAxes_) SDL_JoystickSetVirtualAxis(joystick_, axis, 0);
    for (int button : heldButtons_) SDL_JoystickSetVirtualButton(joystick_, button, SDL_RELEASED);
    heldAxes_.clear();
    heldButtons_.clear();
}

}  // namespace vx::desktop
