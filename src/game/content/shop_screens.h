// The ball shop's content: the skins (textures named by position, pictures named alike, the
// price list with the default skin first) and the templates of the shop screen and of one skin
// button, laid out by child position as the shop finds its parts.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/texture.h"

namespace vx::game {

class GameManager;

namespace content {

// Ball textures "0", "1", ...: the same objects every call, so the ball and the shop agree.
const std::vector<std::shared_ptr<const vx::Texture>>& skinTextures();
// Gems per skin by position; 999 is a skin unlocked by watching a video.
const std::vector<int>& skinPrices();

const vx::Template& shopScreen();
const vx::Template& ballSkinButton();

// Gives the game controller the shop's template and the ball textures.
void setShop(GameManager& game);

}  // namespace content

}  // namespace vx::game
