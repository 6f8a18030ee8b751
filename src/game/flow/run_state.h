// The run's state as the screens show it, worked out in one place: every component that acts
// by it (the back key, the trip to the background, the exit dialog, the music) asks runState().
// Read-only: the flow's own operations change it by creating and destroying the screens.
#pragma once

namespace vx::game {

struct RunState {
    bool gameScreen = false;       // a run is on screen: playing, paused, offered a continue or over
    bool pausedByPlayer = false;   // the game screen's pause button shows "play"
    bool continueOffered = false;  // the continue screen is up
    bool gameOver = false;         // the game-over screen is up
    bool exitDialogOpen = false;

    // A run that the exit dialog would leave for the home screen.
    bool inRun() const { return gameScreen || continueOffered; }
    bool onMenu() const { return !inRun(); }
    // Going on with nothing over it: what a trip to the background pauses.
    bool playing() const;
    // The music is paused for the run and its track must not count as finished.
    bool holdsMusic() const { return pausedByPlayer || continueOffered || exitDialogOpen; }
};

// From the game controller's screens; all false (on a menu) without a controller.
RunState runState();

}  // namespace vx::game
