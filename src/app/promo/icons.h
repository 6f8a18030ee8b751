// velorix-promo's icons: the pictures it serves under "url", one PNG per game by its "ic" name.
// Drawn at start with the game's own art code from each game's "art" (a backdrop, a ball skin
// and a glyph), or read from a folder of files given by the operator.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "app/promo/catalogue.h"

namespace vx::app::promo {

using Icons = std::map<std::string, std::string, std::less<>>;  // file name -> PNG bytes

// 128 x 128 pictures for every game of the catalogue.
Icons drawIcons(const Catalogue& catalogue);
// Every game's "ic" file from folder; throws CatalogueError naming a file that is missing, not
// a regular file, over 512 KiB or not a PNG.
Icons readIcons(const Catalogue& catalogue, const std::filesystem::path& folder);

}  // namespace vx::app::promo
