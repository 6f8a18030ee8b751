// The desktop game's window with its GL context (desktop OpenGL 3.3 core, else OpenGL ES 3.0),
// and how a frame reaches it: a swap, or with software GL on X11 the changed areas alone
// (AreaCopy). Mesa's software renderer gets threads by the display's size.
#pragma once

#include <optional>
#include <vector>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include "engine/desktop/area_copy.h"
#include "engine/render/texture.h"

namespace vx::desktop {

class Window {
public:
    Window(glm::ivec2 size, bool fullscreen, bool waitForDisplay);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* get() const { return window_; }
    glm::ivec2 pixels() const {
        glm::ivec2 p;
        SDL_GL_GetDrawableSize(window_, &p.x, &p.y);
        return p;
    }
    glm::ivec2 points() const {
        glm::ivec2 p;
        SDL_GetWindowSize(window_, &p.x, &p.y);
        return p;
    }
    bool fullscreen() const { return SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP; }
    // Its picture in the desktop's task bar.
    void setIcon(const Texture& picture);
    void toggleFullscreen() { SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP); }
    bool unseen() const { return SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED); }
    // The refresh rate of the display the window is on; 0 when the system does not say.
    int displayHz() const;

    // Whether the back buffer keeps the picture between frames (see show).
    bool keepsBackBuffer() const { return areaCopy_.has_value(); }
    // What the window shows was lost (it was covered, say).
    void exposed() {
        if (areaCopy_) areaCopy_->showAllNext();
    }

    // Shows the frame: swaps, or where the back buffer keeps the picture, copies to the window
    // the areas that changed (none: all of it). Then waits until the frame before it has been
    // drawn: at most one frame is queued even where the swap does not wait, whose queue would
    // otherwise grow without end. False when the back buffer may have lost the picture.
    bool show(const std::optional<std::vector<glm::ivec4>>& changed);

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GLsync previousFrame_ = nullptr;
    std::optional<AreaCopy> areaCopy_;
};

}  // namespace vx::desktop
