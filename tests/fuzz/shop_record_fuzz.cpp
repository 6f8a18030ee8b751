// The shop's saved record: any text as "BallShopData". A record read whole must read back the
// same from the text the shop would write for it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/shop/shop_screen_manager.h"

using vx::game::ShopScreenManager;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ShopScreenManager::Record read =
        ShopScreenManager::readRecord(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.error.empty()) return 0;
    ShopScreenManager::Record again = ShopScreenManager::readRecord(ShopScreenManager::recordText(read.infos));
    if (!again.error.empty() || again.infos != read.infos) std::abort();
    return 0;
}
