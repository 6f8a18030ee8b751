// The simulated adverts as a player sees them on a screen, drawn through the renderer in the
// game's advert colours: the full-screen page of an interstitial or a rewarded video, its
// cross once it may close, and the banner's strip along the bottom. The cross and the banner
// keep to the safe area (x, y, width, height in pixels, as the Screen gives it), clear of a
// notch and of a phone's home strip.
#pragma once

#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/ads/ads.h"
#include "engine/ads/advert_look.h"
#include "engine/core/input.h"
#include "engine/device/fonts.h"
#include "engine/device/renderer.h"

namespace vx::device {

// Where the advert's cross is, in pixels, in the safe area's top right corner: it takes a press
// there as the player's close.
Rect advertCloseButton(glm::ivec2 pixels, glm::vec4 safeArea);

// The page's cross: none until the advert may close; ringed as the focus while keys or a pad
// steer, since Enter (a pad's A) presses it.
enum class AdvertClose { None, Cross, FocusedCross };

// The line under the page's title: a video's countdown to its reward, or how to close an
// interstitial with the control in use.
std::string advertLine(AdKind kind, int secondsToReward, Control control);

// Starts a frame with the page (it covers the whole screen).
void drawAdvertPage(Renderer& renderer, Fonts& fonts, const AdvertColours& colours, std::string_view title,
                    std::string_view line, AdvertClose close, glm::ivec2 pixels, glm::vec4 safeArea);
// Over the frame being drawn, `height` pixels high, standing on the safe area's bottom edge.
void drawBanner(Renderer& renderer, Fonts& fonts, const AdvertColours& colours, float height, glm::ivec2 pixels,
                glm::vec4 safeArea);

}  // namespace vx::device
