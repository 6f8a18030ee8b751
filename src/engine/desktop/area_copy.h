// Showing only the changed areas of the back buffer, where the GL driver allows it: a software
// renderer on X11 with GLX_MESA_copy_sub_buffer. That copy leaves the back buffer as it is, so
// the picture stays there for the next frame to draw again in parts; and copying the box round
// the changed areas costs a software renderer far less than the whole picture. Elsewhere the
// backend swaps.
#pragma once

#include <optional>
#include <vector>

#include <SDL2/SDL.h>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace vx::desktop {

class AreaCopy {
public:
    // For the window with the current GL context; none unless its driver qualifies.
    static std::optional<AreaCopy> forWindow(SDL_Window* window);

    // Shows the frame on the back buffer, of this many pixels: the changed areas (x0, y0, x1, y1,
    // far edges excluded, origin bottom left), none meaning all of it. The first frame at a new
    // size is swapped instead: until a swap, the copy still goes by the old size. False when the
    // back buffer may since have lost the picture, which the next frame must then draw whole.
    bool show(const std::optional<std::vector<glm::ivec4>>& changed, glm::ivec2 pixels);
    // The window lost what it showed (it was covered, say): the next frame goes to it whole.
    void showAllNext() { whole_ = true; }

private:
    AreaCopy(SDL_Window* window, void* display, unsigned long drawable)
        : window_(window), display_(display), drawable_(drawable) {}
    void copy(glm::ivec4 area) const;

    SDL_Window* window_;
    void* display_;
    unsigned long drawable_;
    glm::ivec2 shown_{0};
    bool whole_ = true;
};

}  // namespace vx::desktop
