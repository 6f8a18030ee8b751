/*
 * Runs one share button through a daily round: share, claim, then hidden for the rest of the day.
 * The object's own name picks the target, and two preference entries carry the state: the share
 * key, present from a share until its claim, and the date of the last claim. ShareWithTargetApp
 * writes the key, a focus change then turns the button to claim, and ClaimedReward removes the
 * key, writes the date and pays.
 */
#include "game/earn/social_share_button.h"

#include <spdlog/fmt/fmt.h>
#include <spdlog/spdlog.h>

#include "engine/core/local_clock.h"
#include "engine/ui/ui.h"
#include "game/earn/earn_screen_manager.h"
#include "game/earn/rewards.h"
#include "game/flow/game_manager.h"
#include "game/flow/platform_access.h"
#include "game/flow/reading.h"

namespace vx::game {

namespace {

constexpr double kRefreshDelay = 0.4;

std::string today(vx::World& world) {
    const auto* clock = world.find<vx::LocalClock>();
    return clock ? clock->today() : std::string();
}

// What passes is letters, digits and ( ) * - . _ ~; other printable signs, control bytes and bytes
// above 0x7e are left to be escaped.
bool standsForItself(unsigned char byte) {
    if (byte <= 0x20 || byte > 0x7e) return false;
    if ((byte >= 0x21 && byte <= 0x27) || (byte >= 0x3a && byte <= 0x40) || (byte >= 0x5b && byte <= 0x5e) ||
        (byte >= 0x7b && byte <= 0x7d))
        return false;
    return byte != 0x2b && byte != 0x2c && byte != 0x2f && byte != 0x60;
}

}  // namespace

const vx::Operations& SocialShareButton::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(CheckButtonStatus),
        VX_OPERATION(SetUpButtonClickListner),
        VX_OPERATION(ClaimedReward),
        VX_OPERATION(ShareWithTargetApp),
    });
    return ops;
}

void SocialShareButton::awake() {
    // Found by child order: the caption is child 1, and child 2 holds the share image and then the
    // claim image.
    vx::Transform& root = transform();
    if (auto* caption = childAt(root, 1)) shareNameText = caption->get<vx::Text>();
    shareBtn = gameObject().get<vx::Button>();
    if (vx::Transform* states = root.child(2)) {
        shareBtnImage = childAt(*states, 0);
        claimBtnImage = childAt(*states, 1);
    }
    if (auto* caption = shareNameText.need("SocialShareButton.shareNameText"))
        caption->text = gameObject().name != "General" ? "Share Velorix on " + gameObject().name : "Share Velorix";
}

void SocialShareButton::start() {
    CheckButtonStatus();
    SetUpButtonClickListner();
    if (gameObject().name == "Whatsapp" && !chatAppInstalled()) gameObject().setActive(false);
}

void SocialShareButton::onApplicationFocus(bool) {
    // With no share on record the button is already in its share state, so there is nothing to
    // change.
    if (flow::prefsOf(world()).has(shareKey())) SetUpButtonClickListner();
}

void SocialShareButton::CheckButtonStatus() {
    // Hides the button when the last claim was made today; nothing in this class shows it again.
    if (today(world()) == flow::prefsOf(world()).getString(collectDateKey())) gameObject().setActive(false);
}

void SocialShareButton::SetUpButtonClickListner() {
    auto* button = shareBtn.need("SocialShareButton.shareBtn");
    if (!button) return;
    button->onClick.removeAllListeners();
    auto self = vx::Handle<SocialShareButton>(this);
    if (flow::prefsOf(world()).has(shareKey())) {
        SetupButtonImage(nameOf(claimBtnImage));
        button->onClick.addListener([self] {
            if (auto* share = self.get()) share->ClaimedReward();
        });
    } else {
        SetupButtonImage(nameOf(shareBtnImage));
        button->onClick.addListener([self] {
            if (auto* share = self.get()) share->ShareWithTargetApp();
        });
    }
}

void SocialShareButton::SetupButtonImage(std::string_view btnName) {
    auto* share = shareBtnImage.get();
    auto* claim = claimBtnImage.get();
    // Both images are needed, so that one is never switched off without the other taking its
    // place.
    if (!share || !claim) return;
    if (btnName == share->name) {
        share->setActive(true);
        claim->setActive(false);
    } else if (btnName == claim->name) {
        share->setActive(false);
        claim->setActive(true);
    }
}

void SocialShareButton::ShareWithTargetApp() {
    const std::string& name = gameObject().name;
    auto* game = GameManager::inst.need();
    std::string message = game ? MyEscapeURL(game->gameShareMsg) : "";
    // The app is looked for again at the tap. If it has gone, no branch runs, no key is written
    // and no claim follows.
    if (name == "Whatsapp" && chatAppInstalled()) {
        shareThrough("whatsapp://send?text=" + message);
    } else if (name == "SMS") {
        shareThrough("sms:?body=" + message);
    } else if (name == "Mail") {
        shareThrough("mailto:?subject=Velorix&body=" + message);
    } else if (name == "General") {
        if (game) game->Share_Btn();
        flow::prefsOf(world()).setString(shareKey(), "");
    }
}

void SocialShareButton::shareThrough(std::string_view link) {
    // Written first: whether the target app opens or not, the claim follows the next focus change.
    flow::prefsOf(world()).setString(shareKey(), "");
    flow::osOf(world()).openUrl(link);
}

void SocialShareButton::ClaimedReward() {
    vx::Prefs& prefs = flow::prefsOf(world());
    // Dated, cleared and paid together: a game killed in between must not hide the button unpaid.
    prefs.batch([&] {
        prefs.setString(collectDateKey(), today(world()));
        // With the key gone, the next round starts at share again and not at claim.
        if (prefs.has(shareKey())) prefs.remove(shareKey());
        earn::payReward(rewardLabel(), "share button " + gameObject().name);
    });
    invoke("SetUpButtonClickListner", kRefreshDelay);
    // The date just written is today's, so the button hides at once and leaves no time for a
    // second tap.
    CheckButtonStatus();
}

std::string SocialShareButton::rewardLabel() const {
    const auto* share = shareBtnImage.get();
    const vx::Transform* labelAt = share ? share->transform().child(0) : nullptr;
    const auto* label = labelAt ? labelAt->gameObject().get<vx::Text>() : nullptr;
    return label ? label->text : std::string();
}

void SocialShareButton::GiveCoinToUser(int coinValue) { earn::payGems(coinValue); }

std::string SocialShareButton::MyEscapeURL(std::string_view url) {
    std::string out;
    // One byte becomes at most three characters, so the text never has to grow while it is built.
    out.reserve(url.size() * 3);
    for (char c : url) {
        auto byte = static_cast<unsigned char>(c);
        if (byte == 0x20)
            out += "%20";
        else if (standsForItself(byte))
            out += c;
        else
            out += fmt::format("%{:02x}", byte);
    }
    return out;
}

bool SocialShareButton::chatAppInstalled() {
    auto* screen = EarnScreenManager::inst.get();
    // Goes through the earn screen when there is one and asks the system directly otherwise, so
    // the answer does not depend on the screen being open.
    return screen ? screen->TargetExists(kChatApp) : flow::osOf(world()).isAppInstalled(kChatApp);
}

}  // namespace vx::game
