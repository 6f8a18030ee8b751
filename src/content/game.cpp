#include "content/game.h"

#include <string>

#include "content/art.h"
#include "content/settings.h"
#include "flow/game_manager.h"
#include "platform/core/resources.h"

namespace content {

void loadGame(vx::World& world) {
    auto& resources = world.service<vx::Resources>();
    resources.add<vx::Sprite>("Sprites/m_on", vx::art::icon("m_on"));
    resources.add<vx::Sprite>("Sprites/m_off", vx::art::icon("m_off"));
    GameManager::android_link = std::string(settings::androidLink);
    GameManager::ios_link = std::string(settings::iosLink);
    buildScene(world);
}

}  // namespace content
