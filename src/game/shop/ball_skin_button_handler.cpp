/*
 * Drives one skin button in the shop, where the object's name is the skin's name. A press moves
 * the selection marker here from the previously selected button, sets the buy button to play or to
 * a price, and then tries to put the skin on the ball. Only an unlocked skin is applied and stored
 * as the player's choice; a locked one is merely marked and priced.
 */
#include "game/shop/ball_skin_button_handler.h"

#include <spdlog/spdlog.h>

#include "game/flow/game_manager.h"
#include "game/flow/platform_access.h"
#include "game/flow/reading.h"
#include "engine/ui/ui.h"
#include "game/shop/shop_screen_manager.h"

namespace vx::game {

namespace {

// The buy button for a locked skin: "Watch" for a video unlock, else the price beside a gem.
void showLockedPrice(ShopScreenManager& shop, int price) {
    bool video = price == ShopScreenManager::kVideoPrice;
    if (auto* label = shop.price_Watch_Text.need()) {
        label->text = video ? "Watch" : std::to_string(price);
        // The price moves 30 units right to sit beside the gem; "Watch" has no gem and stays at
        // the anchor.
        if (auto* rect = label->gameObject().get<vx::RectTransform>())
            rect->anchoredPosition = video ? glm::vec2(0.0f) : glm::vec2(30.0f, 0.0f);
    }
    if (auto* gem = shop.buyGemsImg.need()) gem->setActive(!video);
    if (auto* text = shop.unlockBallText.need()) text->setActive(true);
}

}  // namespace

const vx::Operations& BallSkinButtonHandler::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(On_Select),
        VX_OPERATION(OnDeselect),
        VX_OPERATION(ChangeSkin),
    });
    return ops;
}

void BallSkinButtonHandler::start() {
    BallSkinbtn = gameObject().get<vx::Button>();
    ballskinbtnimage = gameObject().get<vx::Image>();
    // Children are found by position, so their order under the button matters: the lock container
    // at index 1, the outline and checkmark at index 2.
    video_lock_img_container = childAt(transform(), 1);
    video_lock_img = video_lock_img_container ? video_lock_img_container.get()->get<vx::Image>() : nullptr;
    Outline_and_checkmark = childAt(transform(), 2);
    Setupbuttonclicklistner();
}

// Runs on gaining and on losing focus alike.
void BallSkinButtonHandler::onApplicationFocus(bool /*focused*/) { Setupbuttonclicklistner(); }

void BallSkinButtonHandler::Setupbuttonclicklistner() {
    auto* button = BallSkinbtn.need();
    if (!button) return;
    // Setup runs again at each focus change; without this clearing, one press would call On_Select
    // several times. It also drops listeners added by other code.
    button->onClick.removeAllListeners();
    // Holds a handle instead of a bare pointer, so a press after this component is gone does
    // nothing.
    button->onClick.addListener([self = vx::Handle<BallSkinButtonHandler>(this)] {
        if (auto* handler = self.get()) handler->On_Select();
    });
}

void BallSkinButtonHandler::On_Select() {
    // Pressing the selected button again clears its own marker here, and the end of the method
    // turns it back on.
    if (auto* previous = ShopScreenManager::previousSelectedBallSkin.get()) previous->OnDeselect();
    ShopScreenManager::previousSelectedBallSkin = this;
    auto* shop = ShopScreenManager::inst.need();
    if (!shop) return;
    const std::string& skin = gameObject().name;
    if (shop->isUnlocked(skin))
        shop->Import_playtext_in_buybutton();
    else
        showLockedPrice(*shop, shop->priceOf(skin));
    if (auto* marker = Outline_and_checkmark.need())
        marker->setActive(true);
    ChangeSkin();
}

void BallSkinButtonHandler::OnDeselect() {
    if (auto* marker = Outline_and_checkmark.need())
        marker->setActive(false);
}

void BallSkinButtonHandler::ChangeSkin() {
    const std::string& skin = gameObject().name;
    int found = ShopScreenManager::textureIndexOf(skin);
    if (found < 0) {
        // Keeps the ball and "SelectedBall" as they are: a selection must name a texture.
        spdlog::error("skin button '{}' names no ball texture", skin);
        return;
    }
    texturenumb = found;
    auto* shop = ShopScreenManager::inst.need();
    // A locked skin stops here: its texture index is noted, but the ball and the stored choice
    // stay as they were.
    if (!shop || !shop->isUnlocked(skin)) return;
    ShopScreenManager::applyToBall(texturenumb);
    // The name is stored, not the index, so a saved choice does not depend on the order of the
    // textures.
    flow::prefsOf(world()).setString(GameManager::selectedBallPreferenceKey, skin);
}

}  // namespace vx::game
