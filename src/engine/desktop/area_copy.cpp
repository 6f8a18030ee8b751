#include "engine/desktop/area_copy.h"

#include <cstring>
#include <string_view>

#include <SDL2/SDL_syswm.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include "engine/device/frame_record.h"

namespace vx::desktop {

// A software renderer draws in memory, never waits for the display, and copies the picture to
// the window itself: copying parts of it changes nothing else. A GPU's driver may expose the
// same extension, but its swap keeps frames in step with the display, which a copy would not.
std::optional<AreaCopy> AreaCopy::forWindow(SDL_Window* window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0 || !glXGetCurrentContext()) return std::nullopt;
    std::string_view renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer.find("llvmpipe") == renderer.npos && renderer.find("softpipe") == renderer.npos) return std::nullopt;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    Display* display = info.info.x11.display;
    if (!epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_copy_sub_buffer")) return std::nullopt;
    return AreaCopy(window, display, glXGetCurrentDrawable());
}

bool AreaCopy::show(const std::optional<std::vector<glm::ivec4>>& changed, glm::ivec2 pixels) {
    if (pixels != shown_) {
        SDL_GL_SwapWindow(window_);
        shown_ = pixels;
        return false;
    }
    if (!changed || whole_) {
        copy({0, 0, pixels.x, pixels.y});
    } else if (!changed->empty()) {
        // One copy of the box round them all: each copy is a round trip to the X server, and
        // the pixels between the areas are on the back buffer as they are on the window.
        glm::ivec4 box = changed->front();
        for (const glm::ivec4& area : *changed) box = device::joined(box, area);
        copy(box);
    }
    whole_ = false;
    return true;
}

void AreaCopy::copy(glm::ivec4 area) const {
    if (area.z <= area.x || area.w <= area.y) return;
    glXCopySubBufferMESA(static_cast<Display*>(display_), drawable_, area.x, area.y, area.z - area.x, area.w - area.y);
}

}  // namespace vx::desktop
