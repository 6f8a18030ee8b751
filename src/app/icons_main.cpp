// velorix-icons: draws the application icon with the game's art code into a hicolor icon theme
// folder, one PNG per size, at build time: velorix-icons DIR SIZE... writes
// DIR/<SIZE>x<SIZE>/apps/com.velorix.game.png.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "game/content/art.h"

namespace {

bool writePng(const vx::Texture& picture, const std::filesystem::path& file) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(picture.rgba.data()), picture.width,
                                           picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_RGBA32);
    bool written = surface && IMG_SavePNG(surface, file.string().c_str()) == 0;
    SDL_FreeSurface(surface);
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: velorix-icons DIR SIZE...\n");
        return 2;
    }
    const std::filesystem::path theme = argv[1];
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        long size = std::strtol(argv[i], &end, 10);
        if (*end || size < 16 || size > 1024) {
            std::fprintf(stderr, "velorix-icons: not an icon size: %s\n", argv[i]);
            return 2;
        }
        std::string name = std::to_string(size) + "x" + std::to_string(size);
        std::filesystem::path folder = theme / name / "apps";
        std::filesystem::create_directories(folder);
        auto icon = vx::game::art::appIcon(int(size));
        if (!writePng(*icon, folder / "com.velorix.game.png")) {
            std::fprintf(stderr, "velorix-icons: could not write %s: %s\n", (folder / "com.velorix.game.png").c_str(),
                         IMG_GetError());
            return 1;
        }
    }
    return 0;
}
