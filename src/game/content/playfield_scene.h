// The play field in the scene: the spawner with its spawn points, the ball with its shapes and
// lane clips, the track, the kill zone, the camera, the backdrop with the tumbling object, and
// the templates a run creates (obstacles, gems, effects, the game screen, the pause overlay).
#pragma once

#include "engine/core/scene.h"

namespace vx::game {

class GameManager;

namespace content {

// Builds the play field's scene objects and sets the controller's spawner, player, gameScreen
// and pausbuttonoverlayscreen. Call inside the scene's build.
void buildPlayfield(vx::World& world, GameManager& game);

const vx::Template& gameScreen();
const vx::Template& pauseOverlay();

// Where things stand on the field, in world units.
namespace field {
inline constexpr float laneWidth = 3;       // lanes at -3, 0, +3
inline constexpr float spawnDistance = 42;  // ahead of the ball, along +z
inline constexpr float killZoneZ = -6;      // behind the ball
}  // namespace field

}  // namespace content

}  // namespace vx::game
