// velorix-icons: draws the application icon with the game's art code into a hicolor icon theme
// folder, one PNG per size, at build time: velorix-icons DIR SIZE... writes
// DIR/<SIZE>x<SIZE>/apps/com.velorix.game.png.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/net/png.h"
#include "game/content/art.h"

namespace {

bool writePng(const vx::Texture& picture, const std::filesystem::path& file) {
    std::string png = vx::encodePng(picture);
    std::ofstream out(file, std::ios::binary);
    return !png.empty() && out.write(png.data(), std::streamsize(png.size())) && out.flush();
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
            std::fprintf(stderr, "velorix-icons: could not write %s\n", (folder / "com.velorix.game.png").c_str());
            return 1;
        }
    }
    return 0;
}
