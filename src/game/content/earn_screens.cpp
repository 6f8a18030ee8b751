/*
 * Builds the object trees for the screen where gems are earned and for one promoted game's entry,
 * and hands each out as a template. setEarnScreen gives the game controller the address of the
 * screen's template. When that template is built, buildScreen adds an EarnScreenManager to the
 * root and passes it the entry template, the row gap, the reason label and the loader. Titles,
 * descriptions and share captions start empty here, while the reward amounts are printed at once
 * from the constants.
 */
#include "game/content/earn_screens.h"

#include <string>

#include "engine/ui/ui.h"
#include "game/content/game.h"
#include "game/content/settings.h"
#include "game/content/style.h"
#include "game/content/ui_kit.h"
#include "game/earn/earn_screen_manager.h"
#include "game/earn/game_detail_handler.h"
#include "game/earn/social_share_button.h"
#include "game/flow/feedback.h"
#include "game/flow/game_manager.h"

namespace vx::game {

namespace content {
namespace st = style;
using glm::vec2;

namespace {

// The screen finds its parts by position, so the order of creation below is the layout:
//   ScrollView (0) > Viewport (0, scrolls) > ListHolder (0) > GameContent (0): the entries in sight
//                                                            > ShareBlock (1): Reason, Heading, buttons
//   Header (1): Title, CloseButton, PrivacyButton, Balance;  Loader (2)
constexpr float kListWidth = 960;
constexpr float kEntryHeight = 250;
constexpr float kShareHeight = 170;
constexpr float kGap = 24;
// Offsets in the header count from its middle, so it reaches 165 up and 165 down. The close
// button, 150 high at kHeaderRowY, ends at 40 - 75 = -35. The balance, 96 high at 40 - 145 = -105,
// spans -57 to -153, which leaves 22 units under the button and 12 above the header's edge.
constexpr float kHeaderHeight = 330;
constexpr float kHeaderRowY = 40;  // the title row; the balance sits under it

vx::Image& decoration(vx::GameObject& object, std::string_view sprite, glm::vec4 color) {
    auto& image = kit::picture(object, sprite, color);
    // Presses have to reach the button or scroll area behind the picture, so the picture itself
    // must not catch them.
    image.raycastTarget = false;
    return image;
}

// Moves both anchors to the parent's left edge, so the x already set counts from there: the
// entry's title, 450 wide at 475, spans 250 to 700. The object must already have a RectTransform,
// as the pointer is used unchecked.
void leftAnchored(vx::GameObject& object) {
    auto* rt = object.get<vx::RectTransform>();
    rt->anchorMin = rt->anchorMax = vec2(0, 0.5f);
}

// The width follows the parent, since the anchors sit on its two top corners and the width delta
// is 0. With the pivot on the top edge, a change of height moves only the bottom, so a strip can
// start at height 0 and grow downwards.
vx::RectTransform& topStretch(vx::GameObject& parent, std::string name, float height) {
    auto& rt = kit::element(parent, std::move(name), vec2(0), vec2(0, height), vec2(0.5f, 1.0f));
    rt.anchorMin = vec2(0, 1);
    rt.anchorMax = vec2(1, 1);
    rt.pivot = vec2(0.5f, 1.0f);
    return rt;
}

// A state image of a row or share button: a rounded face with a shine, captioned.
vx::GameObject& stateImage(vx::GameObject& parent, std::string name, glm::vec4 fill, vec2 size) {
    auto& face = kit::element(parent, std::move(name), vec2(0), size).gameObject();
    decoration(face, "button", fill);
    auto& shine = face.add<vx::ShineEffect>();
    shine.color = glm::vec4(1, 1, 1, 0.35f);
    shine.speed = 0.8f;
    return face;
}

// The reward label (child 0 of the image) with a gem beside it.
void rewardFace(vx::GameObject& face, int amount, vec2 size) {
    auto& label = kit::label(face, "Amount", std::to_string(amount), vec2(-size.x * 0.12f, 0), vec2(size.x * 0.5f, size.y),
                             st::buttonSize, st::primaryText, true);
    // The number stays next to the gem however many digits it has. On a face 230 wide the label's
    // box ends 29.9 right of the centre, about where the gem, 66 across and centred at 59.8,
    // begins.
    label.align = vx::Text::Align::Right;
    decoration(kit::element(face, "Gem", vec2(size.x * 0.26f, 0), vec2(size.y * 0.55f)).gameObject(), "gem", st::white);
}

void caption(vx::GameObject& face, std::string text, vec2 size) {
    kit::label(face, "Label", std::move(text), vec2(0), size, st::captionSize + 4, st::primaryText, true);
}

void buildEntry(vx::GameObject& root) {
    root.add<vx::RectTransform>().sizeDelta = vec2(kListWidth, kEntryHeight);
    kit::picture(root, "card", st::card);
    root.add<vx::Button>();
    // The handler is given no pointers to the parts made below, so keep their names and their
    // order as they are.
    root.add<GameDetailHandler>();

    // Centred 125 from the left and 190 wide, it spans 30 to 220. The row's height of 250 leaves
    // the same 30 above and below.
    auto& icon = kit::element(root, "Icon", vec2(30 + 95, 0), vec2(190), vec2(0, 0.5f)).gameObject();
    decoration(icon, "card", st::cardEdge);  // until the icon arrives

    auto& title = kit::label(root, "Title", "", vec2(250 + 225, 78), vec2(450, 70), st::bodySize - 4, st::text, true);
    title.align = vx::Text::Align::Left;
    leftAnchored(title.gameObject());
    auto& description =
        kit::label(root, "Description", "", vec2(250 + 225, -30), vec2(450, 140), st::captionSize - 10, st::mutedText);
    description.align = vx::Text::Align::Left;
    description.wrap = true;
    leftAnchored(description.gameObject());

    vec2 face(230, 120);
    // The three faces lie on one another in this one spot, and the builder leaves them all active.
    // The spot spans 700 to 930 of the card's 960, so it starts exactly where the title and
    // description end.
    auto& states = kit::element(root, "States", vec2(-30 - face.x / 2, 0), face, vec2(1, 0.5f)).gameObject();
    rewardFace(stateImage(states, "InstallImage", st::primary, face), kInstallReward, face);
    caption(stateImage(states, "ClaimImage", st::success, face), "CLAIM", face);
    caption(stateImage(states, "OpenImage", st::secondary, face), "OPEN", face);
}

void buildShareButton(vx::GameObject& block, std::string name, std::string_view icon) {
    // The position stays zero because the block's vertical layout group places the buttons.
    auto& rt = kit::element(block, std::move(name), vec2(0), vec2(kListWidth, kShareHeight));
    vx::GameObject& button = rt.gameObject();
    kit::picture(button, "card", st::card);
    button.add<vx::Button>();
    decoration(kit::element(button, "Icon", vec2(30 + 50, 0), vec2(100), vec2(0, 0.5f)).gameObject(), icon, st::accent);
    auto& text = kit::label(button, "Caption", "", vec2(150 + 270, 0), vec2(540, 100), st::captionSize - 6, st::text, true);
    text.align = vx::Text::Align::Left;
    leftAnchored(text.gameObject());
    vec2 face(230, 110);
    auto& states = kit::element(button, "States", vec2(-30 - face.x / 2, 0), face, vec2(1, 0.5f)).gameObject();
    rewardFace(stateImage(states, "ShareImage", st::primary, face), kShareReward, face);
    caption(stateImage(states, "ClaimImage", st::success, face), "CLAIM", face);
    button.add<SocialShareButton>();
}

void buildShareBlock(vx::GameObject& holder, EarnScreenManager& screen) {
    struct Target {
        const char* name;
        std::string_view icon;
    };
    // SocialShareButton is not told its target, and two pairs share an icon, so only the object's
    // name and place tell the buttons apart. Reason and Heading come first in the block, which
    // makes these children 2 to 5.
    constexpr Target targets[] = {{"Whatsapp", "share"}, {"SMS", "mail"}, {"Mail", "mail"}, {"General", "share"}};
    auto& block = topStretch(holder, "ShareBlock", 0).gameObject();
    auto& stack = block.add<vx::VerticalLayoutGroup>();
    stack.spacing = kGap;
    stack.paddingBottom = 2 * kGap;
    // Why the games list is missing, above what still works without it; shown only then.
    auto& reason = kit::label(block, "Reason", "", vec2(0), vec2(kListWidth, 130), st::bodySize, st::mutedText, true);
    reason.gameObject().setActive(false);
    screen.reasonText = &reason;
    kit::label(block, "Heading", "SHARE AND EARN", vec2(0), vec2(kListWidth, 110), st::bodySize, st::accent, true);
    for (const Target& target : targets) buildShareButton(block, target.name, target.icon);
}

// The player's gems, counting up as a claim pays them.
void buildBalance(vx::GameObject& header) {
    auto& balance = kit::element(header, "Balance", vec2(0, kHeaderRowY - 145), vec2(300, 96)).gameObject();
    decoration(balance, "card", st::card);
    decoration(kit::element(balance, "Gem", vec2(-95, 0), vec2(66)).gameObject(), "gem", st::white);
    auto& count = kit::label(balance, "Count", "0", vec2(35, 0), vec2(170, 90), st::bodySize, st::gem, true);
    balance.add<GemTally>().count = &count;
}

void buildScreen(vx::GameObject& root) {
    kit::screenRoot(root, false);
    // Needs the Image that screenRoot puts on the root, so it must follow that call.
    root.get<vx::Image>()->color = st::rgb(0x141A33, 0.97f);
    // A world without LoadedSettings is allowed: the manager then gets the default service
    // address.
    const auto* loaded = root.world().find<LoadedSettings>();
    auto& screen = root.add<EarnScreenManager>(loaded ? loaded->settings.promotionServiceUrl
                                                      : std::string(settings::defaultPromotionServiceUrl));
    screen.privecyPolicyLink = std::string(settings::privacyPolicyLink);
    // The address stays valid for the whole run, because the template is a function-local static.
    screen.gameDetailItemPrefab = &gameDetailItem();

    auto& scroll = kit::stretch(kit::element(root, "ScrollView", vec2(0), vec2(0)).gameObject());
    // The list area is made 330 shorter than the root and then moved down by half of that, so the
    // whole cut falls at the top, under the header. On a root 1920 high it is 1590 high and still
    // reaches the bottom edge.
    scroll.sizeDelta = vec2(0, -kHeaderHeight);
    scroll.anchoredPosition = vec2(0, -kHeaderHeight / 2);
    auto& viewport = kit::stretch(kit::element(scroll.gameObject(), "Viewport", vec2(0), vec2(0)).gameObject()).gameObject();
    // Uses kit::picture directly, since decoration would turn off the raycasts that this invisible
    // fill is there to catch.
    kit::picture(viewport, "card", glm::vec4(0.0f));  // takes drags that start between the cards
    auto& scroller = viewport.add<vx::ScrollRect>();
    auto& holderRect = topStretch(viewport, "ListHolder", 0);
    holderRect.gameObject().add<vx::VerticalLayoutGroup>();
    scroller.content = &holderRect;
    // The screen stacks the entries itself, building only those in sight; empty, the list is
    // its two gaps high.
    topStretch(holderRect.gameObject(), "GameContent", 2 * kGap);
    screen.rowGap = kGap;
    // Must come after GameContent is made, so that the block is child 1 and is stacked below the
    // entries.
    buildShareBlock(holderRect.gameObject(), screen);

    auto& header = topStretch(root, "Header", kHeaderHeight).gameObject();
    // Covers, and shields, the list scrolled under it: a plain fill, edge to edge, where a card's
    // rounded corners and soft rim would let the rows show through.
    header.add<vx::Image>().color = st::rgb(0x141A33);
    kit::label(header, "Title", "FREE GEMS", vec2(20, kHeaderRowY), vec2(480, 130), st::headingSize - 12, st::text, true);
    kit::ButtonLook close{st::danger, "close", "", st::buttonSize, st::white};
    auto& closeButton = kit::button(header, "CloseButton", vec2(-st::margin - 75, kHeaderRowY), vec2(150), close, screen, "DestroyThis");
    // Anchored after creation, so the offset counts from the header's right edge: 75 is half the
    // button's width, which leaves exactly the style margin outside it. The privacy button mirrors
    // this on the left with half of its 190.
    closeButton.gameObject().get<vx::RectTransform>()->anchorMin = closeButton.gameObject().get<vx::RectTransform>()->anchorMax = vec2(1, 0.5f);
    kit::ButtonLook privacy{st::secondary, "", "PRIVACY", st::captionSize, st::secondaryText};
    auto& privacyButton = kit::button(header, "PrivacyButton", vec2(st::margin + 95, kHeaderRowY), vec2(190, 100), privacy, screen, "OpenPrivecyPolicy");
    privacyButton.gameObject().get<vx::RectTransform>()->anchorMin = privacyButton.gameObject().get<vx::RectTransform>()->anchorMax = vec2(0, 0.5f);
    buildBalance(header);

    // Made last, so it is child 2 of the root, after the list and the header.
    auto& loader = kit::element(root, "Loader", vec2(0, -100), vec2(170)).gameObject();
    decoration(loader, "restart", st::accent);
    screen.loaderImage = &loader;
}

}  // namespace

// The template is made on the first call and the same object is returned from then on, so callers
// may keep its address.
const vx::Template& moreGameScreen() {
    static const vx::Template t{"MoreGameScreen", buildScreen};
    return t;
}

const vx::Template& gameDetailItem() {
    static const vx::Template t{"GameDetailItem", buildEntry};
    return t;
}

// Stores only the template's address; no screen is built here.
void setEarnScreen(GameManager& game) { game.moregamescreen = &moreGameScreen(); }

}  // namespace content

}  // namespace vx::game
