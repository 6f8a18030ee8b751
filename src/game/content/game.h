// The game put together: the named resources and the scene at launch. The desktop game and
// the console both start with loadGame on a world whose backend services are in place.
#pragma once

#include <functional>
#include <vector>

#include "game/content/settings.h"
#include "engine/core/scene.h"

namespace vx::game {

namespace content {

void loadGame(vx::World& world, const GameSettings& settings = {});
// The same as slices to run in order, each short, so that a browser page paints and takes input
// between them: the pictures the scene at launch shows, one apiece (made once and kept), then
// the scene in parts, which wake together once the last is in.
std::vector<std::function<void()>> loadingSlices(vx::World& world, const GameSettings& settings = {});
// The scene at launch in parts (scene.cpp), once the resources are registered.
std::vector<std::function<void()>> sceneSlices(vx::World& world, const GameSettings& settings);

// The settings the game was loaded with, kept with its world for the screens made later.
struct LoadedSettings final : vx::Service {
    explicit LoadedSettings(GameSettings given) : settings(std::move(given)) {}
    GameSettings settings;
};

}  // namespace content

}  // namespace vx::game
