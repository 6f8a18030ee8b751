// The backend's services as the game's components reach them, and the saved settings read in
// more than one place. Every backend provides the services before the scene is built, so a
// missing one is a wiring fault and is reported as one.
#pragma once

#include "engine/core/scene.h"
#include "engine/os/os.h"
#include "engine/prefs/prefs.h"

namespace vx::game {

namespace flow {

vx::Prefs& prefsOf(vx::World& world);
vx::Os& osOf(vx::World& world);

// The saved sound setting: integer key "Audio", where 0 (also a fresh install) means sound on.
bool soundSettingIsOn(vx::World& world);

}  // namespace flow

}  // namespace vx::game
