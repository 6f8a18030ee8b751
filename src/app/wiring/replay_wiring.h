// What a program puts into a world that plays a recorded session again: the game as it launched,
// with the autoplay when the session was played by it, and the check that a replay headless
// ends as recorded (velorix-sim --replay).
#pragma once

#include <string>

#include "engine/replay/replay.h"
#include "game/content/settings.h"

namespace vx::app {

// Into a world set up for the recording (setUpReplayWorld's state, a replayed ad network).
void loadReplayedGame(World& world, const Recording& recording, const game::GameSettings& settings = {});

struct ReplayVerdict {
    bool asRecorded = false;
    std::string report;  // one line: the outcome, or the frame where the replay drifted
};

// Plays the recording on the headless backend as fast as it can, checking it as it goes.
ReplayVerdict verifyReplay(const Recording& recording);

}  // namespace vx::app
