// The game on a screen, as the desktop and web backends play it: the simulated adverts shown
// full screen (they take the input while they show; a cross closes an interstitial at once and a
// rewarded video once it has paid), the banner, and a touch screen's pointer rules (a sideways
// swipe is the arrow key of its direction, unless it starts on a button that does something
// else). The backend feeds it its events in screen pixels (origin bottom left) and calls frame()
// once a frame; Stage steps the world, plays its sound and draws it, the adverts' pages in the
// colours the game gives (AdvertLook).
#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/ads/ads.h"
#include "engine/ads/advert_look.h"
#include "engine/device/fonts.h"
#include "engine/device/mixer.h"
#include "engine/device/renderer.h"

namespace vx::device {

constexpr double kVideoCloseDelay = 3.0;

struct StageSettings {
    double videoLength = 5.0;   // the simulated rewarded video
    // Fixed-step test runs close an advert as a player would: an interstitial after this long on
    // show, a rewarded video three seconds after it paid
    // (kVideoCloseDelay: a player looks for its cross a moment). None: only the player closes them.
    std::optional<double> selfClosingAdvert;
    // The backend opens the sound device itself (openSound), as a page may only at the player's
    // first touch; otherwise it opens with the second frame.
    bool soundOnRequest = false;
};

class Stage {
public:
    // The world's ad network must be `ads`, with settings.videoLength as its video length.
    Stage(World& world, SimulatedAdNetwork& ads, Fonts& fonts, bool mute, StageSettings settings = {});

    // finger tells simultaneous touches apart (0 for a mouse).
    void pointer(PointerEvent::Kind kind, glm::vec2 at, int finger = 0);
    // The mouse wheel turned by notches (positive away from the player) with the pointer at `at`.
    void wheel(glm::vec2 at, float notches);
    // A key, the back key included, from the keyboard or a gamepad: an advert on show takes the
    // back key and Enter (a gamepad's B and A) as its close and ignores the others.
    void key(Key key, Control from = Control::Keys);
    // Steps the world by dt seconds, then plays the frame and, unless nobody would see it, draws
    // it at this many pixels.
    void frame(double dt, glm::ivec2 pixels, bool drawn = true);
    // Draws the frame as it stands, adverts and banner included.
    void draw(glm::ivec2 pixels);
    void openSound() { mixer_.openDevice(); }
    bool advertOnShow() const { return showing().has_value(); }
    // A short word drawn over the top of the game ("REPLAY"); empty: none.
    void setMark(std::string mark) { mark_ = std::move(mark); }
    Renderer& renderer() { return renderer_; }

private:
    std::optional<AdKind> showing() const;
    glm::vec4 safeArea() const;
    bool advertClosable() const;
    void steerAdverts(double dt);
    void closeAdvert();
    std::optional<Key> swipedLane(glm::vec2 from, glm::vec2 to) const;
    void drawMark(const AdvertColours& colours, glm::ivec2 pixels);

    World& world_;
    SimulatedAdNetwork& ads_;
    Fonts& fonts_;
    StageSettings settings_;
    Renderer renderer_;
    Mixer mixer_;
    std::map<int, glm::vec2> pressedAt_;  // by finger
    glm::ivec2 pixels_{1};
    double advertTime_ = 0;
    bool closeAsked_ = false;
    std::string mark_;
};

}  // namespace vx::device
