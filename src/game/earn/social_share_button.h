// One button of the earn screen's share block; its object name picks the target ("Whatsapp",
// "SMS", "Mail", "General"). Per local day it invites a share, then (after the player went to
// the target and came back: a focus change) pays its printed reward once, then hides until the
// next day. Its state between openings is two preference keys: <name>Share while a share waits
// to be claimed, <name>RewardCollectDate the day of the last claim.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/scene.h"
#include "game/flow/vocabulary.h"

namespace vx {
class Button;
class Text;
}  // namespace vx

namespace vx::game {

class SocialShareButton final : public vx::Component {
    VX_COMPONENT(SocialShareButton)
public:
    vx::Handle<vx::Text> shareNameText;
    vx::Handle<vx::Button> shareBtn;
    vx::Handle<vx::GameObject> shareBtnImage;
    vx::Handle<vx::GameObject> claimBtnImage;

    static constexpr std::string_view kChatApp = "com.whatsapp";

    void CheckButtonStatus();
    void SetUpButtonClickListner();
    void SetupButtonImage(std::string_view btnName);
    void ClaimedReward();
    void GiveCoinToUser(int coinValue);
    void ShareWithTargetApp();
    // Percent-escapes every byte of the UTF-8 text but letters, digits and ( ) * - . _ ~,
    // lower-case hex digits, a space as %20.
    static std::string MyEscapeURL(std::string_view url);

    std::string shareKey() const { return gameObject().name + std::string(prefkey::shareSuffix); }
    std::string collectDateKey() const { return gameObject().name + std::string(prefkey::rewardCollectDateSuffix); }
    // The reward as printed on the share image's label.
    std::string rewardLabel() const;

    const vx::Operations& operations() const override;

protected:
    void awake() override;
    void start() override;
    void onApplicationFocus(bool focused) override;

private:
    bool chatAppInstalled();
    void shareThrough(std::string_view link);
};

}  // namespace vx::game
