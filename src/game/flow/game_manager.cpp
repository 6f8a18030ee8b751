#include "game/flow/game_manager.h"

#include <spdlog/spdlog.h>

#include "game/ads/ads_manager.h"
#include "game/audio/audio_manager.h"
#include "game/earn/earn_screen_manager.h"
#include "game/flow/countdowntimer.h"
#include "game/flow/feedback.h"
#include "game/flow/game_over_screen_control.h"
#include "game/flow/platform_access.h"
#include "game/flow/reading.h"
#include "game/flow/run_state.h"
#include "game/flow/score_gemes_increment_manager.h"
#include "game/flow/tostscript.h"
#include "engine/core/assert.h"
#include "engine/core/compat.h"
#include "engine/audio/audio.h"
#include "engine/os/os.h"
#include "engine/render/render.h"
#include "engine/replay/replay.h"
#include "engine/ui/ui.h"
#include "game/playfield/game_play_screen_manager.h"
#include "game/playfield/player_manager.h"
#include "game/playfield/spawner.h"
#include "game/shop/shop_screen_manager.h"
#include "game/flow/vocabulary.h"

namespace vx::game {

namespace {

void stopMusicSequence() {
    if (auto* audio = AudioManager::inst.need()) audio->stopAllRoutines();
}

void sweepSpawned() {
    if (auto* spawner = Spawner::inst.need()) spawner->Destroy_All_Clone_at_gameover();
}

void spawnWave() {
    if (auto* spawner = Spawner::inst.need()) spawner->Spawn();
}

Score_Gemes_Increment_Manager* counters() {
    return Score_Gemes_Increment_Manager::Inst.need();
}

vx::Recorder* recorderOf(vx::World& world) { return world.find<vx::Recorder>(); }

}  // namespace

const vx::Operations& GameManager::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(Instantiate_Homescreen),
        VX_OPERATION(Instantiate_Gamescreen),
        VX_OPERATION(Instantiate_ContinueScreen),
        VX_OPERATION(Instantiate_Gameoverscreen),
        VX_OPERATION(Instantiate_Tost),
        VX_OPERATION(MoreGamesBtn),
        VX_OPERATION(Setting_Button),
        VX_OPERATION(StartButton),
        VX_OPERATION(RestartButton),
        VX_OPERATION(Game_Restart),
        VX_OPERATION(Home_Button),
        VX_OPERATION(StartPanelActivation),
        VX_OPERATION(ShopBackButton),
        VX_OPERATION(Shop_btn),
        VX_OPERATION(Continuepanelactivation),
        VX_OPERATION(Continue_Play_Start),
        VX_OPERATION(Continue_with_gemes_button),
        VX_OPERATION(Continue_with_video_button),
        VX_OPERATION(No_thax_button),
        VX_OPERATION(EndPanelActivation),
        VX_OPERATION(GameStartAudioCheck),
        VX_OPERATION(SetGemesTextWidth),
        VX_OPERATION(Share_Btn),
        VX_OPERATION(RateUs_Btn),
        VX_OPERATION(WatchLastRun),
        VX_OPERATION(WatchBestRun),
        VX_OPERATION(Pause_game),
    });
    return ops;
}

// ---- lifecycle ----

void GameManager::awake() {
    inst = this;
    auto& recorded = world().service<vx::ReplayOutcomeSource>();
    recorded.read = [self = vx::Handle<GameManager>(this)] {
        auto* gems = Score_Gemes_Increment_Manager::Inst.get();
        auto* game = self.get();
        return vx::ReplayOutcome{gems ? gems->score : 0, gems ? gems->Gemes() : 0, game ? game->deaths_ : 0};
    };
    recorded.fingerprint = [self = vx::Handle<GameManager>(this)] {
        auto* game = self.get();
        auto* ball = game ? game->player.get() : nullptr;
        glm::vec3 at = ball ? ball->transform().position() : glm::vec3(0);
        return std::uint64_t(vx::bitCast<std::uint32_t>(at.x)) << 32 | vx::bitCast<std::uint32_t>(at.y);
    };
    if (auto* os = world().find<vx::Os>()) os->setFeedbackListener(showToast);  // a share copied to the clipboard, say
    if (gameShareMsg.empty())
        gameShareMsg =
            "What an awesome trading game!\nVery funny, exciting, and challenging!\nCheck it Out #Velorix\n\n"
            "Android :\n" +
            android_link + "\n\nIOS :\n" + ios_link + (web_link.empty() ? "" : "\n\nIn your browser :\n" + web_link);
    if (auto* text = gemestext.need())
        if (auto* gems = counters()) text->text = std::to_string(gems->Gemes());
}

void GameManager::start() {
    invoke("SetGemesTextWidth", 0.008);
    vx::Prefs& prefs = flow::prefsOf(world());
    if (!prefs.has(prefkey::firstTimeOpen)) {
        // Together: a first launch cut short is done again on the next, never left half done.
        prefs.batch([&] {
            prefs.setInt(prefkey::firstTimeOpen, 1);
            prefs.setString(selectedBallPreferenceKey, "0");
        });
    }
    GameStartAudioCheck();
    applySelectedSkin();
}

void GameManager::update() {
    if (world().input().keyDown(vx::Key::Back)) handleBackKey();
    showNextToast();
}

void GameManager::onApplicationPause(bool paused) {
    // Under the exit dialog time already stands still, and the pause toggle, which goes by the
    // time scale, would take the trip to the background for a resume.
    if (!paused || !runState().playing()) return;
    world().findObjectOfType<GamePlayScreenManager>()->PausePlayBtn();
}

void GameManager::handleBackKey() {
    if (auto* splash = splashScreen.get(); splash && splash->activeInHierarchy()) return;
    if (endPanel) {
        world().setTimeScale(1);
        Home_Button();
    } else if (moreGamePanel) {
        world().setTimeScale(1);
        if (auto* earn = EarnScreenManager::inst.need()) earn->DestroyThis();
    } else if (settingpanel) {
        world().destroy(*settingpanel.get());
    } else if (exitpanel) {
        // Over the bare home screen the dialog stopped time too: closing it starts time again,
        // as its no button does, or toasts and the pending advert loads would stay frozen.
        const RunState run = runState();
        if (!run.gameScreen) {
            world().setTimeScale(1);
        } else if (!run.pausedByPlayer) {
            world().setTimeScale(1);
            AudioManager::releaseMusic();
        }
        world().destroy(*exitpanel.get());
    } else if (shopscreenpanel) {
        if (auto* shop = ShopScreenManager::inst.need()) shop->Back_btn();
    } else {
        world().setTimeScale(0);
        if (auto* dialog = createScreen(exitScreen, "GameManager.exitScreen")) exitpanel = dialog;
        setFog(false);
    }
}

// ---- screens ----

vx::GameObject* GameManager::createScreen(const vx::Template* recipe, std::string_view what) {
    if (!recipe) {
        vx::logMissing(what);
        return nullptr;
    }
    auto* parent = screenParent.need();
    auto& screen = world().instantiate(*recipe, parent ? &parent->transform() : nullptr);
    // A message stays readable over whatever screen opens while it is up.
    if (auto* live = Toast.get()) live->transform().setAsLastSibling();
    return &screen;
}

void GameManager::showScreen(const vx::Template* recipe, vx::Handle<vx::GameObject>& handle, std::string_view what) {
    if (handle) return;
    if (auto* screen = createScreen(recipe, what)) handle = screen;
}

void GameManager::Instantiate_Homescreen() { showScreen(homeScreen, startPanel, "GameManager.homeScreen"); }
void GameManager::Instantiate_Gamescreen() { showScreen(gameScreen, gamepanel, "GameManager.gameScreen"); }
void GameManager::Instantiate_ContinueScreen() {
    showScreen(continueGameoverScreen, continuepanel, "GameManager.continueGameoverScreen");
}
void GameManager::Instantiate_Gameoverscreen() { showScreen(gameoverscreen, endPanel, "GameManager.gameoverscreen"); }
void GameManager::Instantiate_Tost() { showScreen(toast, Toast, "GameManager.toast"); }

void GameManager::queueToast(std::string text) {
    auto* live = Toast ? Tostscript::Instance.get() : nullptr;
    auto* liveText = live ? live->toastText.get() : nullptr;
    const std::string* newest = !pendingToasts.empty() ? &pendingToasts.back() : liveText ? &liveText->text : nullptr;
    if (newest && *newest == text) return;
    pendingToasts.push_back(std::move(text));
    showNextToast();
}

// A toast under a full-screen advert would fade out unseen, so a reward's message waits for
// the advert to close.
void GameManager::showNextToast() {
    if (pendingToasts.empty() || Toast) return;
    if (auto* ads = AdsManager::inst.get(); ads && ads->advertOnShow()) return;
    Instantiate_Tost();
    if (auto* live = Tostscript::Instance.need()) live->Show(pendingToasts.front());
    pendingToasts.pop_front();
}
void GameManager::MoreGamesBtn() { showScreen(moregamescreen, moreGamePanel, "GameManager.moregamescreen"); }
void GameManager::Setting_Button() { showScreen(settingScreen, settingpanel, "GameManager.settingScreen"); }

void GameManager::destroyIfLive(vx::Handle<vx::GameObject>& handle) {
    if (auto* object = handle.get()) world().destroy(*object);
}

// ---- the run ----

void GameManager::StartButton() {
    if (shopscreenpanel) {
        moveMainCanvasChild(kCanvasMiddle, kCanvasBottom);
        destroyIfLive(shopscreenpanel);
    }
    destroyIfLive(startPanel);
    shuffleMusic();
    world().setTimeScale(1);
    setBackgroundParticle(true);
    if (auto* audio = AudioManager::inst.need()) audio->PlayBackgroundMusic();
    setSpawnerEnabled(true);
    if (auto* gems = counters()) gems->score = 0;
    recordRun(true);
    spawnWave();
    Instantiate_Gamescreen();
    setFog(true);
}

void GameManager::recordRun(bool starts) {
    auto* recorder = recorderOf(world());
    if (!recorder || runRecorded_ == starts) return;
    runRecorded_ = starts;
    if (starts) {
        recorder->runStarted();
    } else {
        auto* gems = counters();
        recorder->runEnded(gems ? gems->score : 0);
    }
}

void GameManager::Game_Restart_And_Home_Button_Event() {
    if (auto* spawn = Spawner::inst.need()) {
        spawn->first_gemes_spawn = 1;
        spawn->timeBetweenSpawns = 2.2f;
    }
    if (auto* gems = counters()) {
        gems->score = 0;
        gems->currentlevelgemes = 0;
    }
    first_continue_score = 0;
    if (auto* ball = playerManager()) {
        ball->Enable_Player();
        ball->transform().setPosition(glm::vec3(0.0f));
    }
}

void GameManager::Home_Button() {
    recordRun(false);  // a run left from its pause
    if (auto* ball = playerManager()) {
        if (auto* trail = ball->trailRen.get()) trail->setEnabled(false);
        if (auto* particles = ball->particleRen.get()) particles->setEnabled(false);
    }
    Game_Restart_And_Home_Button_Event();
    setBackgroundParticle(false);
    if (auto* spawn = Spawner::inst.need()) {
        spawn->Destroy_All_Clone_at_gameover();
        spawn->cancelrunninginvok();
    }
    stopMusicSequence();
    destroyIfLive(gamepanel);
    destroyIfLive(endPanel);
    destroyIfLive(continuepanel);
    if (pausebtnoverlaypanel) {
        destroyIfLive(pausebtnoverlaypanel);
        moveMainCanvasChild(kCanvasTop, kCanvasBottom);
    }
    setSpawnerEnabled(false);
    Instantiate_Homescreen();
    setFog(false);
}

void GameManager::StartPanelActivation() {
    Instantiate_Homescreen();
    setFog(false);
    setSpawnerEnabled(false);
}

void GameManager::ShopBackButton() { StartPanelActivation(); }

void GameManager::Shop_btn() {
    if (auto* shop = createScreen(shopscreen, "GameManager.shopscreen")) shopscreenpanel = shop;
    if (auto* home = startPanel.get()) home->setActive(false);
    moveMainCanvasChild(kCanvasBottom, kCanvasMiddle);
}

void GameManager::Continuepanelactivation() {
    // One death per run: a second contact reported in the same step must not turn the offer
    // just made into a game over.
    if (continuepanel || endPanel) return;
    ++deaths_;
    auto* gems = counters();
    if (!gems) return;
    auto* ads = AdsManager::inst.get();
    bool videoReady = ads && ads->isRewardVideoLoaded();
    if (gems->score < addClamped(first_continue_score, game_over_score_limit) ||
        (gems->Gemes() < kContinuePrice && !videoReady)) {
        EndPanelActivation();
        return;
    }
    first_continue_score = gems->score;
    Continuepanelshow();
}

void GameManager::Continuepanelshow() {
    setBackgroundParticle(false);
    Instantiate_ContinueScreen();
    setFog(false);
    AudioManager::holdMusic();
    if (auto* countdown = Countdowntimer::inst.need()) countdown->startcountdown();
}

void GameManager::Continue_with_gemes_button() {
    sweepSpawned();
    auto* gems = counters();
    if (!gems) return;
    if (gems->Gemes() >= kContinuePrice) {
        // One action, one batch, as every payment: the resume and its price land together.
        flow::prefsOf(world()).batch([&] {
            Continue_Play_Start();
            gems->addGemes(-kContinuePrice);
        });
        showGemChange(-kContinuePrice);
    } else {
        showToast(toast::notEnoughGamesForContinue);
    }
}

void GameManager::Continue_with_video_button() {
    sweepSpawned();
    auto* ads = AdsManager::inst.need();
    if (!ads || !ads->showRewardVideo(advert::continuescreen)) {
        showToast(toast::fetchingVideo);
        return;
    }
    // The game keeps running under the video, so the offer must not run out while it plays:
    // the video's reward or its early close decides instead.
    if (auto* countdown = Countdowntimer::inst.need()) countdown->stopcountdown();
}

void GameManager::No_thax_button() { EndPanelActivation(); }

void GameManager::Continue_Play_Start() {
    destroyIfLive(continuepanel);
    if (auto* ball = playerManager()) ball->Enable_Player();
    spawnWave();
    AudioManager::releaseMusic();
    setBackgroundParticle(true);
    setScoreText();
    setFog(true);
}

void GameManager::EndPanelActivation() {
    recordRun(false);
    destroyIfLive(continuepanel);
    setBackgroundParticle(false);
    Instantiate_Gameoverscreen();
    setFog(false);
    if (auto* audio = AudioManager::inst.need()) {
        if (auto* music = audio->backgroundMusic1.need()) music->stop();
        audio->stopAllRoutines();
    }
    if (auto* screen = endPanel.get())
        if (auto* control = screen->getInChildren<GameOverScreenControl>()) control->HighScoreCheck();
}

// One restart per game over: a second press in the same frame (a tap and a key, two fingers)
// or under the restart's advert would restart a run that is already live, or put the advert
// over it.
void GameManager::RestartButton() {
    vx::GameObject* screen = endPanel.get();
    if (!screen || screen->destroyRequested() || restartAwaitsAdvert_) return;
    sweepSpawned();
    if (world().random().range(0, 2) == 1) {
        auto* ads = AdsManager::inst.need();
        if (ads && ads->ShowInterstitial(advert::retry)) {
            restartAwaitsAdvert_ = true;
            return;
        }
        spdlog::debug("notloaded");
    }
    Game_Restart();
}

void GameManager::Game_Restart() {
    restartAwaitsAdvert_ = false;
    Game_Restart_And_Home_Button_Event();
    recordRun(true);
    destroyIfLive(endPanel);
    spawnWave();
    setBackgroundParticle(true);
    setFog(true);
    setScoreText();
    shuffleMusic();
    if (auto* audio = AudioManager::inst.need()) audio->PlayBackgroundMusic();
}

void GameManager::Pause_game() { world().setTimeScale(0); }

// ---- settings, gem counter, sharing ----

void GameManager::GameStartAudioCheck() {
    if (auto* audio = AudioManager::inst.need())
        audio->soundIsOn = flow::soundSettingIsOn(world());
}

void GameManager::applySelectedSkin() {
    if (texturelist.empty()) return;
    std::string stored = flow::prefsOf(world()).getString(selectedBallPreferenceKey);
    int index = wholeNumber(stored).value_or(-1);
    if (index < 0 || index >= static_cast<int>(texturelist.size())) {
        spdlog::error("selected ball '{}' is not a skin; showing skin 0", stored);
        index = 0;
    }
    putSkinOnBall(texturelist[index]);
}

void GameManager::putSkinOnBall(std::shared_ptr<const vx::Texture> skin) {
    auto* ball = player.need();
    auto* renderer = ball ? ball->get<vx::MeshRenderer>() : nullptr;
    if (renderer) renderer->material().mainTexture = std::move(skin);
}

void GameManager::SetGemesTextWidth() {
    if (auto* text = gemestext.need()) Containt_Size_Fitter(*text);
}

void GameManager::Containt_Size_Fitter(vx::Text& text) {
    auto* parent = text.transform().parent();
    auto* frame = parent ? parent->gameObject().get<vx::RectTransform>() : nullptr;
    if (!VX_ASSERT(frame, "gem counter '" + text.gameObject().name + "' has no frame to fit")) return;
    // The label fits its text, so its own width is the text's width. The frame's horizontal size
    // is its sizeDelta plus the span its anchors stretch over.
    float stretched = frame->localSize().x - frame->sizeDelta.x;
    frame->sizeDelta.x = text.preferredWidth() + 70 + 10 - stretched;
}

void GameManager::Share_Btn() { flow::osOf(world()).share(gameShareMsg, "Share your high score"); }

// The run's recording as the recorder last kept it, between frames (a snapshot taken now, in the
// middle of a frame, would end on a state no replay reaches). Without one the message goes alone.
void GameManager::shareRun() {
    auto* recorder = recorderOf(world());
    std::optional<std::string> run;
    try {
        if (recorder && !recorder->lastRunFile().empty() && !web_game.empty()) run = vx::encodeRecording(vx::readRecording(recorder->lastRunFile()));
    } catch (const vx::ReplayError& e) {
        spdlog::warn("the run is shared without its replay: {}", e.what());
    }
    if (!run) return Share_Btn();
    auto* gems = counters();
    std::string message = gameShareMsg + "\n\nWatch my run :\n" + vx::replayLink(web_game, *run);
    std::string file = "Velorix run, " + std::to_string(gems ? gems->score : 0) + " points" +
                       std::string(vx::kReplayExtension);
    flow::osOf(world()).shareWithFile(message, "Share your high score", file, *run);
}

void GameManager::RateUs_Btn() { flow::osOf(world()).openUrl(android_link); }

void GameManager::WatchLastRun() { watchRun(false); }

void GameManager::WatchBestRun() { watchRun(true); }

// Changes nothing in the game, kept files or not: a replay of this session, which has no files,
// must play on as the session did.
void GameManager::watchRun(bool best) {
    auto file = keptRun(best);
    if (!file) {
        spdlog::info("no {} run kept to watch", best ? "best" : "last");
        return;
    }
    flow::osOf(world()).watchReplay(*file);
}

std::optional<std::filesystem::path> GameManager::keptRun(bool best) const {
    auto* recorder = recorderOf(world());
    std::filesystem::path file = recorder ? (best ? recorder->bestRunFile() : recorder->lastRunFile()) : "";
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

// ---- helpers ----

PlayerManager* GameManager::playerManager() const {
    auto* ball = world().findObjectOfType<PlayerManager>();
    if (!ball) vx::logMissing("PlayerManager");
    return ball;
}

void GameManager::setFog(bool on) {
    if (auto* fog = Fog.need()) fog->setActive(on);
}

void GameManager::setBackgroundParticle(bool on) {
    if (auto* particles = backgroundParticle.need()) particles->setActive(on);
}

void GameManager::setSpawnerEnabled(bool enabled) {
    if (auto* spawn = Spawner::inst.need()) spawn->setEnabled(enabled);
}

void GameManager::moveMainCanvasChild(int from, int to) {
    auto* canvas = maincanvas.need();
    if (!canvas || from >= canvas->transform().childCount()) return;
    canvas->transform().child(from)->setSiblingIndex(to);
}

void GameManager::shuffleMusic() {
    auto* audio = AudioManager::inst.need();
    auto* spawn = Spawner::inst.need();
    if (audio && spawn) audio->list = spawn->GenerateRandom(0, static_cast<int>(audio->Backgroungmusic.size()));
}

void GameManager::setScoreText() {
    auto* screen = world().findObjectOfType<GamePlayScreenManager>();
    auto* text = screen ? screen->scoretext.need() : nullptr;
    auto* gems = counters();
    if (text && gems) text->text = std::to_string(gems->score);
}

}  // namespace vx::game
