// What the shop shows of a skin: a highlight that tells "looking at it" from "yours", a badge the
// highlight leaves in view, the check mark on the skin in use alone, and a price clear of its gem.
#include <gtest/gtest.h>

#include "engine/render/texture.h"
#include "engine/ui/ui.h"
#include "game/shop/shop_screen_manager.h"
#include "support/test_game.h"

using namespace vx::game;

namespace {

vx::GameObject& cell(vx::World& world, const char* skin) {
    vx::Button* button = vx::topmostButtonNamed(world, skin);
    EXPECT_NE(button, nullptr) << skin;
    return button->gameObject();
}

glm::vec4 highlightColour(vx::World& world, const char* skin) {
    return cell(world, skin).transform().child(2)->gameObject().get<vx::Image>()->color;
}

TEST(ShopLook, ALockedSkinLookedAtIsMarkedApartAndTheCheckStaysOnTheSkinInUse) {
    TestGame game;
    game.reachHome();
    game.run("click ShopButton\nframes 2");
    const glm::vec4 owned = highlightColour(game.world(), "0");
    game.run(R"(
        click 8
        frames 1
        expect shop.buttons.8 == {"badge": true, "marker": true, "check": false}
        expect shop.buttons.0 == {"badge": false, "marker": false, "check": true}
    )");
    EXPECT_NE(highlightColour(game.world(), "8"), owned) << "looking at a skin is not owning it";

    game.run(R"(
        set gems 160
        click BuyButton
        frames 1
        expect shop.buttons.8 == {"badge": false, "marker": true, "check": true}
        expect shop.buttons.0 == {"badge": false, "marker": false, "check": false}
    )");
    EXPECT_EQ(highlightColour(game.world(), "8"), owned) << "bought, it is marked as the skin in use";
}

bool overlaps(const vx::Rect& a, const vx::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

vx::Rect rectOf(vx::Transform& cellRoot, int child) {
    return cellRoot.child(child)->gameObject().get<vx::RectTransform>()->rect();
}

// The highlight is a bar under the ball, clear of the badge and of the check mark: a frame
// round the cell would read as a second focus ring.
TEST(ShopLook, TheHighlightIsABarClearOfTheBadgeAndTheCheck) {
    TestGame game;
    game.reachHome();
    game.run("click ShopButton\nframes 2\nclick 8\nframes 1");
    vx::Transform& looked = cell(game.world(), "8").transform();
    vx::Rect whole = looked.gameObject().get<vx::RectTransform>()->rect();
    vx::Rect bar = rectOf(looked, 2);
    EXPECT_TRUE(looked.child(1)->gameObject().activeInHierarchy());
    EXPECT_FALSE(overlaps(bar, rectOf(looked, 1))) << "the bar covers the badge";
    EXPECT_LT(bar.height, whole.height * 0.2f) << "a bar, not a frame";
    EXPECT_LT(bar.y + bar.height, whole.y + whole.height / 3) << "under the ball";

    game.run("click 0\nframes 1");
    vx::Transform& inUse = cell(game.world(), "0").transform();
    EXPECT_TRUE(inUse.child(2)->gameObject().activeInHierarchy());
    EXPECT_TRUE(inUse.child(3)->gameObject().activeInHierarchy());
    EXPECT_FALSE(overlaps(rectOf(inUse, 2), rectOf(inUse, 3))) << "the bar covers the check mark";
}

TEST(ShopLook, TheGemStandsClearOfThePriceWhateverItsDigits) {
    TestGame game;
    game.reachHome();
    game.run("click ShopButton\nframes 2");
    ShopScreenManager& shop = *ShopScreenManager::inst.get();
    for (const char* skin : {"1", "4", "8", "9"}) {  // 20, 60, 160 and 200 gems
        game.click(skin);
        game.frames(1);
        const vx::Text& price = *shop.price_Watch_Text.get();
        ASSERT_EQ(price.text, std::to_string(shop.priceOf(skin)));
        float textLeft = price.gameObject().get<vx::RectTransform>()->rect().centre().x - price.preferredWidth() / 2;
        vx::Rect gem = shop.buyGemsImg.get()->get<vx::RectTransform>()->rect();
        EXPECT_GE(textLeft - (gem.x + gem.width), 12) << price.text;
        EXPECT_LE(textLeft - (gem.x + gem.width), 30) << price.text << ": and still beside it";
    }
}

}  // namespace
