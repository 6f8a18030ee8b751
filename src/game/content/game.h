// The game put together: the named resources and the scene at launch. The desktop game and
// the console both start with loadGame on a world whose backend services are in place.
#pragma once

#include "game/content/settings.h"
#include "engine/core/scene.h"

namespace vx::game {

namespace content {

void loadGame(vx::World& world, const GameSettings& settings = {});
// The scene at launch (scene.cpp); loadGame calls it once the resources are registered.
void buildScene(vx::World& world, const GameSettings& settings);

// The settings the game was loaded with, kept with its world for the screens made later.
struct LoadedSettings final : vx::Service {
    explicit LoadedSettings(GameSettings given) : settings(std::move(given)) {}
    GameSettings settings;
};

}  // namespace content

}  // namespace vx::game
