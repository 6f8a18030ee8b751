// The splash: shown once per launch when the ad manager activates it. It asks for the first
// interstitial and brings up the home screen at 1 s, fades from 6 s and hides itself at 7 s
// (sooner when its interstitial closes); once hidden it asks for the rewarded video and the
// banner, and tells the player, with a toast, when the saved progress could not be read or
// will not be kept. Every step is scheduled, in scaled time.
#pragma once

#include "engine/core/instance_slot.h"
#include "engine/core/scene.h"

namespace vx::game {

class SplashScreenManager final : public vx::Component {
    VX_COMPONENT(SplashScreenManager)
public:
    static inline vx::InstanceSlot<SplashScreenManager> inst;

    void LoadInterstitial();
    void Initialize_startpanel();
    void LoadNextscene();
    void Loadrewardvideo();
    void LoadBanner();
    void FadeOut();

    const vx::Operations& operations() const override;

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    void tellAboutSavedData();

    float temp = 1;
};

}  // namespace vx::game
