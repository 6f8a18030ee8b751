// Planted: the game including a backend header must not compile (include check).
#include "game/flow/game_manager.h"
#include "engine/headless/headless.h"
