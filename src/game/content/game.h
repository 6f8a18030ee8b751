// The game put together: the named resources and the scene at launch. The desktop game and
// the console both start with loadGame on a world whose backend services are in place.
#pragma once

#include "engine/core/scene.h"

namespace vx::game {

namespace content {

void loadGame(vx::World& world);
// The scene at launch (scene.cpp); loadGame calls it once the resources are registered.
void buildScene(vx::World& world);

}  // namespace content

}  // namespace vx::game
