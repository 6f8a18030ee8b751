// The game's pictures, drawn by code: interface icons and shapes, the run's backdrop pictures,
// the ball skins and their shop previews. Each picture is made once per process, on first use,
// and shared after that; nothing here touches a world or its services.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/render/texture.h"

namespace vx::game {

namespace art {

// White on transparent, so an Image's colour tints them, except "gem", "star" and "trophy",
// which carry their own colours. Every icon differs in outline, never only in colour.
// Icons: play pause gem lock video m_on m_off home restart share close star trophy settings
// shop mail back check. Shapes: card frame button circle dial ring shine halo.
// nullptr for a name not in iconNames().
std::shared_ptr<const Sprite> icon(std::string_view name);
std::span<const std::string_view> iconNames();

// Portrait pictures behind the track, n = 0..backdropCount()-1; nullptr outside that range.
constexpr int backdropCount() { return 5; }
std::shared_ptr<const Texture> backdrop(int n);

// The application icon, square at size pixels (drawn afresh on each call); nullptr for size <= 0.
// Full bleed, it is the maskable icon of an installed web app: the tile's colours fill the whole
// square and the picture keeps inside the circle that every launcher's mask leaves whole.
std::shared_ptr<const Texture> appIcon(int size, bool fullBleed = false);
// The same icon as a scalable SVG document, written from the same shapes.
std::string appIconSvg();

// The track's picture, across its three lanes: bright lane edges on a dark deck, both tinted by
// the path colour, so the obstacles in that colour stand out from the deck.
std::shared_ptr<const Texture> laneTexture();

// Ball skin textures, wrapped around the ball's UVs and named by their decimal number;
// skinPicture(n) is the shop's round preview of skin n, named the same way. nullptr outside 0..skinCount()-1.
int skinCount();
std::shared_ptr<const Texture> skin(int n);
std::shared_ptr<const Sprite> skinPicture(int n);

}  // namespace art

}  // namespace vx::game
