// The open earn-gems screen as the programs' scripts read it: its state, loader, lists, the
// entries built (the games in sight and about them: position, title, row state, icon) in list
// order, and the share buttons in child order. The console's "earn" dump member and the web
// page's hook for its tests.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/core/scene.h"

namespace vx::app {

// Null while no earn screen is open.
nlohmann::ordered_json earnScreenReport(World& world);

}  // namespace vx::app
