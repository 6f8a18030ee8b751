#include "game/content/playfield_scene.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include <glm/gtc/quaternion.hpp>

#include "game/content/art.h"
#include "game/content/style.h"
#include "game/content/ui_kit.h"
#include "game/flow/game_manager.h"
#include "engine/core/resources.h"
#include "engine/physics/physics.h"
#include "engine/render/meshes.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/playfield/game_bg_handler.h"
#include "game/playfield/game_play_screen_manager.h"
#include "game/playfield/lane_framing.h"
#include "game/playfield/moving_objects.h"
#include "game/playfield/player_manager.h"
#include "game/playfield/rule_hint.h"
#include "game/playfield/spawner.h"

namespace vx::game {

namespace content {
namespace {

namespace st = style;
using glm::vec2;
using glm::vec3;
using glm::vec4;

// Speeds. A push of 800 on a body of mass 1 over one 0.02 s physics step leaves it at 16 units
// a second: a wave spawned 42 units ahead reaches the ball in about 2.6 s, long enough to read
// it from the very first wave, and at the 1.0 s floor consecutive waves ride 16 units apart.
// Gems get the same push, so they keep their place between the waves.
constexpr float kPush = 800;
constexpr float kObstacleSize = 1.6f;  // a ball (1 across) still clears a neighbouring lane by 1.7
constexpr float kGemSize = 0.9f;
// A lane move: up and over in a quarter second, landing exactly on the next lane.
constexpr float kLaneClipSeconds = 0.25f;
constexpr float kLaneClipHeight = 1.1f;

// The materials the field shares, one set per world (the backdrop recolours them during play).
struct FieldMaterials final : vx::Service {
    std::shared_ptr<vx::Material> path = material("Path", st::white, art::laneTexture());
    std::shared_ptr<vx::Material> obstacle = material("Obstacle", st::white);
    std::shared_ptr<vx::Material> passed = material("PassedObstacle", st::rgb(0xFFFFFF, 0.35f));
    std::shared_ptr<vx::Material> gem = material("Gem", st::gem);
    std::shared_ptr<vx::Material> ripple = material("Ripple", st::rgb(0xFFFFFF, 0.6f));
    std::shared_ptr<vx::Material> burst = material("Burst", st::white);
    std::shared_ptr<vx::Material> gemBurst = material("GemBurst", st::gem);
    std::shared_ptr<const vx::Mesh> cube = vx::meshes::cube();
    std::shared_ptr<const vx::Mesh> sphere = vx::meshes::sphere();
    std::shared_ptr<const vx::Mesh> prism = vx::meshes::prism();
    // Each obstacle's shape is built turned back by the quarter turn the obstacle takes as it
    // starts, so that on the track a shape stands as the ball wears the shape of that name.
    std::shared_ptr<const vx::Mesh> cubeObstacle = standing("Cube", *cube);
    std::shared_ptr<const vx::Mesh> sphereObstacle = standing("Sphere", *sphere);
    std::shared_ptr<const vx::Mesh> prismObstacle = standing("Prism", *prism);
    std::shared_ptr<const vx::Mesh> gemMesh = vx::meshes::sphere(2, 4, "Gem");  // a diamond
    std::shared_ptr<const vx::Mesh> ring = vx::meshes::ring(0.35f, 0.5f, 32, "Ripple");

    static std::shared_ptr<vx::Material> material(std::string name, vec4 colour,
                                                  std::shared_ptr<const vx::Texture> texture = nullptr) {
        return std::make_shared<vx::Material>(vx::Material{std::move(name), colour, std::move(texture)});
    }
    // The turns are about one axis each, where glm's Euler order does not matter.
    static std::shared_ptr<const vx::Mesh> standing(std::string_view tag, const vx::Mesh& shape) {
        return vx::meshes::turned(shape, glm::inverse(glm::quat(glm::radians(ObstacleMovement::startTurn(tag)))));
    }
};

FieldMaterials& materials(vx::World& world) { return world.service<FieldMaterials>(); }

void meshBody(vx::GameObject& object, std::shared_ptr<const vx::Mesh> mesh, std::shared_ptr<vx::Material> material) {
    object.add<vx::MeshFilter>().mesh = std::move(mesh);
    object.add<vx::MeshRenderer>().sharedMaterial = std::move(material);
}

vx::Rigidbody& coastingBody(vx::GameObject& object) {
    auto& body = object.add<vx::Rigidbody>();
    body.mass = 1;
    body.drag = 0;
    body.useGravity = false;
    return body;
}

// ---- templates ----

const vx::Template& burst() {
    static const vx::Template t{"Burst", [](vx::GameObject& root) {
        auto& sparks = root.add<vx::ParticleRenderer>();
        sparks.sharedMaterial = materials(root.world()).burst;
        sparks.rate = 90;
        sparks.lifetime = 0.4f;
        sparks.speed = 5;
        sparks.size = 0.12f;
        sparks.radius = 0.3f;
        sparks.maxParticles = 40;
    }};
    return t;
}

// A death's outburst: the ball flies apart in large sparks, all at once.
const vx::Template& deathBurst() {
    static const vx::Template t{"DeathBurst", [](vx::GameObject& root) {
        auto& sparks = root.add<vx::ParticleRenderer>();
        sparks.sharedMaterial = materials(root.world()).burst;
        sparks.rate = 0;
        sparks.lifetime = 0.7f;
        sparks.speed = 7;
        sparks.size = 0.26f;
        sparks.radius = 0.45f;
        sparks.maxParticles = 60;
    }};
    return t;
}

const vx::Template& gemBurst() {
    static const vx::Template t{"GemBurst", [](vx::GameObject& root) {
        burst().build(root);
        root.get<vx::ParticleRenderer>()->sharedMaterial = materials(root.world()).gemBurst;
    }};
    return t;
}

const vx::Template& ripple() {
    static const vx::Template t{"Ripple", [](vx::GameObject& root) {
        meshBody(root, materials(root.world()).ring, materials(root.world()).ripple);
        root.transform().localScale = vec3(1.6f);
    }};
    return t;
}

const vx::Template& gemIcon() {
    static const vx::Template t{"FlyingGem", [](vx::GameObject& root) {
        auto& rect = root.add<vx::RectTransform>();
        rect.sizeDelta = vec2(80);
        kit::picture(root, "gem", st::white).raycastTarget = false;
        root.add<Gemesspritesanimation>();
    }};
    return t;
}

const vx::Template& gem() {
    static const vx::Template t{"Gem", [](vx::GameObject& root) {
        meshBody(root, materials(root.world()).gemMesh, materials(root.world()).gem);
        root.transform().localScale = vec3(kGemSize);
        coastingBody(root);
        root.add<vx::SphereCollider>().isTrigger = true;
        auto& control = root.add<GemesControl>();
        control.movementSpeed = kPush;
        control.collisioneffect = &gemBurst();
        control.gemessprite = &gemIcon();
    }};
    return t;
}

void obstacleBody(vx::GameObject& root, const char* tag, std::shared_ptr<const vx::Mesh> mesh, bool round) {
    root.tag = tag;
    meshBody(root, std::move(mesh), materials(root.world()).obstacle);
    root.transform().localScale = vec3(kObstacleSize);
    coastingBody(root);
    if (round)
        root.add<vx::SphereCollider>();
    else
        root.add<vx::BoxCollider>();
    root.add<ObstacleMovement>().movementSpeed = kPush;
}

const vx::Template& cubeObstacle() {
    static const vx::Template t{"CubeObstacle", [](vx::GameObject& root) {
        obstacleBody(root, "Cube", materials(root.world()).cubeObstacle, false);
    }};
    return t;
}

const vx::Template& sphereObstacle() {
    static const vx::Template t{"SphereObstacle", [](vx::GameObject& root) {
        obstacleBody(root, "Sphere", materials(root.world()).sphereObstacle, true);
    }};
    return t;
}

const vx::Template& prismObstacle() {
    static const vx::Template t{"PrismObstacle", [](vx::GameObject& root) {
        obstacleBody(root, "Prism", materials(root.world()).prismObstacle, false);
    }};
    return t;
}

// ---- scene objects ----

void buildSpawner(vx::World& world, GameManager& game) {
    auto& object = world.create("Spawner");
    auto& spawner = object.add<Spawner>();
    spawner.obstacles = {&cubeObstacle(), &sphereObstacle(), &prismObstacle()};
    spawner.gemes = &gem();
    for (int lane = -1; lane <= 1; ++lane) {
        auto& point = world.create("SpawnPoint" + std::to_string(lane + 1), &object.transform());
        point.transform().localPosition = vec3(field::laneWidth * static_cast<float>(lane), 0, field::spawnDistance);
        spawner.spawnPositions.push_back(&point);
    }
    game.spawner = &object;
}

vx::AnimationClip laneClip(std::string name, float fromX, float toX) {
    const float midX = (fromX + toX) / 2;
    return {std::move(name),
            {{0, vec3(fromX, 0, 0)},
             {kLaneClipSeconds / 2, vec3(midX, kLaneClipHeight, 0)},
             {kLaneClipSeconds, vec3(toX, 0, 0)}}};
}

void buildBall(vx::World& world, GameManager& game) {
    auto& ball = world.create("Player");
    ball.tag = "Player";
    FieldMaterials& m = materials(world);
    // The ball's own shape meshes: the player renames its third to "Prism".
    std::vector<std::shared_ptr<vx::Mesh>> shapes{vx::meshes::cube(), vx::meshes::sphere(), vx::meshes::prism()};
    ball.add<vx::MeshFilter>().mesh = shapes[1];
    ball.add<vx::MeshRenderer>().sharedMaterial = FieldMaterials::material("Ball", st::white, art::skin(0));
    auto& trail = ball.add<vx::TrailRenderer>();
    trail.material = FieldMaterials::material("Trail", st::rgb(0xFFFFFF, 0.7f));
    trail.time = 0.25f;
    trail.startWidth = 0.6f;
    auto& sparks = ball.add<vx::ParticleRenderer>();
    sparks.sharedMaterial = FieldMaterials::material("BallSparks", st::accent);
    sparks.rate = 30;
    sparks.lifetime = 0.5f;
    sparks.speed = 0.8f;
    sparks.size = 0.08f;
    sparks.radius = 0.4f;
    ball.add<vx::Rigidbody>().isKinematic = true;  // moved by its lane clips
    ball.add<vx::SphereCollider>().isTrigger = true;
    auto& clips = ball.add<vx::Animation>();
    const float w = field::laneWidth;
    clips.addClip(laneClip("FirstLeft", 0, -w));
    clips.addClip(laneClip("SecondLeft", w, 0));
    clips.addClip(laneClip("SecondRight", -w, 0));
    clips.addClip(laneClip("ThirdRight", 0, w));
    auto& player = ball.add<PlayerManager>();
    player.meshes = std::move(shapes);
    player.collisionParticle = &burst();
    player.deathBurst = &deathBurst();
    player.obstaclesDetactMat = m.passed;
    player.Ballriple = &ripple();
    game.player = &ball;
}

// The deck the ball runs on: its top at y = -0.4, so the resting ball (radius 0.5) touches it
// and a lane clip lifts it clear.
void buildTrack(vx::World& world) {
    auto& track = world.create("Track");
    track.tag = "Ground";
    meshBody(track, materials(world).cube, materials(world).path);
    track.transform().localPosition = vec3(0, -0.9f, 40);
    track.transform().localScale = vec3(3 * field::laneWidth, 1, 100);
    track.add<vx::BoxCollider>();
}

void buildKillZone(vx::World& world) {
    auto& zone = world.create("KillZone");
    zone.transform().localPosition = vec3(0, 0, field::killZoneZ);
    auto& box = zone.add<vx::BoxCollider>();
    box.isTrigger = true;
    box.size = vec3(4 * field::laneWidth, 8, 1);
    zone.add<ObjectDestroyer>();
}

// Behind and above the ball, looking down the track: on a 9:16 portrait screen all three lanes
// show at the ball with room to spare, the ball sits in the lower third and a new wave appears
// in the upper quarter; a narrower screen widens the view (LaneFraming). Its clips give a small
// kick at every point and a shake at a death.
void buildCamera(vx::World& world) {
    auto& object = world.create("Main Camera");
    object.tag = "MainCamera";
    const vec3 rest(0, 7, -11);
    object.transform().localPosition = rest;
    object.transform().localRotation = glm::quat(glm::radians(vec3(24, 0, 0)));
    auto& camera = object.add<vx::Camera>();
    camera.fieldOfView = 60;
    camera.backgroundColor = st::background;
    object.add<LaneFraming>();
    auto& clips = object.add<vx::Animation>();
    clips.addClip({"PointKick", {{0, rest}, {0.08f, rest + vec3(0, 0.15f, -0.35f)}, {0.24f, rest}}});
    // A death shakes it, hard at first and dying away.
    clips.addClip({std::string(PlayerManager::kDeathClip),
                   {{0, rest},
                    {0.03f, rest + vec3(0.45f, -0.25f, 0)},
                    {0.08f, rest + vec3(-0.4f, 0.22f, 0)},
                    {0.14f, rest + vec3(0.28f, -0.15f, 0)},
                    {0.21f, rest + vec3(-0.17f, 0.1f, 0)},
                    {0.29f, rest + vec3(0.08f, -0.05f, 0)},
                    {0.4f, rest}}});
}

void registerBackdrops(vx::World& world) {
    auto& resources = world.service<vx::Resources>();
    for (int n = 0; n < art::backdropCount(); ++n) {
        const std::string name = "NewSprite/bg" + std::to_string(n);
        resources.add<vx::Sprite>(name, std::make_shared<const vx::Sprite>(vx::Sprite{name, art::backdrop(n)}));
    }
}

void buildBackdrop(vx::World& world) {
    registerBackdrops(world);
    auto& object = world.create("Backdrop");
    object.transform().localPosition = vec3(0, 30, 170);
    auto layer = [&](const char* name, int order, float z) {
        auto& o = world.create(name, &object.transform());
        o.transform().localPosition = vec3(0, 0, z);
        o.transform().localScale = vec3(160, 284, 1);  // wider than the view at that distance
        auto& sprite = o.add<vx::SpriteRenderer>();
        sprite.sortingOrder = order;
        return vx::Handle<vx::SpriteRenderer>(&sprite);
    };
    object.add<CoverTheView>().size = vec2(160, 284);
    auto& handler = object.add<GameBGHandler>();
    handler.bgBack = layer("BackdropBack", -2, 1);
    handler.bgFront = layer("BackdropFront", -1, 0);
    handler.pathColors.assign(st::pathColors.begin(), st::pathColors.end());
    handler.pathmaterial = materials(world).path;
    handler.obstaclesMat = materials(world).obstacle;

    auto& tumbler = world.create("Tumbler");
    // Low in the sky left of the track, clear of the score and the screens' titles at the top.
    tumbler.transform().localPosition = vec3(-42, -34, 155);
    tumbler.transform().localScale = vec3(10);
    meshBody(tumbler, materials(world).prism, FieldMaterials::material("Tumbler", st::rgb(0x3A4680, 0.5f)));
    tumbler.add<Background>();
}

// ---- interface templates ----

// A dark halo behind a HUD element, so it reads over any backdrop; it never takes a press.
void halo(vx::GameObject& parent, std::string name, vec2 position, vec2 size, vec2 anchor) {
    auto& rect = kit::element(parent, std::move(name), position, size, anchor);
    kit::picture(rect.gameObject(), "halo", st::hudHalo).raycastTarget = false;
}

// A ring that marks a shape on the field for the rule hint; the hint sizes and moves it.
vx::RectTransform& hintMark(vx::GameObject& parent, std::string name) {
    auto& rect = kit::element(parent, std::move(name), vec2(0), vec2(0));
    kit::picture(rect.gameObject(), "ring", st::accent).raycastTarget = false;
    rect.gameObject().setActive(false);
    return rect;
}

// The first-run hint, low on the screen between the ball and the banner, clear of the pause
// button; the lane halves under it still take the finger.
void buildRuleHint(vx::GameObject& screen) {
    auto& root = kit::stretch(screen.world().create("RuleHint", &screen.transform()));
    auto& hint = root.gameObject().add<RuleHint>();
    hint.ballMark = &hintMark(root.gameObject(), "BallMark");
    hint.targetMark = &hintMark(root.gameObject(), "TargetMark");
    vx::GameObject& card = kit::card(root.gameObject(), "HintCard", vec2(0, 330), vec2(760, 200));
    card.get<vx::RectTransform>()->anchorMin = card.get<vx::RectTransform>()->anchorMax = vec2(0.5f, 0);
    card.get<vx::Image>()->raycastTarget = false;
    auto& line = kit::label(card, "Line", std::string(RuleHint::kLine), vec2(0), vec2(640, 180), st::bodySize, st::text, true);
    line.wrap = true;
    card.setActive(false);
    hint.line = &card;
}

// The game screen: the left and right halves of the screen as the lane buttons (children 1 and
// 2), the score at the top and the pause button in the top right corner over them, each drawn
// on a dark halo (the score's is child 0), and last the first-run hint.
void buildGameScreen(vx::GameObject& root) {
    kit::stretch(root);
    auto& manager = root.add<GamePlayScreenManager>();
    const vec2 scoreAt(0, -200);
    halo(root, "ScoreHalo", scoreAt, vec2(560, 300), vec2(0.5f, 1));

    auto half = [&](const char* name, float left, std::string_view operation, vx::Key key) {
        auto& rect = kit::element(root, name, vec2(0), vec2(0));
        rect.anchorMin = vec2(left, 0);
        rect.anchorMax = vec2(left + 0.5f, 1);
        rect.gameObject().add<vx::Image>().color = vec4(0);  // invisible, but it takes the finger
        auto& button = rect.gameObject().add<vx::Button>();
        button.shortcut = key;
        button.focusable = false;  // steered by its arrow key; the focus stays on the pause button
        button.clicksOnPress = true;
        kit::bind(button, manager, operation);
    };
    half("LeftButton", 0, "JumpLeft", vx::Key::Left);
    half("RightButton", 0.5f, "JumpRight", vx::Key::Right);

    auto& score = kit::label(root, "ScoreText", "0", scoreAt, vec2(600, 200), st::titleSize, st::text, true);
    auto* scoreRect = score.gameObject().get<vx::RectTransform>();
    scoreRect->anchorMin = scoreRect->anchorMax = vec2(0.5f, 1);
    manager.scoretext = &score;

    manager.playsprite = art::icon("play");
    manager.pausesprite = art::icon("pause");
    const vec2 pauseAt(-st::margin - 85, -st::margin - 85 - 130);
    halo(root, "PauseHalo", pauseAt, vec2(st::iconButtonSize * 1.8f), vec2(1, 1));
    auto& pause = kit::element(root, "PauseButton", pauseAt, vec2(st::iconButtonSize), vec2(1, 1));
    auto& face = kit::picture(pause.gameObject(), "pause", st::white);
    manager.pauseBtn = &face;
    auto& pauseButton = pause.gameObject().add<vx::Button>();
    pauseButton.shortcut = vx::Key::Space;
    kit::bind(pauseButton, manager, "PausePlayBtn");
    buildRuleHint(root);

    // Last, so it lights the whole run; clear, and never in the way of a finger.
    auto& flash = kit::stretch(kit::element(root, "DeathFlash", vec2(0), vec2(0)).gameObject()).gameObject();
    auto& light = flash.add<vx::Image>();
    light.color = vec4(vec3(st::danger) * 0.75f + 0.25f, 0.0f);
    light.raycastTarget = false;
    manager.deathFlash = &light;
}

void buildPauseOverlay(vx::GameObject& root) {
    kit::screenRoot(root, true);
    kit::label(root, "Paused", "PAUSED", vec2(0, 120), vec2(900, 160), st::headingSize, st::text, true);
    kit::controlLabel(root, "Hint", "TAP PLAY TO GO ON", "PRESS ENTER TO GO ON", "PRESS A TO GO ON", vec2(0, -20),
                      vec2(900, 90), st::bodySize, st::mutedText);
}

}  // namespace

const vx::Template& gameScreen() {
    static const vx::Template t{"GameScreen", buildGameScreen};
    return t;
}

const vx::Template& pauseOverlay() {
    static const vx::Template t{"PauseOverlay", buildPauseOverlay};
    return t;
}

void buildPlayfield(vx::World& world, GameManager& game) {
    buildSpawner(world, game);
    buildBall(world, game);
    buildTrack(world);
    buildKillZone(world);
    buildCamera(world);
    buildBackdrop(world);
    game.gameScreen = &gameScreen();
    game.pausbuttonoverlayscreen = &pauseOverlay();
}

}  // namespace content

}  // namespace vx::game
