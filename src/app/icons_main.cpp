// velorix-icons: draws the application icon with the game's art code into a hicolor icon theme
// folder at build time, one PNG per size and the scalable SVG: velorix-icons DIR SIZE... writes
// DIR/<SIZE>x<SIZE>/apps/com.velorix.game.png and DIR/scalable/apps/com.velorix.game.svg.
// velorix-icons --maskable DIR SIZE... writes the PNGs of the web app's maskable icon instead.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/net/png.h"
#include "game/content/art.h"

namespace {

bool writeFile(const std::string& bytes, const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    if (!bytes.empty() && out.write(bytes.data(), std::streamsize(bytes.size())) && out.flush()) return true;
    std::fprintf(stderr, "velorix-icons: could not write %s\n", file.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const bool maskable = argc > 1 && std::string(argv[1]) == "--maskable";
    if (argc < 3 + maskable) {
        std::fprintf(stderr, "usage: velorix-icons [--maskable] DIR SIZE...\n");
        return 2;
    }
    const std::filesystem::path theme = argv[1 + maskable];
    for (int i = 2 + maskable; i < argc; ++i) {
        char* end = nullptr;
        long size = std::strtol(argv[i], &end, 10);
        if (*end || size < 16 || size > 1024) {
            std::fprintf(stderr, "velorix-icons: not an icon size: %s\n", argv[i]);
            return 2;
        }
        std::string name = std::to_string(size) + "x" + std::to_string(size);
        auto icon = vx::game::art::appIcon(int(size), maskable);
        if (!writeFile(vx::encodePng(*icon), theme / name / "apps" / "com.velorix.game.png")) return 1;
    }
    return maskable || writeFile(vx::game::art::appIconSvg(), theme / "scalable" / "apps" / "com.velorix.game.svg") ? 0 : 1;
}
