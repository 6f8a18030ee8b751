#include "game/ads/ads_manager.h"

#include <spdlog/spdlog.h>

#include "game/flow/game_manager.h"
#include "game/flow/score_gemes_increment_manager.h"
#include "game/flow/splash_screen_manager.h"
#include "game/flow/tostscript.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "game/shop/shop_screen_manager.h"
#include "game/flow/vocabulary.h"

namespace vx::game {

const vx::Operations& AdsManager::operations() const {
    static const vx::Operations ops = [] {
        vx::Operations list = vx::operationsOf<Self>({
            VX_OPERATION(LoadBannerAd),
            VX_OPERATION(ShowBanner),
            VX_OPERATION(HideBanner),
            VX_OPERATION(loadInterstitial),
            VX_OPERATION(HandleRewardVideoClosed),
            VX_OPERATION(closed_running_reward_ad),
        });
        list.push_back({"loadRewardVideo", [](vx::Component& c) { static_cast<AdsManager&>(c).loadRewardVideo(); }});
        return list;
    }();
    return ops;
}

// ---- lifecycle ----

void AdsManager::awake() {
    if (inst && inst.get() != this) {
        world().destroy(gameObject());
        return;
    }
    inst = this;
    if (useTestID) {
        vx::AdIdentifiers test;
        AndroidAppID = test.AndroidAppID;
        AndroidBannerID = test.AndroidBannerID;
        AndroidRewardVideoID = test.AndroidRewardVideoID;
        AndroidIntertitialID = test.AndroidIntertitialID;
    }
    appID = AndroidAppID;
    BannerID = AndroidBannerID;
    RewardVideoID = AndroidRewardVideoID;
    IntertitialID = AndroidIntertitialID;

    auto* network = world().find<vx::AdNetwork>();
    if (!network) {
        spdlog::error("no advertising network: the game runs without adverts");
        return;
    }
    network->initialize([] {});
    bannerAd = &network->createBanner(BannerID, vx::AdSize{320, 50}, vx::AdPosition::Bottom);
    interstitial = &network->createInterstitial(IntertitialID);
    rewardVideoAd = &network->rewardedVideo();
    subscribe();
}

// The handlers hold a weak handle: an event that arrives after the manager is gone is dropped.
void AdsManager::subscribe() {
    auto on = [self = vx::Handle<AdsManager>(this)](void (AdsManager::*handler)()) {
        return [self, handler] {
            if (AdsManager* manager = self.get()) (manager->*handler)();
        };
    };
    interstitial->loaded.subscribe(on(&AdsManager::Interstitial_OnAdLoaded));
    interstitial->closed.subscribe(on(&AdsManager::Interstitial_OnAdClosed));
    auto rewarded = on(&AdsManager::RewardVideo_OnAdRewarded);
    rewardVideoAd->rewarded.subscribe([rewarded](const vx::AdReward&) { rewarded(); });
    rewardVideoAd->closed.subscribe(on(&AdsManager::HandleRewardVideoClosed));
}

void AdsManager::start() {
    world().service<vx::TargetFrameRate>().fps = targetFrameRate;
    if (auto* game = GameManager::inst.need())
        if (auto* splash = game->splashScreen.need()) splash->setActive(true);
    vx::log::setDebugOutput(false);
}

void AdsManager::onApplicationQuit() {
    if (bannerAd) bannerAd->destroy();
    if (interstitial) interstitial->destroy();
}

// ---- banner ----

void AdsManager::LoadBannerAd() {
    if (bannerAd) bannerAd->load(vx::AdRequest{});
}

void AdsManager::ShowBanner() {
    if (bannerAd) bannerAd->show();
}

void AdsManager::HideBanner() {
    if (bannerAd) bannerAd->hide();
}

float AdsManager::GetBannerHeightInPixels() const { return bannerAd ? bannerAd->heightInPixels() : 0.0f; }

// ---- interstitial ----

bool AdsManager::isInterstitialLoaded() const { return interstitial && interstitial->isLoaded(); }

void AdsManager::loadInterstitial() {
    if (!interstitial || interstitial->isLoaded()) return;
    interstitial->load(vx::AdRequest{});
}

bool AdsManager::ShowInterstitial(std::string_view interstitialType) {
    interstitalType = interstitialType;
    if (!isInterstitialLoaded()) {
        loadInterstitial();
        return false;
    }
    setAdvertOnShow(true);
    interstitial->show();
    return true;
}

void AdsManager::Interstitial_OnAdLoaded() {
    auto* game = GameManager::inst.need();
    auto* splash = game ? game->splashScreen.get() : nullptr;
    if (splash && splash->activeInHierarchy()) ShowInterstitial(advert::splashscreen);
}

void AdsManager::Interstitial_OnAdClosed() {
    NextScreen();
    setAdvertOnShow(false);
    loadInterstitial();
}

void AdsManager::NextScreen() {
    if (interstitalType == advert::retry)
        if (auto* game = GameManager::inst.need()) game->Game_Restart();
    if (interstitalType == advert::splashscreen)
        if (auto* splash = SplashScreenManager::inst.need())
            splash->gameObject().setActive(false);
}

// ---- rewarded video ----

bool AdsManager::isRewardVideoLoaded() const { return rewardVideoAd && rewardVideoAd->isLoaded(); }

bool AdsManager::loadRewardVideo() {
    if (rewardVideoAd && !rewardVideoAd->isLoaded()) rewardVideoAd->load(vx::AdRequest{}, RewardVideoID);
    return isRewardVideoLoaded();
}

bool AdsManager::showRewardVideo(std::string_view RewardType) {
    is_reward_video_complete = false;
    rewardType = RewardType;
    if (!isRewardVideoLoaded()) {
        loadRewardVideo();
        return false;
    }
    setAdvertOnShow(true);
    rewardVideoAd->show();
    return true;
}

void AdsManager::RewardVideo_OnAdRewarded() {
    is_reward_video_complete = true;
    Next_screen_after_rewardvideo();
}

void AdsManager::Next_screen_after_rewardvideo() {
    if (rewardType == advert::earngemes) {
        if (auto* counters = Score_Gemes_Increment_Manager::Inst.need())
            counters->addGemes(10);
        showToast(toast::earnGemesPaid);
    }
    if (rewardType == advert::ballskinbuy)
        if (auto* shop = ShopScreenManager::inst.need()) shop->Unlockskin();
}

// A paid continue resumes the run here, once the video is gone: a full-screen advert covers a
// game that nobody is playing, so nothing of the run may move under it.
void AdsManager::HandleRewardVideoClosed() {
    if (!is_reward_video_complete) invoke("closed_running_reward_ad", 0.01);
    setAdvertOnShow(false);
    if (is_reward_video_complete && rewardType == advert::continuescreen)
        if (auto* game = GameManager::inst.need()) game->Continue_Play_Start();
    loadRewardVideo();
}

void AdsManager::closed_running_reward_ad() {
    if (rewardType == advert::continuescreen)
        if (auto* game = GameManager::inst.need()) game->EndPanelActivation();
}

void AdsManager::setAdvertOnShow(bool onShow) {
    advertOnShow_ = onShow;
    world().service<vx::Audio>().volume = onShow ? 0.0f : 1.0f;
}

}  // namespace vx::game
