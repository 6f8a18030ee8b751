/*
 * Runs the splash on a timetable in two halves: onEnable schedules the first advert, the fade and
 * the hiding, and onDisable schedules the later adverts. Hiding the object triggers onDisable, so
 * the second half counts from that moment. The calls are scheduled by name, so the strings must
 * match the methods listed in operations.
 */
#include "game/flow/splash_screen_manager.h"

#include "game/ads/ads_manager.h"
#include "game/flow/game_manager.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"
#include "game/flow/tostscript.h"
#include "game/flow/vocabulary.h"

namespace vx::game {

const vx::Operations& SplashScreenManager::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(LoadInterstitial),
        VX_OPERATION(Initialize_startpanel),
        VX_OPERATION(FadeOut),
        VX_OPERATION(LoadNextscene),
        VX_OPERATION(Loadrewardvideo),
        VX_OPERATION(LoadBanner),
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
    // With the splash hidden at 7 s, these two fall at about 11 s and 17 s.
    invoke("Loadrewardvideo", 4);
    invoke("LoadBanner", 10);
    tellAboutSavedData();
}

// Told once the splash is gone, where the player can read it.
void SplashScreenManager::tellAboutSavedData() {
    auto* prefs = world().find<vx::Prefs>();
    if (!prefs) return;
    vx::StoreHealth health = prefs->health();
    // At most one toast is shown: progress that will not be saved outranks an unreadable record.
    if (!health.saving)
        showToast(toast::progressNotKept);
    else if (!health.keptCopy.empty())
        showToast(toast::progressUnreadable);
}

void SplashScreenManager::LoadInterstitial() {
    if (auto* ads = AdsManager::inst.need()) ads->loadInterstitial();
    // Called outside the check above, so the home screen comes up even without an ad manager.
    Initialize_startpanel();
}

void SplashScreenManager::Initialize_startpanel() {
    if (auto* game = GameManager::inst.need()) game->StartPanelActivation();
}

void SplashScreenManager::FadeOut() {
    // Starting from 1, the 17th call, at about 6.8 s, takes temp to about -0.02, just before the
    // splash is hidden at 7 s.
    temp -= 0.06f;
    if (auto* group = gameObject().get<vx::CanvasGroup>()) group->alpha = temp;
}

void SplashScreenManager::LoadNextscene() { gameObject().setActive(false); }

void SplashScreenManager::Loadrewardvideo() {
    if (auto* ads = AdsManager::inst.need()) ads->loadRewardVideo();
}

void SplashScreenManager::LoadBanner() {
    if (auto* ads = AdsManager::inst.need()) ads->LoadBannerAd();
}

}  // namespace vx::game
