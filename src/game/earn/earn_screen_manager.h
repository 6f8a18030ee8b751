// The earn-gems screen: asks the promotion service for the studio's other games at most once a
// local day, keeps the last answer in the preference store, fills the four parallel lists the
// entries read, turns the loader while it waits, and answers whether an app is installed.
// The list builds rows only for the games in sight and half a screen above and below, and
// reuses them as it scrolls: a long list costs a frame no more than a short one.
// The request has a time limit (10 s to connect, 20 s in all) and ends with the screen. When no
// list comes (offline, a failed request, an answer that is no list) the loader stops and a line
// says why beside the share block; the next opening asks again as before.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/instance_slot.h"
#include "engine/core/scene.h"
#include "engine/net/http.h"
#include "engine/ui/ui.h"

namespace vx::game {

class GameDetailHandler;

// The last answer of the promotion service, kept under "JsonDataString".
struct SavedData {
    static std::string jsonDataString(vx::World& world);
    static void setJsonDataString(vx::World& world, std::string text);
};

class EarnScreenManager final : public vx::Component {
    VX_COMPONENT(EarnScreenManager)
public:
    enum class State { Loading, Listed, Empty, Stuck };

    // The service's address: the content gives it, from the game's settings.
    explicit EarnScreenManager(std::string serviceUrl) : ServiceURL(std::move(serviceUrl)) {}

    static inline vx::InstanceSlot<EarnScreenManager> inst;

private:
    vx::Handle<vx::GameObject> gameContent;
    vx::Handle<vx::GameObject> socialShareObj;

public:
    vx::Handle<vx::GameObject> loaderImage;
    // Says why no list came, beside the share block that works without one; hidden otherwise.
    vx::Handle<vx::Text> reasonText;
    static constexpr std::string_view kNoConnection = "No connection";
    static constexpr std::string_view kUnreachable = "Could not reach the games list";

private:
    std::string ServiceURL;

public:
    std::string privecyPolicyLink;
    std::string lastOpenDate;
    const vx::Template* gameDetailItemPrefab = nullptr;
    std::string url;
    std::vector<std::string> gameName;
    std::vector<std::string> gameDescription;
    std::vector<std::string> gameLink;
    std::vector<std::string> iconImageLink;

    // What the screen takes of an answer, each cut logged when it applies: no more games than a
    // player scrolls through, and no more of a title (one line) or a description (three lines)
    // than a row shows. Counted in characters, never cutting one in two.
    static constexpr std::size_t kMaxGames = 100;
    static constexpr std::size_t kMaxNameChars = 40;
    static constexpr std::size_t kMaxDescriptionChars = 120;

    // Above the first row, between rows and below the last, in reference units.
    float rowGap = 0;

    void GenerateList();
    void OpenPrivecyPolicy();
    void DestroyThis();
    // Whether that app is installed and can be started; anything else counts as not installed.
    bool TargetExists(std::string_view bundleID);

    State state() const { return state_; }
    // When the list came, on the clock of the scheduled operations: the rows' shines count from it.
    double listedAt() const { return listedAt_; }
    // Icons are kept as they arrive, so a row scrolled back into sight shows its icon at once.
    std::shared_ptr<const vx::Texture> arrivedIcon(int index) const;
    void keepIcon(int index, std::shared_ptr<const vx::Texture> picture);
    // The rows built, each showing the game at its index(); spare ones inactive.
    std::vector<GameDetailHandler*> rows() const;
    const std::string& serviceUrl() const { return ServiceURL; }
    vx::GameObject* content() const { return gameContent.get(); }
    vx::GameObject* shareBlock() const { return socialShareObj.get(); }

    const vx::Operations& operations() const override;

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onEnable() override;
    void onDisable() override;

private:
    // False when the text is not an answer; the fault has been logged.
    bool Processjson(const std::string& jsonString);
    vx::Routine WaitForRequest();
    // Loading over: the loader goes, the share block shows, and with it the reason when no list came.
    void finishLoading(State state, std::string_view reason = {});
    // Gives the rows to the games in sight (and half a screen either side), keeping the row
    // with the focus, and sets the list's height for every game.
    void showRowsInView();
    GameDetailHandler* newRow();
    void placeRow(GameDetailHandler& row, int index);

    State state_ = State::Loading;
    std::unique_ptr<vx::HttpTransfer> request_;
    vx::Handle<vx::ScrollRect> scroller_;
    std::vector<vx::Handle<GameDetailHandler>> rows_;
    std::vector<std::shared_ptr<const vx::Texture>> icons_;
    double listedAt_ = 0;
};

}  // namespace vx::game
