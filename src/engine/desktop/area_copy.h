// Showing only the changed areas of the back buffer, where the GL driver allows it: a software
// renderer on X11 with GLX_MESA_copy_sub_buffer. That copy leaves the back buffer as it is, so
// the picture stays there for the next frame to draw again in parts; and copying a few areas
// costs a software renderer far less than the whole picture. Elsewhere the backend swaps.
#pragma once

#include <optional>

#include <SDL2/SDL.h>
#include <glm/vec4.hpp>

namespace vx::desktop {

class AreaCopy {
public:
    // For the window with the current GL context; none unless its driver qualifies.
    static std::optional<AreaCopy> forWindow(SDL_Window* window);
    // Pixels x0, y0, x1, y1 (far edges excluded), origin bottom left.
    void copy(glm::ivec4 area) const;

private:
    AreaCopy(void* display, unsigned long drawable) : display_(display), drawable_(drawable) {}
    void* display_;
    unsigned long drawable_;
};

}  // namespace vx::desktop
