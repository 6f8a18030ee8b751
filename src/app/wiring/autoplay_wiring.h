// What a program gives the game's autoplay that the game itself cannot reach: the cross of an
// interstitial on show, which belongs to the simulated ad network of the backend.
#pragma once

#include "engine/core/scene.h"
#include "game/playfield/autoplay.h"

namespace vx::app {

// Puts a player that plays by itself into the world, wired to the world's simulated adverts.
vx::game::Autoplay& addAutoplay(vx::World& world);

}  // namespace vx::app
