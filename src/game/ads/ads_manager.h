// The ad manager: the one component that talks to the advertising network. It owns the bottom
// banner, the interstitial and the rewarded video; callers ask it to show one with a type
// string, and when the advert closes or pays out it routes on that string (restart a run,
// resume one, pay gems, unlock a skin, leave the splash). While an advert shows the global
// audio volume is 0. Network events reach its handlers on the main thread, in order.
#pragma once

#include <string>

#include "engine/ads/ads.h"
#include "engine/core/frame_rate.h"
#include "engine/core/instance_slot.h"
#include "engine/core/scene.h"

namespace vx::game {

class AdsManager final : public vx::Component {
    VX_COMPONENT(AdsManager)
public:
    static inline vx::InstanceSlot<AdsManager> inst;

    bool useTestID = false;

private:
    bool is_reward_video_complete = false;

public:
    std::string AndroidAppID = vx::AdIdentifiers{}.AndroidAppID;
    std::string AndroidBannerID = vx::AdIdentifiers{}.AndroidBannerID;
    std::string AndroidRewardVideoID = vx::AdIdentifiers{}.AndroidRewardVideoID;
    std::string AndroidIntertitialID = vx::AdIdentifiers{}.AndroidIntertitialID;
    std::string IOSAppID = vx::AdIdentifiers{}.IOSAppID;
    std::string IOSBannerID = vx::AdIdentifiers{}.IOSBannerID;
    std::string IOSRewardVideoID = vx::AdIdentifiers{}.IOSRewardVideoID;
    std::string IOSIntertitialID = vx::AdIdentifiers{}.IOSIntertitialID;

    int targetFrameRate = 400;

    std::string rewardType;
    std::string interstitalType;

    void LoadBannerAd();
    void ShowBanner();
    void HideBanner();
    float GetBannerHeightInPixels() const;
    void loadInterstitial();
    bool ShowInterstitial(std::string_view interstitialType);
    bool loadRewardVideo();
    bool showRewardVideo(std::string_view RewardType);
    void HandleRewardVideoClosed();

    bool isInterstitialLoaded() const;
    bool isRewardVideoLoaded() const;
    // From a successful show until that advert closes: the game lies under a full-screen advert.
    bool advertOnShow() const { return advertOnShow_; }

    const vx::Operations& operations() const override;

protected:
    void awake() override;
    void start() override;
    void onApplicationQuit() override;

private:
    void subscribe();
    void Interstitial_OnAdLoaded();
    void Interstitial_OnAdClosed();
    void RewardVideo_OnAdRewarded();
    void NextScreen();
    void Next_screen_after_rewardvideo();
    void closed_running_reward_ad();
    // The game is silent while an advert covers it.
    void setAdvertOnShow(bool onShow);

    std::string appID;
    std::string BannerID;
    std::string RewardVideoID;
    std::string IntertitialID;
    vx::BannerAd* bannerAd = nullptr;
    vx::InterstitialAd* interstitial = nullptr;
    vx::RewardedVideoAd* rewardVideoAd = nullptr;
    bool advertOnShow_ = false;
};

}  // namespace vx::game
