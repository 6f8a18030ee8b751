// The game's fixed words in one place: the advert types the ad manager routes by, the preference
// keys the saved state lives under and the toast texts. Saved games, the ad network's reports and
// the players know them as they stand, misspellings included: never correct one.
#pragma once

#include <string_view>

namespace vx::game {

// What a screen asks the ad manager for; the reward or the close is routed back by this type.
namespace advert {
inline constexpr std::string_view splashscreen = "splashscreen";
inline constexpr std::string_view retry = "Retry";
inline constexpr std::string_view shopscreen = "Shopscreen";
inline constexpr std::string_view moregames = "moregames";
inline constexpr std::string_view continuescreen = "continuescreen";
inline constexpr std::string_view earngemes = "earngemes";
inline constexpr std::string_view ballskinbuy = "Ballskinbuy";
}  // namespace advert

namespace prefkey {
// Only its presence counts: the first launch's set-up was done.
inline constexpr std::string_view firstTimeOpen = "FristTimeOpen";
// 0 (also a missing key) means sound on.
inline constexpr std::string_view audio = "Audio";
inline constexpr std::string_view gemes = "Gemescount";
inline constexpr std::string_view highScore = "HighScore";
inline constexpr std::string_view selectedBall = "SelectedBall";
inline constexpr std::string_view ballShopData = "BallShopData";
// A shop record that could not be read, kept for the player's support mail.
inline constexpr std::string_view ballShopDataBackup = "BallShopDataBackup";
inline constexpr std::string_view firstPointScored = "FirstPointScored";
inline constexpr std::string_view earnOpenDate = "OpenDate";
inline constexpr std::string_view earnJsonData = "JsonDataString";
// A share button's keys are its name with these after it: a share waiting for its claim, and
// the day of the last claim.
inline constexpr std::string_view shareSuffix = "Share";
inline constexpr std::string_view rewardCollectDateSuffix = "RewardCollectDate";
// The value stored under a promoted game's package name once its install reward is paid.
inline constexpr std::string_view claimedValue = "clamed";
}  // namespace prefkey

namespace toast {
inline constexpr std::string_view notEnoughGamesForContinue = "Not Enough Games!";
inline constexpr std::string_view notEnoughGemesForSkin = "Not Enough Gemes";
inline constexpr std::string_view fetchingVideo = "Fatching your video!\nTry after few seconds...";
// The shop's earn-gems button has always shown the message with a blank at its end, unlike
// the continue offer and the skin's buy button: the two are different texts, keep the blank.
inline constexpr std::string_view fetchingVideoEarnGemes = "Fatching your video!\nTry after few seconds... ";
inline constexpr std::string_view earnGemesPaid = "REWARD!\n+10 Gems Added";
inline constexpr std::string_view progressNotKept = "This time your progress\nwill not be kept";
inline constexpr std::string_view progressUnreadable = "Saved progress could not\nbe read: a copy was kept";
}  // namespace toast

}  // namespace vx::game
