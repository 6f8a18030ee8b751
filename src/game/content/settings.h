// The game's outside addresses in one place: its store pages, the studio's contact mail and its
// promotion service.
// Placeholders until the store listings exist; a release build puts the real ones here.
#pragma once

#include <string>
#include <string_view>

#include "engine/os/version.h"

namespace vx::game {

namespace settings {

// The game's page in the Android store: /store/apps/details with id = the application identifier.
inline constexpr std::string_view androidLink = "https://play.google.com/store/apps/details?id=com.velorix.game";
// The game's page in the iOS store: /app/id followed by the game's numeric store id.
inline constexpr std::string_view iosLink = "itms-apps://itunes.apple.com/app/id1234567890";
inline constexpr std::string_view contactAddress = "support@velorix.example";
// The studio's privacy policy, opened from the earn-gems screen.
inline constexpr std::string_view privacyPolicyLink = "https://velorix.example/privacy-policy";
// The studio's promotion service: a placeholder address that answers nothing, so the earn screen
// ends Empty. The programs' --promo-url replaces it in the GameSettings they load the game with
// (scripts/play points it at a local velorix-promo).
inline constexpr std::string_view promotionServicePath = "/iApp/AdService/getGameAd.php";
inline constexpr std::string_view defaultPromotionServiceUrl = "https://promo.velorix.example/iApp/AdService/getGameAd.php";

// The service's endpoint at an address: "http://127.0.0.1:8080" (with or without a final slash)
// gets the service's path; an address with a path of its own stands as it is.
inline std::string promotionServiceAt(std::string_view address) {
    auto scheme = address.find("://");
    auto path = address.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
    if (path == std::string_view::npos) return std::string(address) + std::string(promotionServicePath);
    if (path == address.size() - 1) return std::string(address.substr(0, path)) + std::string(promotionServicePath);
    return std::string(address);
}

}  // namespace settings

// What a program settles about one game before loading it (loadGame takes it): the store pages
// that the share message and the rating button lead to, the game's web page that the share
// message adds where it is given (the web build's), the web game that a shared run's link plays
// in, and the promotion service the earn screen asks.
struct GameSettings {
    std::string androidLink{settings::androidLink};
    std::string iosLink{settings::iosLink};
    std::string webLink;
    std::string webGame{webGameUrl};
    std::string promotionServiceUrl{settings::defaultPromotionServiceUrl};
};

}  // namespace vx::game
