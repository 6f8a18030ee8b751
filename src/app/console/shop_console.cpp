// The shop's dump member: the live shop's record as read, its prices, the highlighted skin,
// the buy button's label and, per skin button, whether its badge, its highlight and its in-use
// check mark show.
#include "app/console/console.h"
#include "engine/ui/ui.h"
#include "game/shop/ball_skin_button_handler.h"
#include "game/shop/shop_screen_manager.h"

using namespace vx::game;

namespace vx::app {
namespace {

bool childActive(const GameObject& object, int index) {
    const Transform* child = object.transform().child(index);
    return child && child->gameObject().activeSelf();
}

Json skinButtons(const ShopScreenManager& shop) {
    Json buttons = Json::object();
    const GameObject* grid = shop.content.get();
    if (!grid) return buttons;
    for (int i = 0; i < grid->transform().childCount(); ++i) {
        const GameObject& button = grid->transform().child(i)->gameObject();
        buttons[button.name] = {
            {"badge", childActive(button, 1)}, {"marker", childActive(button, 2)}, {"check", childActive(button, 3)}};
    }
    return buttons;
}

Json shopDump(World&) {
    const ShopScreenManager* shop = ShopScreenManager::inst.get();
    if (!shop) return nullptr;
    // Built from a list, not member by member: each member added to an object searches it.
    std::vector<std::pair<std::string, Json>> members;
    for (const auto& [skin, status] : shop->ballSkinInfos) members.emplace_back(skin, static_cast<int>(status));
    Json infos = Json::object_t(members.begin(), members.end());
    const BallSkinButtonHandler* highlighted = ShopScreenManager::previousSelectedBallSkin.get();
    const Text* label = shop->price_Watch_Text.get();
    return {{"ballSkinInfos", infos},
            {"price", shop->price},
            {"highlighted", highlighted ? Json(highlighted->gameObject().name) : Json(nullptr)},
            {"buyLabel", label ? Json(label->text) : Json(nullptr)},
            {"buttons", skinButtons(*shop)}};
}

}  // namespace

void registerShopConsole() { addDumpMember("shop", shopDump); }

}  // namespace vx::app
