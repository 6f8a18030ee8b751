// A player that plays by itself: each frame it steers the ball toward the lane of the nearest
// obstacle of the ball's shape by clicking the game screen's lane buttons, exactly as a finger
// would, and on the menus it taps play, declines the continue offer, restarts after a game
// over and closes the interstitial on show. It only reads the game; the buttons do the rest.
#pragma once

#include <functional>
#include <optional>

#include "engine/core/scene.h"
#include "game/playfield/game_play_screen_manager.h"
#include "game/playfield/player_manager.h"

namespace vx::game {

class Autoplay final : public vx::Component {
    VX_COMPONENT(Autoplay)
public:
    // How near (along z) an obstacle still blocks a lane move: its half depth plus the ball's
    // radius, and a little room.
    float clearance = 1.4f;
    // A player looks at a menu for a moment before tapping (seconds, unscaled).
    float menuDelay = 0.5f;
    // Now and then a player misreads a wave and heads for a wrong lane: the chance per wave.
    // It makes runs end, so a long session also goes through game overs and restarts.
    float misreadChance = 0.02f;
    // How it closes an interstitial on show, as a finger on the cross would. The cross is the
    // backend's, so the program that adds the autoplay wires it; without it the player waits.
    std::function<void()> closeInterstitial;

    struct Wave {
        float z;       // where the wave rides now
        float matchX;  // the lane of its obstacle of the ball's shape
    };
    // The nearest wave still ahead of the ball, or none while a wave rides alongside it.
    std::optional<Wave> nextWave() const;

protected:
    void update() override;

private:
    void steer();
    void useMenus();
    bool closeAdvert();
    static bool click(vx::GameObject* object);

    vx::Handle<GamePlayScreenManager> screen_;
    vx::Handle<PlayerManager> player_;
    double menuWait_ = 0;
    float waveZ_ = 0;                 // of the wave being steered for
    std::optional<float> wrongLane_;  // set while that wave is misread
};

}  // namespace vx::game
