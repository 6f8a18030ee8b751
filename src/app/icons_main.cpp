// velorix-icons: draws the application icon with the game's art code into a hicolor icon theme
// folder at build time, one PNG per size and the scalable SVG: velorix-icons DIR SIZE... writes
// DIR/<SIZE>x<SIZE>/apps/com.velorix.game.png and DIR/scalable/apps/com.velorix.game.svg.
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
        auto icon = vx::game::art::appIcon(int(size));
        if (!writeFile(vx::encodePng(*icon), theme / name / "apps" / "com.velorix.game.png")) return 1;
    }
    return writeFile(vx::game::art::appIconSvg(), theme / "scalable" / "apps" / "com.velorix.game.svg") ? 0 : 1;
}
