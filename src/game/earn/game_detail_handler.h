// One entry of the earn-gems list: a promoted game's icon, title and description, and the row
// as one button with three states: install (opens its store page), claim (pays the printed
// reward once) and open (starts the game); where the system tells of no installed app (a web
// page) the row is only a link: open, to the store page, with no reward. The list gives it the
// position of the game it shows (show), again whenever the row is reused for another game as the
// list scrolls; it reads that game's data from the open earn screen. The state is derived
// afresh at each show, 0.4 s after a claim and on every focus change. A failed icon download is tried again after 1, 2, 4 ... up
// to 60 s while the network is reachable and the row shows that game.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "engine/core/scene.h"

namespace vx {
class Button;
class Image;
class ImageLoader;
struct Sprite;
struct Texture;
class Text;
}  // namespace vx

namespace vx::game {

class GameDetailHandler final : public vx::Component {
    VX_COMPONENT(GameDetailHandler)
public:
    std::string gamePackageName;
    vx::Handle<vx::Image> gameIcon;
    vx::Handle<vx::Text> gameName;
    vx::Handle<vx::Text> gameDescription;
    vx::Handle<vx::Button> gameInstallBtn;
    vx::Handle<vx::GameObject> installBtnImage;
    vx::Handle<vx::GameObject> claimBtnImage;
    vx::Handle<vx::GameObject> openBtnImage;

private:
    std::string thisGameName;
    int myIndex = -1;  // none until the list gives the row a game

public:
    std::string m_FolderName = "Crossvane";

    // The web address of the store, in front of "/store/apps/details?id=".
    static constexpr std::string_view kStoreAddress = "https://play.google.com";

    GameDetailHandler();
    ~GameDetailHandler() override;

    // Shows the listed game at that position: texts, state, icon, and the shine in step with
    // the rows before it. The row's earlier game, if any, leaves nothing behind.
    void show(int index);
    void LoadIconImage(bool m_UseCache, bool m_Replace);
    void SetUpShineEffect();
    void SetUpButtonClickListner();
    void SetupButtonImage(std::string_view btnName);
    void ClaimedReward();
    void GiveCoinToUser(int coinValue);
    void OpenApplication(const std::string& packageName);

    int index() const { return myIndex; }
    bool iconLoaded() const { return iconLoaded_; }
    int iconAttempts() const { return iconAttempts_; }
    // The reward as printed on the install image's label.
    std::string rewardLabel() const;

    const vx::Operations& operations() const override;

protected:
    void onApplicationFocus(bool focused) override;

private:
    void findParts();
    // The shines start `due` seconds from now, or ran that long ago when it is negative.
    void startShines(double due);
    void playShines(double from);
    // Back to the template's blank icon, with no download under way.
    void clearIcon();
    void openStorePage();
    void iconArrived(std::shared_ptr<const vx::Texture> picture);
    vx::Routine retryIconAfter(double seconds);
    // Android package names: letters, digits and '_' in at least two '.'-separated parts, each
    // starting with a letter. The id doubles as a preference key and a store query, so only
    // those take part; none of the game's own keys has that form.
    bool hasPackageName() const;

    std::unique_ptr<vx::ImageLoader> loader_;
    bool partsFound_ = false;
    std::shared_ptr<const vx::Sprite> blankSprite_;
    glm::vec4 blankColor_{1.0f};
    bool iconLoaded_ = false;
    int iconAttempts_ = 0;
    double nextRetry_ = 1;
};

}  // namespace vx::game
