// Planted: the engine including a game header must not compile (include check).
#include "engine/core/scene.h"
#include "game/flow/game_manager.h"
