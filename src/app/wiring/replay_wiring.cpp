#include "app/wiring/replay_wiring.h"

#include <chrono>
#include <memory>

#include <spdlog/fmt/fmt.h>

#include "app/wiring/autoplay_wiring.h"
#include "engine/headless/headless.h"
#include "game/content/game.h"

namespace vx::app {
namespace {

std::string outcomeText(const ReplayOutcome& o) {
    return fmt::format("score {}, gems {}, deaths {}", o.score, o.gems, o.deaths);
}

}  // namespace

void loadReplayedGame(World& world, const Recording& recording, const game::GameSettings& settings) {
    game::content::loadGame(world, settings);
    if (recording.autoplay) addAutoplay(world);
}

ReplayVerdict verifyReplay(const Recording& recording) {
    auto started = std::chrono::steady_clock::now();
    HeadlessOptions options;
    options.replaying = std::make_shared<Recording>(recording);
    Headless backend(options);
    World& world = backend.world();
    loadReplayedGame(world, recording);
    ReplayPlayer player(world, recording);
    double played = 0;
    while (!player.finished() && !player.driftedAt()) {
        double step = player.beforeFrame();
        world.step(step);
        played += step;
    }
    if (auto drifted = player.driftedAt())
        return {false, fmt::format("drifted from the recording by frame {} of {} (it still matched at frame {})",
                                   *drifted, recording.frames, player.lastHeld())};
    if (!player.outcomeMatches())
        return {false, fmt::format("drifted from the recording after frame {} of {}: it ends with {} where the "
                                   "recording has {}",
                                   player.lastHeld(), recording.frames, outcomeText(player.outcome()),
                                   outcomeText(recording.outcome))};
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return {true, fmt::format("{} frames ({:.1f} s of play) as recorded: {}, replayed in {:.2f} s", recording.frames,
                              played, outcomeText(recording.outcome), wall)};
}

}  // namespace vx::app
