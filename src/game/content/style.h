// The game's look in one place: the palette every screen draws with and the type scale, in
// units of the 1080x1920 reference canvas. Screens take colours and sizes from here rather
// than inventing their own, so the game reads as one design.
#pragma once

#include <array>

#include <glm/vec4.hpp>

#include "engine/ads/advert_look.h"

namespace vx::game {

namespace style {

constexpr glm::vec4 rgb(unsigned hex, float alpha = 1.0f) {
    return {((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f, alpha};
}

// Palette: a deep night-blue base, bright warm buttons, cyan gems.
inline constexpr glm::vec4 background = rgb(0x141A33);
inline constexpr glm::vec4 overlay = rgb(0x0A0E1F, 0.78f);  // dims the run behind a dialog
inline constexpr glm::vec4 card = rgb(0x232C52);
inline constexpr glm::vec4 cardEdge = rgb(0x3A4680);
inline constexpr glm::vec4 primary = rgb(0xFF8A1F);    // the main call to action (play, continue)
inline constexpr glm::vec4 primaryText = rgb(0xFFFFFF);
inline constexpr glm::vec4 secondary = rgb(0x3D7BFF);  // other buttons
inline constexpr glm::vec4 secondaryText = rgb(0xFFFFFF);
inline constexpr glm::vec4 accent = rgb(0xFFD23F);     // scores, stars, highlights
inline constexpr glm::vec4 gem = rgb(0x3FE0D0);
inline constexpr glm::vec4 success = rgb(0x3DDC84);
inline constexpr glm::vec4 danger = rgb(0xFF4D5E);     // game over, close, not enough gems
inline constexpr glm::vec4 text = rgb(0xFFFFFF);
inline constexpr glm::vec4 mutedText = rgb(0xA9B3D9);
inline constexpr glm::vec4 darkText = rgb(0x141A33);  // on light or accent surfaces
inline constexpr glm::vec4 locked = rgb(0x5A6390);
inline constexpr glm::vec4 white = rgb(0xFFFFFF);
inline constexpr glm::vec4 hudHalo = rgb(0x0A0E1F, 0.45f);  // behind the score and pause button

// The colour modes of a run: the track and the obstacles wear one of these, entry 0 at the start
// (blue), then 2 (orange), 3 (green), 4 (yellow), 1 (magenta) and round again. None is near the
// gems' cyan or the default ball's white.
inline constexpr std::array<glm::vec4, 5> pathColors{rgb(0x3D7BFF), rgb(0xE040FB), rgb(0xFF8A1F), rgb(0x5BD13B),
                                                     rgb(0xFFD23F)};

// The simulated advert and banner: a light page that no screen of the game is mistaken for. The
// levels are the ones the advert has always been drawn in, between the palette's hex steps.
inline constexpr vx::AdvertColours advertColours{
    .page = {0.96f, 0.96f, 0.98f, 1},
    .band = {0.24f, 0.48f, 1.0f, 1},
    .title = {1, 1, 1, 1},
    .smallPrint = {0.35f, 0.38f, 0.5f, 1},
    .closeButton = {0.1f, 0.1f, 0.15f, 0.85f},
    .cross = {1, 1, 1, 1},
    .banner = {0.98f, 0.98f, 1.0f, 1},
    .bannerEdge = {0.24f, 0.48f, 1.0f, 1},
    .bannerText = {0.2f, 0.25f, 0.45f, 1},
};

// Type scale, font pixel sizes on the reference canvas.
inline constexpr int titleSize = 150;    // the game's name, the score during a run
inline constexpr int headingSize = 84;   // screen titles: "GAME OVER", "SETTINGS"
inline constexpr int bodySize = 56;      // values and labels in cards
inline constexpr int buttonSize = 58;    // labels on buttons
inline constexpr int captionSize = 44;   // small print, prices, hints

// Shapes and spacing on the reference canvas.
inline constexpr float margin = 60;
inline constexpr float buttonHeight = 180;
inline constexpr float iconButtonSize = 170;

}  // namespace style

}  // namespace vx::game
