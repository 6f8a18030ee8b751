// The game controller: owns every screen (created from templates under one screen parent into
// weak handles), the run's flow (start, continue offer, game over, restart, home), the back-key
// cascade, pausing on the application going to the background, sharing and rating.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/instance_slot.h"
#include "engine/core/scene.h"
#include "game/flow/vocabulary.h"

namespace vx {
class Text;
class RectTransform;
struct Texture;
}  // namespace vx

namespace vx::game {

class PlayerManager;

class GameManager final : public vx::Component {
    VX_COMPONENT(GameManager)
public:
    static inline vx::InstanceSlot<GameManager> inst;

    vx::Handle<vx::GameObject> backgroundParticle;
    vx::Handle<vx::GameObject> Fog;
    vx::Handle<vx::GameObject> spawner;
    const vx::Template* toast = nullptr;
    const vx::Template* homeScreen = nullptr;
    const vx::Template* gameScreen = nullptr;
    const vx::Template* continueGameoverScreen = nullptr;
    const vx::Template* gameoverscreen = nullptr;
    const vx::Template* settingScreen = nullptr;
    const vx::Template* moregamescreen = nullptr;
    const vx::Template* exitScreen = nullptr;
    vx::Handle<vx::GameObject> player;
    const vx::Template* shopscreen = nullptr;
    vx::Handle<vx::GameObject> maincanvas;
    const vx::Template* pausbuttonoverlayscreen = nullptr;
    vx::Handle<vx::GameObject> startPanel;
    vx::Handle<vx::GameObject> endPanel;
    vx::Handle<vx::GameObject> gamepanel;
    vx::Handle<vx::GameObject> continuepanel;
    vx::Handle<vx::GameObject> Toast;
    vx::Handle<vx::GameObject> shopscreenpanel;
    vx::Handle<vx::GameObject> pausebtnoverlaypanel;
    vx::Handle<vx::Text> gemestext;
    vx::Handle<vx::RectTransform> gemsTarget;
    bool modeIsNormal = true;
    bool is_pause = false;
    vx::Handle<vx::GameObject> screenParent;
    // The store pages, the game in a browser where the program gives it (for the share message),
    // and the web game a shared run's link plays in; content sets them from the game's settings
    // as it builds the scene.
    std::string android_link;
    std::string ios_link;
    std::string web_link;
    std::string web_game;
    std::string gameShareMsg;
    static constexpr std::string_view selectedBallPreferenceKey = prefkey::selectedBall;
    static constexpr std::string_view ballShopDataKey = prefkey::ballShopData;
    vx::Handle<vx::GameObject> splashScreen;

private:
    int first_continue_score = 0;
    bool restartAwaitsAdvert_ = false;  // the restart button showed its advert; its close restarts
    int deaths_ = 0;                    // this session's, for its recording's outcome
    bool runRecorded_ = false;          // the recording marks a run as going

public:
    int game_over_score_limit = 15;
    vx::Handle<vx::GameObject> exitpanel;
    vx::Handle<vx::GameObject> moreGamePanel;
    vx::Handle<vx::GameObject> settingpanel;
    std::vector<std::shared_ptr<const vx::Texture>> texturelist;

    // The price of a continue, in gems.
    static constexpr int kContinuePrice = 40;

    void Instantiate_Homescreen();
    void Instantiate_Gamescreen();
    void Instantiate_ContinueScreen();
    void Instantiate_Gameoverscreen();
    void Instantiate_Tost();
    // A message for the toast. Messages take turns: each gets a toast of its own, with the
    // toast's whole timeline, once the live one is gone and no advert covers the game. The
    // newest message, live or waiting, is not queued again.
    void queueToast(std::string text);
    // Positions among the main canvas's three children, drawn in this order (at launch: the gem
    // counter, the screen parent, the splash). The shop and the pause overlay move one and put
    // it back.
    static constexpr int kCanvasBottom = 0;
    static constexpr int kCanvasMiddle = 1;
    static constexpr int kCanvasTop = 2;
    void moveMainCanvasChild(int from, int to);
    void MoreGamesBtn();
    void Setting_Button();

    void StartButton();
    void RestartButton();
    void Game_Restart();
    void Home_Button();
    void StartPanelActivation();
    void ShopBackButton();
    void Shop_btn();
    void Continuepanelactivation();
    void Continue_Play_Start();
    void Continue_with_gemes_button();
    void Continue_with_video_button();
    void No_thax_button();
    void EndPanelActivation();
    void GameStartAudioCheck();
    void SetGemesTextWidth();
    void Containt_Size_Fitter(vx::Text& text);
    void Share_Btn();
    // The game-over share: the message with the run just played, as a link and as a file.
    void shareRun();
    void RateUs_Btn();
    // The run just played, or the best one, shown again as the system can (a window of its own
    // on the desktop); nothing where the session keeps no runs.
    void WatchLastRun();
    void WatchBestRun();
    // The file of the best or the last run, where one is kept.
    std::optional<std::filesystem::path> keptRun(bool best) const;
    void Pause_game();
    // Dresses the ball (`player`) in that skin texture.
    void putSkinOnBall(std::shared_ptr<const vx::Texture> skin);

    const vx::Operations& operations() const override;

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onApplicationPause(bool paused) override;

private:
    void Continuepanelshow();
    void Game_Restart_And_Home_Button_Event();
    void handleBackKey();
    // Marks the run's start or end in the session's recording.
    void recordRun(bool starts);
    void watchRun(bool best);
    // Creates a copy of the template under the screen parent; logs and gives nullptr without one.
    vx::GameObject* createScreen(const vx::Template* recipe, std::string_view what);
    // Creates the screen into its handle unless the handle's screen is live.
    void showScreen(const vx::Template* recipe, vx::Handle<vx::GameObject>& handle, std::string_view what);
    void destroyIfLive(vx::Handle<vx::GameObject>& handle);
    PlayerManager* playerManager() const;
    void setFog(bool on);
    void setBackgroundParticle(bool on);
    void setSpawnerEnabled(bool enabled);
    void applySelectedSkin();
    void shuffleMusic();
    void setScoreText();
    void showNextToast();

    std::deque<std::string> pendingToasts;
};

}  // namespace vx::game
