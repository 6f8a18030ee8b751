#include "game/content/game.h"

#include <memory>
#include <string>

#include "game/content/art.h"
#include "game/content/settings.h"
#include "game/content/style.h"
#include "game/flow/game_manager.h"
#include "engine/core/resources.h"

namespace vx::game {

namespace content {

namespace {

// The pictures the scene at launch and the home screen after the splash paint, each a slice of
// its own.
void addPictureSlices(std::vector<std::function<void()>>& slices) {
    for (const char* name : {"m_on", "m_off", "button", "gem", "circle", "card", "trophy", "play", "shop", "settings"})
        slices.push_back([name] { art::icon(name); });
    for (int n = 0; n < art::skinCount(); ++n) slices.push_back([n] { art::skin(n); });
    for (int n = 0; n < art::backdropCount(); ++n) slices.push_back([n] { art::backdrop(n); });
    slices.push_back([] { art::laneTexture(); });
}

}  // namespace

void loadGame(vx::World& world, const GameSettings& settings) {
    for (const auto& slice : loadingSlices(world, settings)) slice();
}

std::vector<std::function<void()>> loadingSlices(vx::World& world, const GameSettings& settings) {
    std::vector<std::function<void()>> slices;
    addPictureSlices(slices);
    slices.push_back([&world, settings] {
        auto& resources = world.service<vx::Resources>();
        resources.add<vx::Sprite>("Sprites/m_on", art::icon("m_on"));
        resources.add<vx::Sprite>("Sprites/m_off", art::icon("m_off"));
        world.provide(std::make_unique<LoadedSettings>(settings));
        world.service<vx::AdvertLook>().colours = style::advertColours;
    });
    for (auto& slice : sceneSlices(world, settings)) slices.push_back(std::move(slice));
    return slices;
}

}  // namespace content

}  // namespace vx::game
