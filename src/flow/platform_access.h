// The backend's services as the game's components reach them. Every backend provides them
// before the scene is built, so a missing one is a wiring fault and is reported as one.
#pragma once

#include "platform/core/scene.h"
#include "platform/os/os.h"
#include "platform/prefs/prefs.h"

namespace flow {

vx::Prefs& prefsOf(vx::World& world);
vx::Os& osOf(vx::World& world);

}  // namespace flow
