// Words that name the control: a gamepad's button turns the pause screen's line to the pad's
// words, which the console's keys and taps cannot show.
#include <gtest/gtest.h>

#include "support/test_game.h"

namespace {

TEST(ControlWords, ThePauseLineFollowsTheControlLastUsed) {
    TestGame game;
    game.reachHome();
    game.click("StartButton");
    auto line = [&] { return game.dump()["texts"]["Canvas/MainCanvas/Screens/PauseOverlay/Hint"]; };
    game.world().input().pressKey(vx::Key::Space, vx::Control::Pad);  // the pad's Start
    game.frames(1);
    EXPECT_EQ(line(), "PRESS A TO GO ON");
    game.world().input().used(vx::Control::Keys);  // a key that only an advert took
    game.frames(1);
    EXPECT_EQ(line(), "PRESS ENTER TO GO ON");
    game.world().input().pointer({vx::PointerEvent::Kind::Move, {1, 1}});
    game.frames(1);
    EXPECT_EQ(line(), "TAP PLAY TO GO ON");
}

}  // namespace
