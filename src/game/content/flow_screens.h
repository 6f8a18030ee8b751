// The flow's screen templates: splash, home, settings, continue offer, game over, exit dialog
// and toast. Each root covers the screen parent; the parts the components find by child
// position sit where they look (the settings card at 0, the game-over gem label at 2, the
// exit dialog's title at child 0's child 0). Buttons carry the names scripts and tests use.
#pragma once

#include "engine/core/scene.h"

namespace vx::game {

namespace content {

const vx::Template& splashScreen();
const vx::Template& homeScreen();
const vx::Template& settingScreen();
const vx::Template& continueScreen();
const vx::Template& gameOverScreen();
const vx::Template& exitScreen();
const vx::Template& toast();

}  // namespace content

}  // namespace vx::game
