// The renderer's GL programs, from shader sources that keep to what OpenGL ES 3.0 also has, so
// the same code serves desktop GL 3.3 and WebGL2; only the version line differs. Needs a current
// GL context.
#pragma once

#include "engine/device/fonts.h"

namespace vx::device {

struct Programs {
    GlId lit = 0, foggy = 0;     // meshes, lit per vertex, without fog and with it
    GlId flat = 0, effects = 0;  // flat vertices, without the interface's shine and the particles' disc and with them
};

// Throws std::runtime_error with the driver's log when a shader does not compile or link.
Programs makePrograms();
void deletePrograms(const Programs& programs);

}  // namespace vx::device
