/*
 * Lays out the simulated adverts in pixels from the bottom left and paints them through the
 * renderer, later shapes over earlier ones. The full page starts a frame of its own, while the
 * banner adds to the one being built. The page takes its cross from advertCloseButton, so whoever
 * tests presses against that rectangle agrees with the picture.
 */
#include "engine/device/advert_page.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vx::device {

// The size follows the whole screen's width, the place the safe area's corner. At 1080 wide it is
// 119 pixels, and the factor 1.3 leaves 0.3 of that, about 36, free above and to the right.
Rect advertCloseButton(glm::ivec2 pixels, glm::vec4 safeArea) {
    float size = std::round(pixels.x * 0.11f);
    return {safeArea.x + safeArea.z - size * 1.3f, safeArea.y + safeArea.w - size * 1.3f, size, size};
}

std::string advertLine(AdKind kind, int secondsToReward, Control control) {
    if (kind == AdKind::Rewarded) return secondsToReward > 0 ? "Reward in " + std::to_string(secondsToReward) : "Reward earned!";
    switch (control) {
    case Control::Keys: return "Press Enter to go back";
    case Control::Pad: return "Press A to go back";
    case Control::Touch: break;
    }
    return "Tap the cross to go back";
}

// Sizes are in units of a 1080 pixel wide screen.
void drawAdvertPage(Renderer& renderer, Fonts& fonts, const AdvertColours& colours, std::string_view title,
                    std::string_view line, AdvertClose close, glm::ivec2 pixels, glm::vec4 safeArea) {
    renderer.startPage(pixels, fonts);
    float w = float(pixels.x), h = float(pixels.y), unit = w / 1080.0f;
    renderer.fill({0, 0, w, h}, colours.page);
    renderer.fill({0, h * 0.35f, w, h * 0.4f}, colours.band);
    auto label = [&](std::string_view text, float size, float y, glm::vec4 colour, bool bold) {
        // Sizes shrink with the width, 44 becoming 22 on a 540 pixel screen, and stop at 1 so that
        // a tiny window never asks for size 0.
        renderer.label(std::string(text), std::max(1, int(size * unit)), bold, {w / 2, y}, colour, fonts);
    };
    label("Advertisement", 44, h * 0.9f, colours.smallPrint, false);
    label(title, 96, h * 0.6f, colours.title, true);
    label(line, 60, h * 0.47f, colours.title, false);
    label("Test advert", 44, h * 0.2f, colours.smallPrint, false);
    if (close == AdvertClose::None) return;
    Rect r = advertCloseButton(pixels, safeArea);
    renderer.fill(r, colours.closeButton);
    if (close == AdvertClose::FocusedCross) {
        // For a cross button of 119 pixels the ring is 7 thick and starts 14 out, leaving a gap of
        // 7. The side bars are shortened by 2 * t so that no corner is painted twice.
        float t = std::max(3.0f, std::round(r.width * 0.06f)), off = 2 * t;
        Rect o{r.x - off, r.y - off, r.width + 2 * off, r.height + 2 * off};
        renderer.fill({o.x, o.y, o.width, t}, colours.closeRing);
        renderer.fill({o.x, o.y + o.height - t, o.width, t}, colours.closeRing);
        renderer.fill({o.x, o.y + t, t, o.height - 2 * t}, colours.closeRing);
        renderer.fill({o.x + o.width - t, o.y + t, t, o.height - 2 * t}, colours.closeRing);
    }
    // The cross: two thin bars corner to corner.
    float pad = r.width * 0.3f, halfWidth = r.width * 0.05f;
    renderer.stroke({r.x + pad, r.y + pad}, {r.x + r.width - pad, r.y + r.height - pad}, 2 * halfWidth, colours.cross);
    renderer.stroke({r.x + pad, r.y + r.height - pad}, {r.x + r.width - pad, r.y + pad}, 2 * halfWidth, colours.cross);
}

void drawBanner(Renderer& renderer, Fonts& fonts, const AdvertColours& colours, float height, glm::ivec2 pixels,
                glm::vec4 safeArea) {
    renderer.addPage(pixels);
    float w = float(pixels.x), y = safeArea.y;
    renderer.fill({0, y, w, height}, colours.banner);
    // The edge lies inside the strip, as its top two pixels, so the banner stays exactly `height`
    // high.
    renderer.fill({0, y + height - 2, w, 2}, colours.bannerEdge);
    renderer.label("Test banner  -  Velorix", std::max(1, int(height * 0.4f)), true, {w / 2, y + height / 2},
                   colours.bannerText, fonts);
}

}  // namespace vx::device
