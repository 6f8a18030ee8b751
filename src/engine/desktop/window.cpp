#include "engine/desktop/window.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

namespace vx::desktop {
namespace {

// Mesa's software renderer starts a thread per core and wakes every one for each frame, and each
// costs the frame time of its own whatever its share of the pixels: on 15 cores a run at
// 540 x 960 took 83 % of a core with 15 threads and 56 % with 3. So unless the player chose, the
// game asks for as many as its largest display needs, one per 540 x 960 of it (on 4, a run at
// 1920 x 1080 full screen still drew 188 frames a second). Other GL drivers do not read it; on
// two cores or fewer the driver's own choice is as good.
void chooseSoftwareRendererThreads() {
    int cores = SDL_GetCPUCount();
    if (std::getenv("LP_NUM_THREADS") || cores <= 2) return;
    long long largest = 0;
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(display, &mode) == 0) largest = std::max(largest, (long long)mode.w * mode.h);
    }
    if (largest <= 0) return;
    constexpr long long pixelsPerThread = 540 * 960;
    long long threads = std::clamp((largest + pixelsPerThread - 1) / pixelsPerThread, 2LL, (long long)cores);
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
    spdlog::debug("LP_NUM_THREADS={}, should the GL driver be Mesa's software renderer", threads);
}


}  // namespace

Window::Window(glm::ivec2 size, bool fullscreen, bool waitForDisplay) {
    // Before the window: its GL driver starts with it.
    chooseSoftwareRendererThreads();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    for (bool es : {false, true}) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        // For the scene and its parts drawn again, where the renderer draws on the back buffer
        // itself (see AreaCopy).
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window_ = SDL_CreateWindow("Velorix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
        if (window_) context_ = SDL_GL_CreateContext(window_);
        if (context_) break;
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!context_) throw std::runtime_error(std::string("no OpenGL 3.3 or ES 3.0 context: ") + SDL_GetError());
    // Adaptive where the driver offers it: a late frame shows at once instead of a refresh later.
    if (!waitForDisplay || SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(waitForDisplay ? 1 : 0);
    spdlog::info("{} on {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                 reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    areaCopy_ = AreaCopy::forWindow(window_);
    if (areaCopy_) spdlog::debug("software rendering on X11: only the changed areas go to the window");
}

Window::~Window() {
    if (previousFrame_) glDeleteSync(previousFrame_);
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
}

void Window::setIcon(const Texture& picture) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(picture.rgba.data()),
                                                              picture.width, picture.height, 32, picture.width * 4,
                                                              SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
}

int Window::displayHz() const {
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(window_);
    return display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
}

bool Window::show(const std::optional<std::vector<glm::ivec4>>& changed) {
    constexpr GLuint64 patience = 1'000'000'000;  // ns: a stuck driver delays a frame, never the game
    bool kept = true;
    if (areaCopy_) {
        kept = areaCopy_->show(changed, pixels());
    } else {
        SDL_GL_SwapWindow(window_);
    }
    if (previousFrame_) {
        glClientWaitSync(previousFrame_, GL_SYNC_FLUSH_COMMANDS_BIT, patience);
        glDeleteSync(previousFrame_);
    }
    previousFrame_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    return kept;
}

}  // namespace vx::desktop
