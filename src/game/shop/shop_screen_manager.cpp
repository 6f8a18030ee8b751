/*
 * Runs the ball shop from its saved record to the purchase. On start the lock states go into
 * ballSkinInfos, the screen's parts are found by position, and the grid gets a button for each
 * picture in Ballskins. The skin's name ties these together: it is the record's key, the button's
 * object name and, read as a number, the place in the price and texture lists. The buy button's
 * text decides what a press does, and previousSelectedBallSkin tells which skin it concerns.
 */
#include "game/shop/shop_screen_manager.h"

#include <optional>

#include <spdlog/spdlog.h>

#include "game/ads/ads_manager.h"
#include "game/flow/feedback.h"
#include "game/flow/game_manager.h"
#include "game/flow/platform_access.h"
#include "game/flow/score_gemes_increment_manager.h"
#include "game/flow/tostscript.h"
#include "engine/render/render.h"
#include "engine/render/texture.h"
#include "engine/ui/ui.h"
#include "game/shop/ball_skin_button_handler.h"
#include "game/flow/vocabulary.h"
#include "game/flow/reading.h"

namespace vx::game {

namespace {

using Status = ShopScreenManager::BallSkinStatus;

// Hands out a reference, so the fallback has to outlive the call: without a GameManager, callers
// get the static empty list and see no skins.
const std::vector<std::shared_ptr<const vx::Texture>>& skinTextures() {
    static const std::vector<std::shared_ptr<const vx::Texture>> none;
    auto* game = GameManager::inst.need();
    return game ? game->texturelist : none;
}

}  // namespace

const vx::Operations& ShopScreenManager::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(Buybtn),
        VX_OPERATION(Earngemes),
        VX_OPERATION(Back_btn),
        VX_OPERATION(Unlockskin),
        VX_OPERATION(Import_playtext_in_buybutton),
        VX_OPERATION(SaveData),
        VX_OPERATION(LoadData),
        VX_OPERATION(Set_Cellsize),
    });
    return ops;
}

void ShopScreenManager::awake() { inst = this; }

// The order matters: the badges set by InsertBallSkins need the states from LoadData, and both
// grid steps use the handles set by findParts.
void ShopScreenManager::start() {
    if (!flow::prefsOf(world()).has(GameManager::ballShopDataKey)) createRecord();
    LoadData();
    findParts();
    Set_Cellsize();
    InsertBallSkins();
}

// ---- the record ----

void ShopScreenManager::createRecord() {
    const auto& textures = skinTextures();
    if (textures.empty()) {
        // An empty record would be kept for good and lock even the default skin.
        spdlog::error("the shop has no skin textures; its record is not created");
        return;
    }
    ballSkinInfos.clear();
    // The right side of the assignment is evaluated before operator[] adds the name, so empty()
    // holds only for the first texture; this is why the map is cleared above. Names "0", "1", "2"
    // give {"0":1,"1":0,"2":0}.
    for (const auto& texture : textures)
        ballSkinInfos[texture->name] = ballSkinInfos.empty() ? Status::Unlock : Status::Lock;
    SaveData();
}

void ShopScreenManager::SaveData() {
    flow::prefsOf(world()).setString(GameManager::ballShopDataKey, recordText(ballSkinInfos));
}

// A record with an error is rebuilt even when some members were read; otherwise the map is
// replaced whole.
void ShopScreenManager::LoadData() {
    std::string text = flow::prefsOf(world()).getString(GameManager::ballShopDataKey);
    Record read = readRecord(text);
    if (!read.error.empty()) return rebuildUnreadableRecord(text, read);
    ballSkinInfos = std::move(read.infos);
}

// The player keeps the default skin, the selected one, and every skin the text still clearly
// lists as unlocked; the text itself is kept aside for whoever looks into it.
void ShopScreenManager::rebuildUnreadableRecord(const std::string& text, const Record& read) {
    vx::Prefs& prefs = flow::prefsOf(world());
    prefs.setString(prefkey::ballShopDataBackup, text);
    spdlog::error("the ball shop record could not be read ({}); kept under '{}' and rebuilt", read.error,
                  prefkey::ballShopDataBackup);
    std::string selected = prefs.getString(GameManager::selectedBallPreferenceKey);
    ballSkinInfos.clear();
    // Only names in the texture list enter the new record. With textures "0" to "2" and "0"
    // selected, {"0":1,"1":1,"2":"x"} is refused because of "x", yet "1" was read and stays
    // unlocked: {"0":1,"1":1,"2":0}.
    for (const auto& texture : skinTextures()) {
        const std::string& skin = texture->name;
        auto listed = read.infos.find(skin);
        bool listedUnlocked = listed != read.infos.end() && listed->second == Status::Unlock;
        ballSkinInfos[skin] = skin == "0" || skin == selected || listedUnlocked ? Status::Unlock : Status::Lock;
    }
    SaveData();
}

// Compares with Unlock instead of testing for non-zero: readRecord keeps a state such as 2 as it
// stands, and it counts as locked.
bool ShopScreenManager::isUnlocked(std::string_view skin) const {
    auto it = ballSkinInfos.find(std::string(skin));
    return it != ballSkinInfos.end() && it->second == Status::Unlock;
}

// The name is the index into price. With a list of 0, 100, 999, skin "1" costs 100, "2" is a video
// skin, and "3" lies past the end, so it is logged and gets 999.
int ShopScreenManager::priceOf(std::string_view skin) const {
    auto index = wholeNumber(skin);
    if (!index || *index < 0 || *index >= static_cast<int>(price.size())) {
        spdlog::error("skin '{}' has no price; it can only be unlocked by video", skin);
        return kVideoPrice;
    }
    return price[*index];
}

std::string ShopScreenManager::selectedSkin() const {
    std::string selected = flow::prefsOf(world()).getString(GameManager::selectedBallPreferenceKey);
    return textureIndexOf(selected) >= 0 ? selected : "0";
}

int ShopScreenManager::textureIndexOf(std::string_view skin) {
    const auto& textures = skinTextures();
    for (std::size_t i = 0; i < textures.size(); ++i)
        if (textures[i] && textures[i]->name == skin) return static_cast<int>(i);
    return -1;
}

// Takes -1 as well, so a caller can pass on a failed lookup: it is logged and the ball is not
// touched.
void ShopScreenManager::applyToBall(int textureIndex) {
    const auto& textures = skinTextures();
    if (textureIndex < 0 || textureIndex >= static_cast<int>(textures.size())) {
        spdlog::error("no ball texture at position {}", textureIndex);
        return;
    }
    if (auto* game = GameManager::inst.get()) game->putSkinOnBall(textures[textureIndex]);
}

// ---- the screen ----

void ShopScreenManager::findParts() {
    // Parts are found by child position, so reordering the layout breaks the shop. The scroll view
    // is child 0 and holds the viewport (0, with the content as its 0) and the buy button (1),
    // which holds the label (0, with the gem image as its 0) and the unlock text (1).
    vx::Transform& root = transform();
    auto childOf = [](vx::Transform* parent, int index) -> vx::GameObject* {
        vx::Transform* child = parent ? parent->child(index) : nullptr;
        return child ? &child->gameObject() : nullptr;
    };
    scrollView = childOf(&root, 0);
    vx::Transform* scroll = scrollView ? &scrollView.get()->transform() : nullptr;
    vx::GameObject* viewport = childOf(scroll, 0);
    content = childOf(viewport ? &viewport->transform() : nullptr, 0);
    buyButton = childOf(scroll, 1);
    vx::Transform* buy = buyButton ? &buyButton.get()->transform() : nullptr;
    vx::GameObject* label = childOf(buy, 0);
    price_Watch_Text = label ? label->get<vx::Text>() : nullptr;
    buyGemsImg = childOf(label ? &label->transform() : nullptr, 0);
    unlockBallText = childOf(buy, 1);
    // A missing scroll view or buy button leaves at least one of these four null too, so checking
    // them is enough.
    if (!content || !price_Watch_Text || !buyGemsImg || !unlockBallText)
        spdlog::error("the shop screen '{}' is not laid out as the shop expects", gameObject().name);
}

void ShopScreenManager::Set_Cellsize() {
    auto* area = scrollView.need();
    auto* rect = area ? area->get<vx::RectTransform>() : nullptr;
    auto* grid = content ? content.get()->get<vx::GridLayoutGroup>() : nullptr;
    if (!rect || !grid) {
        spdlog::error("the shop has no grid to size");
        return;
    }
    glm::vec2 size = rect->localSize();
    // A third of what the shorter side leaves after 200, at most 300. An area of 1000 by 1600
    // gives 800 / 3, about 267; 1300 by 1600 would give 367 and is held at 300.
    float side = std::min((std::min(size.x, size.y) - 200) / 3, 300.0f);
    grid->cellSize = glm::vec2(side);
    // The columns sit in the middle of the area, whatever size the cells came out.
    float used = grid->columns * side + (grid->columns - 1) * grid->spacing.x;
    // With 3 columns of 300 and a spacing of 20, 940 is used; a width of 1300 leaves 360, so the
    // padding is 180.
    grid->padding.x = std::max(0.0f, (size.x - used) / 2);
}

void ShopScreenManager::InsertBallSkins() {
    Import_playtext_in_buybutton();
    auto* grid = content.need();
    if (!grid || !ballskinbutton) {
        spdlog::error("the shop has no grid or no skin button to fill it with");
        return;
    }
    std::string selected = selectedSkin();
    for (const auto& picture : Ballskins) {
        const std::string& skin = picture->name;
        vx::GameObject& button = world().instantiate(*ballskinbutton, &grid->transform());
        // Buybtn and Unlockskin read the skin back from this object name, so it has to equal the
        // record's key.
        button.name = skin;
        // Children 0, 1 and 2 are picture, badge and marker. All buttons come from one template,
        // so the first that lacks them ends the filling.
        if (button.transform().childCount() < 3) {
            spdlog::error("the skin button has no picture, badge and marker to fill");
            return;
        }
        vx::GameObject& badge = button.transform().child(1)->gameObject();
        if (isUnlocked(skin)) {
            badge.setActive(false);
        } else if (auto* image = badge.get<vx::Image>()) {
            image->sprite = priceOf(skin) == kVideoPrice ? videosprite : locksprite;
        }
        if (skin == selected) {
            button.transform().child(2)->gameObject().setActive(true);
            // Gives Buybtn and Unlockskin a skin to act on before the first click. When no picture
            // bears the selected name, the slot is left as it was.
            previousSelectedBallSkin = button.get<BallSkinButtonHandler>();
        }
        if (auto* image = button.transform().child(0)->gameObject().get<vx::Image>()) image->sprite = picture;
    }
}

void ShopScreenManager::Import_playtext_in_buybutton() {
    if (auto* text = unlockBallText.need()) text->setActive(false);
    if (auto* gem = buyGemsImg.need()) gem->setActive(false);
    if (auto* label = price_Watch_Text.need()) {
        label->text = "Play";
        if (auto* rect = label->gameObject().get<vx::RectTransform>()) rect->anchoredPosition = glm::vec2(0.0f);
    }
}

// ---- buttons ----

void ShopScreenManager::Buybtn() {
    // The label is the button's state: "Watch" asks for a rewarded video, "Play" starts the game,
    // and other text is taken as a gem price. Rewording a label therefore changes what a press
    // does.
    auto* label = price_Watch_Text.need();
    if (!label) return;
    if (label->text == "Watch") {
        auto* ads = AdsManager::inst.need();
        if (!ads || !ads->showRewardVideo(advert::ballskinbuy)) showToast(toast::fetchingVideo);
    } else if (label->text == "Play") {
        if (auto* game = GameManager::inst.need()) game->StartButton();
    } else {
        auto* highlighted = previousSelectedBallSkin.need();
        auto* gems = Score_Gemes_Increment_Manager::Inst.need();
        if (!highlighted || !gems) return;
        if (gems->Gemes() >= priceOf(highlighted->gameObject().name))
            Unlockskin();
        else
            showToast(toast::notEnoughGemesForSkin);
    }
}

void ShopScreenManager::Unlockskin() {
    auto* highlighted = previousSelectedBallSkin.need();
    if (!highlighted) return;
    std::string skin = highlighted->gameObject().name;
    vx::Prefs& prefs = flow::prefsOf(world());
    // Paid and unlocked together: a game killed in between must not keep the gems and lose the skin.
    prefs.batch([&] {
        // The price on display is what is paid; "Watch" (and "Play", already unlocked) cost nothing.
        if (auto* label = price_Watch_Text.get())
            if (auto cost = wholeNumber(label->text))
                if (auto* gems = Score_Gemes_Increment_Manager::Inst.need()) {
                    gems->addGemes(-*cost);
                    showGemChange(-*cost);
                }
        ballSkinInfos[skin] = Status::Unlock;
        SaveData();
        prefs.setString(GameManager::selectedBallPreferenceKey, skin);
    });
    if (auto* badge = highlighted->video_lock_img_container.need())
        badge->setActive(false);
    auto* picture = highlighted->ballskinbtnimage.get();
    celebrate(highlighted->gameObject(), highlighted->Outline_and_checkmark.get(),
              picture ? &picture->gameObject() : nullptr);
    // The name saved in the batch is used directly as a position: skin "3" puts texturelist[3] on
    // the ball, so names and positions have to agree. A name that is no number becomes -1, which
    // applyToBall refuses.
    applyToBall(wholeNumber(prefs.getString(GameManager::selectedBallPreferenceKey)).value_or(-1));
    // Has to follow the batch, which still reads the price from the label.
    Import_playtext_in_buybutton();
}

void ShopScreenManager::Earngemes() {
    auto* ads = AdsManager::inst.need();
    if (!ads || !ads->showRewardVideo(advert::earngemes)) showToast(toast::fetchingVideoEarnGemes);
}

void ShopScreenManager::Back_btn() {
    // The back key and the back button can land in one frame; the shop leaves once.
    if (gameObject().destroyRequested()) return;
    if (world().random().range(0, 3) == 1)
        if (auto* ads = AdsManager::inst.need()) ads->ShowInterstitial(advert::shopscreen);
    if (auto* game = GameManager::inst.need()) {
        game->moveMainCanvasChild(GameManager::kCanvasMiddle, GameManager::kCanvasBottom);
        if (auto* home = game->startPanel.need()) home->setActive(true);
    }
    // Comes last; from here on destroyRequested() holds and a second call returns at the top.
    world().destroy(gameObject());
}


}  // namespace vx::game
