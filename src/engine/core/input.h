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

struct PointerEvent {
    enum class Kind { Press, Release, Move, Wheel } kind;
    glm::vec2 position;
    float wheel = 0;  // Wheel: notches turned, positive away from the player (scrolls up)
};

class Input {
public:
    bool keyDown(Key key) const;
    const std::vector<Key>& keysDown() const { return keysDown_; }
    void pressKey(Key key) { keysDown_.push_back(key); }
    void pointer(PointerEvent event) { pointerEvents_.push_back(event); }
    const std::vector<PointerEvent>& pointerEvents() const { return pointerEvents_; }
    void clear() {
        keysDown_.clear();
        pointerEvents_.clear();
    }

private:
    std::vector<Key> keysDown_;
    std::vector<PointerEvent> pointerEvents_;
};

}  // namespace vx
