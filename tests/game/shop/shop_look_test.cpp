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

TEST(ShopLook, ALockedSkinLookedAtIsFramedApartAndTheCheckStaysOnTheSkinInUse) {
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
    EXPECT_EQ(highlightColour(game.world(), "8"), owned) << "bought, it is framed as the skin in use";
}

// Every pixel of the highlight's picture that falls on the badge is clear.
TEST(ShopLook, TheHighlightLeavesTheBadgeInFullView) {
    TestGame game;
    game.reachHome();
    game.run("click ShopButton\nframes 2\nclick 8\nframes 1");
    vx::Transform& button = cell(game.world(), "8").transform();
    vx::GameObject& highlight = button.child(2)->gameObject();
    vx::Rect frame = highlight.get<vx::RectTransform>()->rect();
    vx::Rect badge = button.child(1)->gameObject().get<vx::RectTransform>()->rect();
    const vx::Texture& picture = *highlight.get<vx::Image>()->sprite->texture;
    int onBadge = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            glm::vec2 at{frame.x + (x + 0.5f) / picture.width * frame.width,
                         frame.y + frame.height - (y + 0.5f) / picture.height * frame.height};
            if (!badge.contains(at)) continue;
            ++onBadge;
            EXPECT_EQ(picture.rgba[(std::size_t(y) * picture.width + x) * 4 + 3], 0) << "at " << x << ", " << y;
        }
    EXPECT_GT(onBadge, 0) << "the badge lies inside the highlighted cell";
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
