// The earn-gems screen's content: the screen template "moregamescreen" (a scrolling list holder
// with the promoted games' content parent and the share block, the loader, the close and
// privacy-policy buttons), the template of one promoted-game entry, and the reward amounts,
// printed on the labels the rewards are paid from.
#pragma once

#include "engine/core/scene.h"

namespace vx::game {

class GameManager;

namespace content {

// Gems for claiming an installed promoted game, and for each daily share.
inline constexpr int kInstallReward = 50;
inline constexpr int kShareReward = 10;

const vx::Template& moreGameScreen();
const vx::Template& gameDetailItem();

// Gives the game controller its moregamescreen template.
void setEarnScreen(GameManager& game);

}  // namespace content

}  // namespace vx::game
