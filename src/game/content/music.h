// The game's music and sounds, composed here and rendered by our synthesiser: three tracks for
// the run and the point and death sounds. Each is composed on first use and shared afterwards,
// so starting the game again (tests, the console) costs nothing; its samples are rendered on
// first need, so a game without sound never renders them and one with sound not before it starts.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/clip.h"

namespace vx::game {

namespace music {

const std::vector<std::shared_ptr<const vx::AudioClip>>& tracks();
std::shared_ptr<const vx::AudioClip> pointSound();
std::shared_ptr<const vx::AudioClip> deathSound();

}  // namespace music

}  // namespace vx::game
