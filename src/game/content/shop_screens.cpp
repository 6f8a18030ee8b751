#include "game/content/shop_screens.h"

#include <optional>
#include <string>

#include "game/content/art.h"
#include "game/content/style.h"
#include "game/content/ui_kit.h"
#include "game/flow/game_manager.h"
#include "game/flow/price_tag.h"
#include "game/flow/reading.h"
#include "engine/ui/ui.h"
#include "game/shop/ball_skin_button_handler.h"
#include "game/shop/shop_screen_manager.h"

namespace vx::game {

namespace content {
namespace st = style;
using glm::vec2;

namespace {

// The shop finds its parts by position, so the order of creation below is the layout:
//   ScrollView (0) > Viewport (0) > Content (0): the grid
//   ScrollView (0) > BuyButton (1) > Label (0) > GemIcon (0);  BuyButton > UnlockText (1)
// The grid leaves a free band above the buy and earn buttons, where a toast can stand.
constexpr vec2 kGridArea{840, 970};
constexpr float kGridTop = 700;  // below the title bar
constexpr float kGridSpacing = 24;
constexpr float kBottomRow = -770;
constexpr vec2 kBottomButton{460, 150};

// The price's gem sits left of the number, a fixed gap from it however many digits it has.
class BesideText final : public vx::Component {
    VX_COMPONENT(BesideText)
public:
    vx::Handle<vx::Text> text;
    float gap = 18;

protected:
    void update() override {
        auto* label = text.get();
        auto* rect = gameObject().get<vx::RectTransform>();
        if (label && rect) rect->anchoredPosition.x = -label->preferredWidth() / 2 - gap - rect->sizeDelta.x / 2;
    }
};

// Each cell's highlight tells an owned skin (gold) from one only looked at (white), and the
// check mark shows on the skin in use alone, highlighted or not.
class SkinCellLooks final : public vx::Component {
    VX_COMPONENT(SkinCellLooks)
protected:
    void update() override {
        auto* shop = gameObject().get<ShopScreenManager>();
        auto* grid = shop ? shop->content.get() : nullptr;
        if (!grid) return;
        const std::string inUse = shop->selectedSkin();
        for (int i = 0; i < grid->transform().childCount(); ++i) {
            vx::Transform& cell = *grid->transform().child(i);
            if (cell.childCount() < 4) continue;
            const std::string& skin = cell.gameObject().name;
            if (auto* bar = cell.child(2)->gameObject().get<vx::Image>())
                bar->color = shop->isUnlocked(skin) ? st::accent : st::white;
            cell.child(3)->gameObject().setActive(skin == inUse);
        }
    }
};

vx::RectTransform& insetStretch(vx::GameObject& parent, std::string name, float inset) {
    auto& rt = kit::element(parent, std::move(name), vec2(0), vec2(0));
    rt.anchorMin = vec2(inset);
    rt.anchorMax = vec2(1 - inset);
    return rt;
}

vx::Image& decoration(vx::GameObject& object, std::string_view sprite, glm::vec4 color) {
    auto& image = kit::picture(object, sprite, color);
    image.raycastTarget = false;
    return image;
}

void buildGrid(vx::GameObject& area) {
    auto& viewport = kit::stretch(kit::element(area, "Viewport", vec2(0), vec2(0)).gameObject()).gameObject();
    auto& grid = kit::stretch(kit::element(viewport, "Content", vec2(0), vec2(0)).gameObject()).gameObject();
    auto& layout = grid.add<vx::GridLayoutGroup>();
    layout.columns = 3;
    layout.spacing = vec2(kGridSpacing);
    layout.padding.y = 28;  // the shop centres the columns once it knows the cell size
}

// The buy button stands at the right of the bottom row, its unlock line over it.
void buildBuyButton(vx::GameObject& area, ShopScreenManager& shop) {
    kit::ButtonLook look{st::primary, {}, "Play", st::buttonSize, st::primaryText};
    const float areaBottom = kGridTop - kGridArea.y;
    auto& buy = kit::button(area, "BuyButton", vec2(kBottomButton.x / 2 + 20, kBottomRow - areaBottom), kBottomButton,
                            look, shop, "Buybtn");
    auto& face = buy.gameObject();
    auto* faceRect = face.get<vx::RectTransform>();
    faceRect->anchorMin = faceRect->anchorMax = vec2(0.5f, 0.0f);  // below the grid
    vx::GameObject& label = face.transform().child(0)->gameObject();
    auto& gem = kit::element(label, "GemIcon", vec2(-100, 0), vec2(76)).gameObject();
    decoration(gem, "gem", st::white);
    gem.add<BesideText>().text = label.get<vx::Text>();
    gem.setActive(false);
    // The label reads "Play", "Watch" or the price.
    face.add<PriceTag>().price = [text = vx::Handle<vx::Text>(label.get<vx::Text>())]() -> std::optional<int> {
        const vx::Text* shown = text.get();
        return shown ? wholeNumber(shown->text) : std::nullopt;
    };
    auto& unlock = kit::label(face, "UnlockText", "UNLOCK THIS BALL", vec2(0, 125), vec2(kBottomButton.x + 60, 60),
                              st::captionSize - 4, st::accent, true);
    unlock.gameObject().setActive(false);
}

void buildShop(vx::GameObject& root) {
    kit::screenRoot(root, false);
    root.get<vx::Image>()->color = st::rgb(0x141A33, 0.97f);  // the run's field does not show through
    auto& shop = root.add<ShopScreenManager>();
    shop.ballskinbutton = &ballSkinButton();
    for (int n = 0; n < static_cast<int>(skinTextures().size()); ++n) shop.Ballskins.push_back(art::skinPicture(n));
    shop.price = skinPrices();
    shop.locksprite = art::icon("lock");
    shop.videosprite = art::icon("video");

    auto& area = kit::element(root, "ScrollView", vec2(0, kGridTop - kGridArea.y / 2), kGridArea).gameObject();  // child 0
    kit::picture(area, "card", st::card);
    buildGrid(area);
    buildBuyButton(area, shop);

    auto& title = kit::label(root, "Title", "BALL SHOP", vec2(0, -115), vec2(560, 130), st::headingSize, st::text, true);
    auto* titleRect = title.gameObject().get<vx::RectTransform>();
    titleRect->anchorMin = titleRect->anchorMax = vec2(0.5f, 1.0f);

    kit::ButtonLook back{st::secondary, "back", "", st::buttonSize, st::white};
    auto& backButton = kit::button(root, "BackButton", vec2(-st::margin - 75, -115), vec2(150), back, shop, "Back_btn");
    auto* backRect = backButton.gameObject().get<vx::RectTransform>();
    backRect->anchorMin = backRect->anchorMax = vec2(1.0f, 1.0f);

    kit::ButtonLook earn{st::secondary, "video", "FREE GEMS", st::buttonSize, st::secondaryText};
    kit::button(root, "EarnGemsButton", vec2(-kBottomButton.x / 2 - 20, kBottomRow), kBottomButton, earn, shop,
                "Earngemes");
    root.add<SkinCellLooks>();
}

// One cell: the skin picture (0), the lock or video badge at its top left (1), the highlight (2),
// a bar along the bottom, and the in-use check mark at the top right (3). The shop screen
// colours the highlight and shows the check.
void buildSkinButton(vx::GameObject& root) {
    root.add<vx::RectTransform>();  // the grid sizes and places it
    kit::picture(root, "card", st::cardEdge);
    root.add<vx::Button>();
    root.add<BallSkinButtonHandler>();

    decoration(insetStretch(root, "Skin", 0.12f).gameObject(), "circle", st::white);

    auto& badge = kit::element(root, "Badge", vec2(52, -52), vec2(72), vec2(0.0f, 1.0f)).gameObject();
    decoration(badge, "lock", st::accent);

    // A bar under the ball, as a chosen tab is marked: a frame round the cell would read as a
    // second focus ring.
    auto& marker = kit::element(root, "Marker", vec2(0), vec2(0)).gameObject();
    auto* bar = marker.get<vx::RectTransform>();
    bar->anchorMin = vec2(0.22f, 0.05f);
    bar->anchorMax = vec2(0.78f, 0.115f);
    decoration(marker, "button", st::accent);
    marker.setActive(false);

    auto& check = kit::element(root, "InUse", vec2(-44, -44), vec2(68), vec2(1.0f)).gameObject();
    decoration(check, "circle", st::success);
    decoration(kit::element(check, "Mark", vec2(0), vec2(44)).gameObject(), "check", st::white);
    check.setActive(false);
}

}  // namespace

const std::vector<std::shared_ptr<const vx::Texture>>& skinTextures() {
    static const std::vector<std::shared_ptr<const vx::Texture>> textures = [] {
        std::vector<std::shared_ptr<const vx::Texture>> list;
        for (int n = 0; n < art::skinCount(); ++n) list.push_back(art::skin(n));
        return list;
    }();
    return textures;
}

const std::vector<int>& skinPrices() {
    // A run brings in a handful of gems, so the first skins are a few runs away; two need a video.
    constexpr int video = ShopScreenManager::kVideoPrice;
    static const std::vector<int> prices{0, 20, 40, video, 60, 90, 120, video, 160, 200};
    return prices;
}

const vx::Template& shopScreen() {
    static const vx::Template t{"ShopScreen", buildShop};
    return t;
}

const vx::Template& ballSkinButton() {
    static const vx::Template t{"BallSkinButton", buildSkinButton};
    return t;
}

void setShop(GameManager& game) {
    game.shopscreen = &shopScreen();
    game.texturelist = skinTextures();
}

}  // namespace content

}  // namespace vx::game
