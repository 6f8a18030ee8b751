#include <SDL2/SDL.h>
#include <spdlog/spdlog.h>

#include "engine/desktop/desktop.h"

namespace vx::desktop {

bool DesktopOs::launch(std::string_view url) {
    // SDL hands the link to the desktop's opener as one argument, never through a shell.
    if (SDL_OpenURL(std::string(url).c_str()) != 0) {
        spdlog::error("could not open {}: {}", url, SDL_GetError());
        return false;
    }
    return true;
}

void DesktopOs::share(std::string_view text, std::string_view title) {
    if (SDL_SetClipboardText(std::string(text).c_str()) != 0) {
        spdlog::error("could not copy the share message: {}", SDL_GetError());
        return;
    }
    spdlog::info("share '{}': message copied to the clipboard", title);
    feedback("Copied to the clipboard");
}

bool DesktopOs::isAppInstalled(std::string_view) { return false; }

}  // namespace vx::desktop
