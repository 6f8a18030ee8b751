// The play field's part of the console: its commands and dump members (registered by
// registerPlayfieldConsole) and the autoplay session that `velorix-sim --autoplay` runs.
#pragma once

#include <string>

#include "app/console/console.h"

namespace vx::app {

struct AutoplaySummary {
    int runs = 0;        // runs begun, the one still going included
    int bestScore = 0;
    int gems = 0;        // collected over the session
    long frames = 0;
    double wallSeconds = 0;

    std::string line() const;
};

// Turns the autoplay on and plays `seconds` of unscaled game time from where the session
// stands (the home screen at launch), restarting after every game over.
AutoplaySummary runAutoplay(ConsoleRun& session, double seconds);

}  // namespace vx::app
