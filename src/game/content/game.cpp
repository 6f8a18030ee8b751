#include "game/content/game.h"

#include <string>

#include "game/content/art.h"
#include "game/content/settings.h"
#include "game/content/style.h"
#include "game/flow/game_manager.h"
#include "engine/core/resources.h"

namespace vx::game {

namespace content {

void loadGame(vx::World& world) {
    auto& resources = world.service<vx::Resources>();
    resources.add<vx::Sprite>("Sprites/m_on", art::icon("m_on"));
    resources.add<vx::Sprite>("Sprites/m_off", art::icon("m_off"));
    GameManager::android_link = std::string(settings::androidLink);
    GameManager::ios_link = std::string(settings::iosLink);
    world.service<vx::AdvertLook>().colours = style::advertColours;
    buildScene(world);
}

}  // namespace content

}  // namespace vx::game
