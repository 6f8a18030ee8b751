// The renderer's GL programs, from shader sources that keep to what OpenGL ES 3.0 also has, so
// the same code serves desktop GL 3.3 and WebGL2; only the version line differs. Needs a current
// GL context from the first use to the end.
#pragma once

#include <array>

#include "engine/device/fonts.h"

namespace vx::device {

// Each program is compiled and linked on its first use, or all at once ahead of need: a start
// pays only for the programs its first frames draw with (a software GL driver compiles each for
// tens of milliseconds), or none where the driver compiles them meanwhile.
class Programs {
public:
    enum Kind {
        Lit,      // meshes, lit per vertex
        Foggy,    // the same with fog
        Flat,     // flat vertices: the interface, sprites, trails, particles
        Effects,  // the same with the interface's shine and the particles' soft disc
    };

    Programs() = default;
    ~Programs();
    Programs(const Programs&) = delete;
    Programs& operator=(const Programs&) = delete;

    // The kind's program that samples the bound texture or, untextured, one that takes the
    // colour alone (sampling costs a software renderer most of a pixel's price).
    // Throws std::runtime_error with the driver's log when a shader does not compile or link.
    GlId get(Kind kind, bool textured);
    // Has the driver compile the next program not asked for yet, without waiting for it (a
    // browser compiles it on threads of its own); get then only checks it. False once all are asked for.
    bool compileNext();
    // Whether the driver has compiled every program, asked without waiting: needs
    // KHR_parallel_shader_compile enabled.
    bool compiled() const;
    // Checks the next program compiled ahead (waiting for the driver if it must, as get would);
    // false once none is left to check.
    bool checkNext();

private:
    struct Slot {
        GlId program = 0;
        GlId shaders[2] = {0, 0};  // until the program is checked, for their logs
    };
    Slot& start(Kind kind, bool textured);

    std::array<std::array<Slot, 2>, 4> slots_{};
};

}  // namespace vx::device
