// The scene at launch. Creation order is wake order: the counters come before the game
// controller, whose creation hook reads the gem balance through them.
#include <functional>
#include <memory>
#include <vector>

#include "game/ads/ads_manager.h"
#include "game/audio/audio_manager.h"
#include "game/content/earn_screens.h"
#include "game/content/flow_screens.h"
#include "game/content/game.h"
#include "game/content/music.h"
#include "game/content/playfield_scene.h"
#include "game/content/shop_screens.h"
#include "game/content/style.h"
#include "game/content/ui_kit.h"
#include "game/flow/game_manager.h"
#include "game/flow/safe_area_rect_transform.h"
#include "game/flow/score_gemes_increment_manager.h"
#include "engine/audio/audio.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"

namespace vx::game {

namespace content {
namespace {

namespace st = style;

void setScreens(GameManager& game) {
    game.toast = &toast();
    game.homeScreen = &homeScreen();
    game.continueGameoverScreen = &continueScreen();
    game.gameoverscreen = &gameOverScreen();
    game.settingScreen = &settingScreen();
    game.exitScreen = &exitScreen();
    setEarnScreen(game);
}

// Fog and the drifting background particles: both off until a run starts.
void buildAtmosphere(vx::World& world, GameManager& game) {
    auto& fogObject = world.create("Fog");
    auto& fog = fogObject.add<vx::Fog>();
    fog.color = st::background;
    fog.start = 30;
    fog.end = 140;
    fogObject.setActive(false);
    game.Fog = &fogObject;

    auto& particlesObject = world.create("BackgroundParticle");
    particlesObject.transform().setPosition({0, 6, 45});
    auto& particles = particlesObject.add<vx::ParticleRenderer>();
    particles.shape = vx::ParticleRenderer::Shape::Box;
    particles.boxSize = {34, 18, 70};
    particles.rate = 40;
    particles.lifetime = 3;
    particles.speed = 0.4f;
    particles.size = 0.08f;
    particles.sharedMaterial = std::make_shared<vx::Material>(vx::Material{"BackgroundParticle", st::gem, nullptr});
    particlesObject.setActive(false);
    game.backgroundParticle = &particlesObject;
}

// The gem balance at the top left; its frame grows with the number.
void buildGemCounter(vx::GameObject& mainCanvas, GameManager& game) {
    auto& frameRect = kit::element(mainCanvas, "GemCounter", glm::vec2(st::margin, -st::margin), glm::vec2(200, 110),
                                   glm::vec2(0, 1));
    frameRect.pivot = glm::vec2(0, 1);
    vx::GameObject& frame = frameRect.gameObject();
    kit::picture(frame, "button", st::rgb(0x0A0E1F, 0.7f)).raycastTarget = false;
    // The frame is the number's width plus 80: the icon's 70 on the left and 10 on the right.
    auto& icon = kit::element(frame, "GemIcon", glm::vec2(38, 0), glm::vec2(58), glm::vec2(0, 0.5f));
    kit::picture(icon.gameObject(), "gem", st::white).raycastTarget = false;
    game.gemsTarget = &icon;
    auto& count = kit::label(frame, "GemCount", "0", glm::vec2(70, 0), glm::vec2(120, 90), st::bodySize, st::gem, true);
    count.align = vx::Text::Align::Left;
    auto* countRect = count.gameObject().get<vx::RectTransform>();
    countRect->anchorMin = countRect->anchorMax = glm::vec2(0, 0.5f);
    countRect->pivot = glm::vec2(0, 0.5f);
    game.gemestext = &count;
}

// The interface: the root "Canvas" holds the main canvas, whose three children are the gem
// counter, the screen parent and the splash, in that order (later ones drawn on top).
void buildInterface(vx::World& world, GameManager& game) {
    auto& root = world.create("Canvas");
    root.add<vx::Canvas>();
    auto& mainCanvas = world.create("MainCanvas", &root.transform());
    kit::stretch(mainCanvas);
    mainCanvas.add<SafeAreaRectTransform>();
    game.maincanvas = &mainCanvas;

    buildGemCounter(mainCanvas, game);
    auto& screens = world.create("Screens", &mainCanvas.transform());
    kit::stretch(screens);
    game.screenParent = &screens;
    auto& splash = world.instantiate(splashScreen(), &mainCanvas.transform());
    splash.setActive(false);  // the ad manager shows it on its first frame
    game.splashScreen = &splash;
}

// The music source and the two sounds are children, so turning the sound off (deactivating
// the manager's object) silences all three.
void buildAudio(vx::World& world) {
    auto& object = world.create("AudioManager");
    auto& audio = object.add<AudioManager>();
    audio.Backgroungmusic = music::tracks();
    auto source = [&](const char* name, std::shared_ptr<const vx::AudioClip> clip) {
        auto& s = world.create(name, &object.transform()).add<vx::AudioSource>();
        s.clip = std::move(clip);
        return vx::Handle<vx::AudioSource>(&s);
    };
    audio.backgroundMusic1 = source("Music", nullptr);
    audio.scoreSound = source("ScoreSound", music::pointSound());
    audio.deathSound = source("DeathSound", music::deathSound());
    // Synthesised once the game is on screen, the tracks first.
    auto& upcoming = world.service<vx::Audio>().upcoming;
    upcoming = music::tracks();
    upcoming.insert(upcoming.end(), {music::pointSound(), music::deathSound()});
}

}  // namespace

std::vector<std::function<void()>> sceneSlices(vx::World& world, const GameSettings& settings) {
    auto game = std::make_shared<GameManager*>();
    return {
        [&world, game, settings] {
            world.openBuild();
            world.create("ScoreManager").add<Score_Gemes_Increment_Manager>();
            auto& manager = world.create("GameManager").add<GameManager>();
            manager.android_link = settings.androidLink;
            manager.ios_link = settings.iosLink;
            manager.web_link = settings.webLink;
            manager.web_game = settings.webGame;
            setScreens(manager);
            buildAtmosphere(world, manager);
            *game = &manager;
        },
        // The shop gives the controller its shopscreen template and the ball skins (texturelist).
        [game] { setShop(**game); },
        // The spawner, the ball, the track, the kill zone, the camera and the backdrop; the
        // controller gets its spawner, player, gameScreen and pausbuttonoverlayscreen.
        [&world, game] { buildPlayfield(world, **game); },
        [&world, game] { buildInterface(world, **game); },
        [&world] {
            buildAudio(world);
            world.create("AdsManager").add<AdsManager>();
        },
        [&world] { world.closeBuild(); },
    };
}

}  // namespace content

}  // namespace vx::game
