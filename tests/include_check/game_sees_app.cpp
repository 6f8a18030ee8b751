// Planted: the game including a program's header must not compile (include check).
#include "game/flow/game_manager.h"
#include "app/console/console.h"
