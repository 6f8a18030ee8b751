#include "game/flow/splash_screen_manager.h"

#include "game/ads/ads_manager.h"
#include "game/flow/game_manager.h"
#include "engine/ui/ui.h"

namespace vx::game {

const vx::Operations& SplashScreenManager::operations() const {
    static const vx::Operations ops = vx::operationsOf<SplashScreenManager>({
        {"LoadInterstitial", &SplashScreenManager::LoadInterstitial},
        {"Initialize_startpanel", &SplashScreenManager::Initialize_startpanel},
        {"FadeOut", &SplashScreenManager::FadeOut},
        {"LoadNextscene", &SplashScreenManager::LoadNextscene},
        {"Loadrewardvideo", &SplashScreenManager::Loadrewardvideo},
        {"LoadBanner", &SplashScreenManager::LoadBanner},
    });
    return ops;
}

void SplashScreenManager::awake() { inst = this; }

void SplashScreenManager::onEnable() {
    invoke("LoadInterstitial", 1);
    invokeRepeating("FadeOut", 6, 0.05);
    invoke("LoadNextscene", 7);
}

// The adverts after the splash are asked for from here although the splash is then inactive:
// scheduled calls outlive the deactivation of their object.
void SplashScreenManager::onDisable() {
    invoke("Loadrewardvideo", 4);
    invoke("LoadBanner", 10);
}

void SplashScreenManager::LoadInterstitial() {
    if (auto* ads = AdsManager::inst.need("AdsManager.inst")) ads->loadInterstitial();
    Initialize_startpanel();
}

void SplashScreenManager::Initialize_startpanel() {
    if (auto* game = GameManager::inst.need("GameManager.inst")) game->StartPanelActivation();
}

void SplashScreenManager::FadeOut() {
    temp -= 0.06f;
    if (auto* group = gameObject().get<vx::CanvasGroup>()) group->alpha = temp;
}

void SplashScreenManager::LoadNextscene() { gameObject().setActive(false); }

void SplashScreenManager::Loadrewardvideo() {
    if (auto* ads = AdsManager::inst.need("AdsManager.inst")) ads->loadRewardVideo();
}

void SplashScreenManager::LoadBanner() {
    if (auto* ads = AdsManager::inst.need("AdsManager.inst")) ads->LoadBannerAd();
}

}  // namespace vx::game
