// The ball shop: a grid of skin buttons, one buy button that acts on the highlighted skin (play,
// watch a video, or pay its price in gems), and the lock state of every skin, kept as a compact
// JSON record under "BallShopData". A record that cannot be read is kept aside and rebuilt.
// Reading the record is one pass over its text, whatever it holds: it is saved data that anything
// may have written, so its size and shape are checked before anything is built from it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/instance_slot.h"
#include "engine/core/scene.h"

namespace vx {
class Text;
struct Sprite;
}  // namespace vx

namespace vx::game {

class BallSkinButtonHandler;

class ShopScreenManager final : public vx::Component {
    VX_COMPONENT(ShopScreenManager)
public:
    enum class BallSkinStatus { Lock = 0, Unlock = 1 };
    // Skin name to lock state, in the order the skins entered it (the record's member order).
    using SkinInfos = nlohmann::ordered_map<std::string, BallSkinStatus>;

    static inline vx::InstanceSlot<ShopScreenManager> inst;

    const vx::Template* ballskinbutton = nullptr;
    vx::Handle<vx::GameObject> content;
    vx::Handle<vx::GameObject> buyButton;
    vx::Handle<vx::GameObject> scrollView;
    vx::Handle<vx::GameObject> buyGemsImg;
    vx::Handle<vx::GameObject> unlockBallText;
    vx::Handle<vx::Text> price_Watch_Text;
    std::vector<std::shared_ptr<const vx::Sprite>> Ballskins;
    std::vector<int> price;
    std::shared_ptr<const vx::Sprite> locksprite;
    std::shared_ptr<const vx::Sprite> videosprite;
    static inline vx::InstanceSlot<BallSkinButtonHandler> previousSelectedBallSkin;
    SkinInfos ballSkinInfos;

    // The price that marks a skin unlocked by a rewarded video instead of gems.
    static constexpr int kVideoPrice = 999;
    // Far above any record the game writes (a few bytes a skin); a larger text is unreadable.
    static constexpr std::size_t kMaxRecordBytes = 64 * 1024;

    // A record's text as read: the members whose state is a whole number, in the text's order
    // (a repeated name keeps its first place and its last state), and why the record is
    // unreadable, empty when it is not. A text that is not one JSON object gives no members.
    struct Record {
        SkinInfos infos;
        std::string error;
    };
    static Record readRecord(std::string_view text);
    // The record's text: one object, no white space, members in order: {"0":1,"1":0}.
    static std::string recordText(const SkinInfos& infos);

    void Buybtn();
    void Earngemes();
    void Back_btn();
    void Unlockskin();
    void Import_playtext_in_buybutton();
    void SaveData();
    void LoadData();
    void Set_Cellsize();

    // Whether the record lists the skin as unlocked; a skin it does not list is locked.
    bool isUnlocked(std::string_view skin) const;
    // The price of a skin by name; the video price for a name the price list does not cover.
    int priceOf(std::string_view skin) const;
    // "SelectedBall", or "0" when it names no skin texture.
    std::string selectedSkin() const;

    // The position in GameManager::texturelist of the texture with that name, or -1.
    static int textureIndexOf(std::string_view skin);
    // Puts texturelist[index] on the ball's own material.
    static void applyToBall(int textureIndex);

    const vx::Operations& operations() const override;

protected:
    void awake() override;
    void start() override;

private:
    void InsertBallSkins();
    void createRecord();
    void rebuildUnreadableRecord(const std::string& text, const Record& read);
    void findParts();
};

}  // namespace vx::game
