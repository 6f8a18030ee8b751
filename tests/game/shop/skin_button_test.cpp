// Skin buttons keep exactly one click listener, however often the application loses and
// regains focus: a second one would run the selection twice per tap.
#include <gtest/gtest.h>

#include "engine/ui/ui.h"
#include "support/test_game.h"

namespace {

TEST(SkinButton, FocusChangesLeaveOneClickListener) {
    TestGame game;
    game.reachHome();
    game.run("click ShopButton\nframes 2\napp blur\napp focus\napp blur\napp focus");
    vx::Button* button = vx::topmostButtonNamed(game.world(), "1");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->onClick.listenerCount(), 1u);
    game.run(R"(
        click 1
        expect shop.highlighted == "1"
        expect shop.buttons.1.marker == true
    )");
}

}  // namespace
