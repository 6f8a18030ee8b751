#include "game/content/game.h"

#include <string>

#include "game/content/art.h"
#include "game/content/settings.h"
#include "game/content/style.h"
#include "game/flow/game_manager.h"
#include "engine/core/resources.h"

namespace vx::game {

namespace content {

void loadGame(vx::World& world, const GameSettings& settings) {
    auto& resources = world.service<vx::Resources>();
    resources.add<vx::Sprite>("Sprites/m_on", art::icon("m_on"));
    resources.add<vx::Sprite>("Sprites/m_off", art::icon("m_off"));
    world.provide(std::make_unique<LoadedSettings>(settings));
    world.service<vx::AdvertLook>().colours = style::advertColours;
    buildScene(world, settings);
}

}  // namespace content

}  // namespace vx::game
