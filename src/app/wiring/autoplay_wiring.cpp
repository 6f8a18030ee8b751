#include "app/wiring/autoplay_wiring.h"

#include "engine/ads/ads.h"
#include "engine/replay/replay.h"

namespace vx::app {

vx::game::Autoplay& addAutoplay(vx::World& world) {
    auto& autoplay = world.create("Autoplay").add<vx::game::Autoplay>();
    if (auto* recorder = world.find<vx::Recorder>()) recorder->setAutoplay();
    autoplay.closeInterstitial = [&world] {
        if (auto* ads = dynamic_cast<vx::SimulatedAdNetwork*>(world.find<vx::AdNetwork>())) ads->close();
    };
    return autoplay;
}

}  // namespace vx::app
