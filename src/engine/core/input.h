// What the player did this frame, filled in by the backend before World::step and cleared
// after it. Keys are the few the game reads, the same on every backend (the desktop's arrow
// keys and Space, a sideways swipe, the console's `key left`); a button takes one as its
// shortcut (ui.h). The pointer is in screen pixels, origin at the bottom left like the layout.
#pragma once

#include <glm/vec2.hpp>
#include <vector>

namespace vx {

// Up, Down, Left and Right also move the interface's focus, Next and Previous step through it
// (Tab, Shift+Tab), Enter presses the focused button (ui.h); the gamepad's are mapped onto these.
// Space is the pause key (the desktop's Space and P, a gamepad's Start).
enum class Key { Back, A, Left, Right, Space, Up, Down, Next, Previous, Enter };

// The kind of control the player last used, for texts that name it ("Tap" after a touch, "Press
// Enter" after a key). A mouse counts as a touch: it taps the same buttons.
enum class Control { Touch, Keys, Pad };

struct PointerEvent {
    enum class Kind { Press, Release, Move, Wheel } kind;
    glm::vec2 position;
    float wheel = 0;  // Wheel: notches turned, positive away from the player (scrolls up)
    int finger = 0;   // tells simultaneous touches apart (0 for a mouse)
};

class Input {
public:
    bool keyDown(Key key) const;
    const std::vector<Key>& keysDown() const { return keysDown_; }
    void pressKey(Key key, Control from = Control::Keys) {
        keysDown_.push_back(key);
        lastControl_ = from;
    }
    void pointer(PointerEvent event) {
        pointerEvents_.push_back(event);
        lastControl_ = Control::Touch;
    }
    // A control used that the game does not see (a key an advert on show takes).
    void used(Control control) { lastControl_ = control; }
    // Kept across frames: a touch until the player presses a key or a pad's button.
    Control lastControl() const { return lastControl_; }
    const std::vector<PointerEvent>& pointerEvents() const { return pointerEvents_; }
    void clear() {
        keysDown_.clear();
        pointerEvents_.clear();
    }

private:
    std::vector<Key> keysDown_;
    std::vector<PointerEvent> pointerEvents_;
    Control lastControl_ = Control::Touch;
};

}  // namespace vx
