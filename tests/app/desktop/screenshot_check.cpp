// Checks screenshots of the desktop game against the layout and the scene that the same game
// code builds on the headless backend at the same screen size:
//   screenshot_check HOME.png HOME_FRAMES RUN.png RUN_FRAMES
//   screenshot_check --resting-frame FROM   prints the first frame from FROM on at which the
//                                           autoplayed ball rests on a side lane
//   screenshot_check --input "INPUT" LEFT.png FRAMES MIDDLE.png FRAMES PAUSED.png FRAMES EXIT.png FRAMES
//                                           checks a run played with the game's scripted input
//                                           options INPUT (--click, --key, --swipe, --pad)
//   screenshot_check --shape HOME.png FRAMES checks the home screen in a window of any shape
//   screenshot_check --offer-frame          prints the first frame at which the autoplayed run
//                                           is offered a continue
//   screenshot_check --video "INPUT" CLICK_FRAME SHOT.png FRAMES
//                                           checks an autoplayed run whose continue offer took
//                                           the free video (INPUT clicks it in CLICK_FRAME)
//   screenshot_check --lane "INPUT" SHOT.png FRAMES LANE
//                                           checks a shot of any backend (the web build's too)
//                                           shows the ball on LANE (0 to 2) as the replay has it
//   screenshot_check --icon XPROP.txt ICON.png
//                                           checks the window's icon, as xprop printed it, is the
//                                           installed icon's picture
//   screenshot_check --opening SHOT.png FRAMES SEED
//                                           prints how the autoplayed run on SEED opens (its first
//                                           wave, the ball, the gems), the shot's ball where it is
// The home screen must show the start button in its colour where the layout puts it, and the
// ball on its lane; the run must show the ball on exactly one of the three lanes, where the
// camera projects them. The
// input shots must show the ball on the left lane, then the middle one, then the pause overlay
// with the play button, then the exit dialog. After a free continue whose video was closed
// three seconds after it paid, the ball must be back where it died and the next wave only just
// on its way: nothing of the run moved under the video.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "game/content/game.h"
#include "engine/core/log.h"
#include "engine/desktop/desktop.h"
#include "engine/core/screen.h"
#include "engine/headless/headless.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "app/wiring/autoplay_wiring.h"
#include "engine/device/stage.h"
#include "game/playfield/moving_objects.h"
#include "game/playfield/player_manager.h"
#include "game/playfield/spawner.h"

using namespace vx::game;

namespace {

using Colour = std::array<int, 3>;

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top

    // (x, y) with y from the bottom, like the layout's pixels.
    Colour at(int x, int y) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(height - 1 - y, 0, height - 1);
        const std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

Picture load(const char* file) {
    SDL_Surface* raw = IMG_Load(file);
    if (!raw) throw std::runtime_error(std::string("cannot read ") + file + ": " + IMG_GetError());
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    Picture p{s->w, s->h, {}};
    for (int y = 0; y < s->h; ++y) {
        auto* row = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
        p.rgba.insert(p.rgba.end(), row, row + s->w * 4);
    }
    SDL_FreeSurface(s);
    return p;
}

int distance(Colour a, Colour b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// The per-channel median over a rectangle of the picture.
Colour median(const Picture& p, vx::Rect r) {
    std::array<std::vector<int>, 3> channels;
    for (int y = int(r.y); y < int(r.y + r.height); ++y)
        for (int x = int(r.x); x < int(r.x + r.width); ++x) {
            Colour c = p.at(x, y);
            for (int i = 0; i < 3; ++i) channels[i].push_back(c[i]);
        }
    Colour out{};
    for (int i = 0; i < 3; ++i) {
        auto& v = channels[i];
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        out[i] = v[v.size() / 2];
    }
    return out;
}

int failures = 0;

void expect(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

std::string text(Colour c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

void expectNotFlat(const Picture& p, const std::string& name) {
    std::set<int> colours;
    for (std::size_t i = 0; i < p.rgba.size(); i += 4 * 7)
        colours.insert((p.rgba[i] >> 3) << 10 | (p.rgba[i + 1] >> 3) << 5 | (p.rgba[i + 2] >> 3));
    expect(colours.size() > 200, name + " has many colours, not one flat fill (" + std::to_string(colours.size()) + ")");
}

// One of the desktop game's scripted inputs: --click NAME@SECONDS, --key NAME@SECONDS,
// --swipe left|right@SECONDS or --pad CONTROL@SECONDS.
struct Scripted {
    std::string option, name;
    double at;
};

std::vector<Scripted> parseScript(const std::string& args) {
    std::vector<Scripted> script;
    std::istringstream in(args);
    std::string option, value;
    while (in >> option >> value) {
        auto at = value.rfind('@');
        if (at == std::string::npos) throw std::runtime_error("expected NAME@SECONDS: " + value);
        script.push_back({option, value.substr(0, at), std::stod(value.substr(at + 1))});
    }
    return script;
}

// What the desktop's window events do with each key, swipe and pad control, played into the
// headless game.
void play(vx::World& world, const Scripted& input) {
    bool key = input.option == "--key";
    if (input.option == "--click") vx::tapButtonNamed(world, input.name);
    else if (input.option == "--swipe" || (key && (input.name == "left" || input.name == "right")))
        world.input().pressKey(input.name == "left" ? vx::Key::Left : vx::Key::Right);
    else if (key && input.name == "space") world.input().pressKey(vx::Key::Space);
    else if (key && input.name == "escape") world.input().pressKey(vx::Key::Back);
    else if (key && input.name == "a") world.input().pressKey(vx::Key::A);
    else if (auto pad = input.option == "--pad" ? vx::desktop::padKey(input.name) : std::nullopt)
        world.input().pressKey(*pad);
    else throw std::runtime_error("the replay has no " + input.option + " " + input.name);
}

// The game as the headless backend plays it at the screenshot's size and seed: the same frames
// as the desktop's fixed-step run, with its scripted input in the same frames, and adverts
// paid and closed when the desktop does: interstitials closed after two seconds on show, rewarded
// videos paid at their end and closed three seconds later.
struct Layout {
    Layout(glm::ivec2 size, int frames, bool autoplay, std::vector<Scripted> scripted = {}, std::uint64_t seed = 1)
        : game(vx::HeadlessOptions{.seed = seed}), script(std::move(scripted)) {
        auto& screen = game.world().service<vx::Screen>();
        screen.width = size.x;
        screen.height = size.y;
        screen.safeArea = {0, 0, size.x, size.y};
        content::loadGame(game.world());
        if (autoplay) vx::app::addAutoplay(game.world());
        playFrames(frames);
    }

    void playFrames(int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            closeAdvertInTime();
            playDueInput();
            game.step();
        }
        game.world().service<vx::UiSystem>().layout();
    }

    void closeAdvertInTime() {
        double step = game.options().frameTime;
        bool video = game.ads().state(vx::AdKind::Rewarded) == vx::AdState::Showing;
        if (!video && game.ads().state(vx::AdKind::Interstitial) != vx::AdState::Showing) {
            advertTime = 0;
            return;
        }
        advertTime += step;
        // The headless network pays a video only when told to; the desktop's pays at its end.
        double videoLength = vx::device::StageSettings{}.videoLength;
        if (video && advertTime >= videoLength && advertTime - step < videoLength) game.ads().reward();
        double closeAt = video ? videoLength + vx::device::kVideoCloseDelay : 2.0;
        if (advertTime >= closeAt && advertTime - step < closeAt) game.ads().close();
    }

    void playDueInput() {
        double now = game.world().unscaledTime();
        for (const Scripted& input : script)
            if (input.at <= now && input.at > now - game.options().frameTime) play(game.world(), input);
    }

    vx::Headless game;
    std::vector<Scripted> script;
    double advertTime = 0;
};

Colour colourOf(glm::vec4 c) { return {int(c.r * 255), int(c.g * 255), int(c.b * 255)}; }

// Pixels of the ink's colour in a rectangle of the picture, and the rectangle's pixel count.
std::pair<int, int> inked(const Picture& p, vx::Rect r, Colour ink) {
    int count = 0, total = 0;
    for (int y = int(r.y); y < int(r.y + r.height); ++y)
        for (int x = int(r.x); x < int(r.x + r.width); ++x, ++total) count += distance(p.at(x, y), ink) <= 40;
    return {count, total};
}

void expectLabelDrawn(const Picture& p, const vx::Text& label, vx::Rect r) {
    // Across the middle of the rectangle, where the text sits.
    auto [count, total] = inked(p, {r.x, r.y + r.height * 0.4f, r.width, r.height * 0.2f}, colourOf(label.color));
    expect(count > total / 100, "the label '" + label.text + "' is drawn in its colour (" + std::to_string(count) +
                                    " of " + std::to_string(total) + " pixels)");
}

// The button of that name shows its colour where the layout puts it, and its label on it.
void expectButtonDrawn(const Picture& p, vx::World& world, const std::string& name) {
    vx::Button* button = vx::topmostButtonNamed(world, name);
    expect(button, "the layout has a visible " + name);
    if (!button) return;
    vx::Rect r = button->gameObject().get<vx::RectTransform>()->rect();
    const vx::Image* image = button->gameObject().get<vx::Image>();
    Colour expected = colourOf(image ? image->color : glm::vec4(1));
    // A band in the button's upper part, clear of its label and its rounded ends.
    Colour seen = median(p, {r.x + r.width * 0.3f, r.y + r.height * 0.72f, r.width * 0.4f, r.height * 0.12f});
    expect(distance(seen, expected) <= 40,
           name + " shows its colour " + text(expected) + " inside its rectangle: " + text(seen));
    Colour above = median(p, {r.x + r.width * 0.3f, r.y + r.height * 1.08f, r.width * 0.4f, r.height * 0.1f});
    expect(distance(above, expected) > 40, "and not above it: " + text(above));

    const vx::Text* label = button->gameObject().getInChildren<vx::Text>();
    expect(label, name + " has a label");
    if (label) expectLabelDrawn(p, *label, r);
}

bool restsOnLane(const vx::Transform& ball, int lane) {
    glm::vec3 p = ball.localPosition;
    return std::abs(p.x - 3.0f * float(lane - 1)) < 0.01f && std::abs(p.y) < 0.01f;
}

bool restsOnSideLane(const vx::Transform& ball) { return restsOnLane(ball, 0) || restsOnLane(ball, 2); }

// Where a run screenshot can show the lane unambiguously, whatever the game's tuning.
int restingFrame(int from) {
    Layout layout({540, 960}, 0, true);
    for (int frame = 1; frame < from + 60 * 60; ++frame) {
        layout.game.step();
        vx::GameObject* ball = layout.game.world().findWithTag("Player");
        if (frame >= from && ball && restsOnSideLane(ball->transform())) return frame;
    }
    throw std::runtime_error("the ball never rests on a side lane");
}

// Where the point at local x on the ball's row shows on screen. Lanes are the ball's local
// x = -3, 0, +3 under whatever carries it.
glm::vec3 onBallRow(const vx::Transform& ball, const vx::Camera& camera, float x) {
    glm::mat4 toWorld = ball.parent() ? ball.parent()->localToWorld() : glm::mat4(1.0f);
    glm::vec3 local{x, ball.localPosition.y, ball.localPosition.z};
    return camera.worldToScreenPoint(glm::vec3(toWorld * glm::vec4(local, 1.0f)));
}

// The picture shows the ball on the lane (0 to 2) where it is in the headless world, and on no other.
void expectBallDrawnOnItsLane(const Picture& run, vx::World& world) {
    vx::GameObject* ball = world.findWithTag("Player");
    vx::Camera* camera = vx::Camera::main(world);
    expect(ball && camera, "the scene has a ball and a main camera");
    if (!ball || !camera) return;
    const vx::Transform& t = ball->transform();
    int ballLane = int(std::lround(t.localPosition.x / 3.0f)) + 1;
    std::array<Colour, 3> lanes;
    for (int i = 0; i < 3; ++i) {
        glm::vec3 at = onBallRow(t, *camera, -3.0f + 3.0f * i);
        lanes[i] = median(run, {at.x - 5, at.y - 5, 10, 10});
        std::printf("     lane %d at (%.0f, %.0f): %s\n", i, at.x, at.y, text(lanes[i]).c_str());
    }
    // The ball's lane is the odd one out: the other two show the same track.
    int odd = -1;
    for (int i = 0; i < 3; ++i) {
        Colour a = lanes[(i + 1) % 3], b = lanes[(i + 2) % 3];
        if (distance(a, b) <= 30 && distance(lanes[i], a) > 60 && distance(lanes[i], b) > 60) odd = i;
    }
    expect(odd == ballLane, "the ball shows on its lane " + std::to_string(ballLane) + " alone (seen on " +
                                std::to_string(odd) + ")");
}

// The ball shows where the replay has it, whether or not it rests on a lane: its colour there
// differs from the track's on a lane far from it.
void expectBallDrawnWhereItIs(const Picture& shot, vx::World& world) {
    vx::GameObject* ball = world.findWithTag("Player");
    vx::Camera* camera = vx::Camera::main(world);
    expect(ball && camera, "the scene has a ball and a main camera");
    if (!ball || !camera) return;
    const vx::Transform& t = ball->transform();
    auto seen = [&](float x) {
        glm::vec3 at = onBallRow(t, *camera, x);
        return median(shot, {at.x - 4, at.y - 4, 8, 8});
    };
    float x = t.localPosition.x;
    Colour onBall = seen(x), track = seen(x < 0 ? 3.0f : -3.0f);
    expect(distance(onBall, track) > 60, "the ball shows at x " + std::to_string(x) + ": " + text(onBall) +
                                             " against the track's " + text(track));
}

// The home screen leaves the ball in view on its lane, under the start button.
void checkHome(const Picture& home, int frames) {
    expectNotFlat(home, "home screen");
    Layout layout({home.width, home.height}, frames, false);
    vx::World& world = layout.game.world();
    expectButtonDrawn(home, world, "StartButton");
    expectBallDrawnOnItsLane(home, world);
    vx::GameObject* ball = world.findWithTag("Player");
    vx::Camera* camera = vx::Camera::main(world);
    if (!ball || !camera) return;
    glm::vec2 at(camera->worldToScreenPoint(ball->transform().position()));
    std::string over;
    for (vx::GameObject* object : world.service<vx::UiSystem>().drawOrder()) {
        auto* rect = object->get<vx::RectTransform>();
        auto* image = object->get<vx::Image>();
        auto* label = object->get<vx::Text>();
        bool drawn = (image && image->color.a > 0) || (label && !label->text.empty());
        if (drawn && rect && rect->rect().contains(at)) over += " " + object->name;
    }
    expect(over.empty(), "nothing of the home screen is drawn over the ball:" + (over.empty() ? std::string(" none") : over));
}

// Any window shape: the home screen as at phone size, every drawn element of the interface
// inside the window, and the backdrop behind the whole of it (no edge above the track shows the
// clear colour).
void checkShape(const Picture& shot, int frames) {
    std::printf("     %d x %d\n", shot.width, shot.height);
    checkHome(shot, frames);
    Layout layout({shot.width, shot.height}, frames, false);
    vx::World& world = layout.game.world();
    std::string outside;
    for (vx::GameObject* object : world.service<vx::UiSystem>().drawOrder()) {
        auto* rect = object->get<vx::RectTransform>();
        auto* image = object->get<vx::Image>();
        auto* label = object->get<vx::Text>();
        if (!rect || !((image && image->color.a > 0) || (label && !label->text.empty()))) continue;
        vx::Rect r = rect->rect();
        if (r.x < -0.5f || r.y < -0.5f || r.x + r.width > shot.width + 0.5f || r.y + r.height > shot.height + 0.5f)
            outside += " " + object->name;
    }
    expect(outside.empty(), "the whole interface is inside the window:" + (outside.empty() ? std::string(" yes") : outside));
    vx::Camera* camera = vx::Camera::main(world);
    if (!camera) return;
    Colour clear = colourOf(camera->backgroundColor);
    float w = float(shot.width), h = float(shot.height);
    // Low down the track fills the view, in much the clear colour; the backdrop is above it.
    for (glm::vec2 at : {glm::vec2(2, h / 2), glm::vec2(w - 12, h / 2), glm::vec2(2, h - 12), glm::vec2(w - 12, h - 12)}) {
        Colour seen = median(shot, {at.x, at.y, 10, 10});
        expect(distance(seen, clear) > 10, "the backdrop reaches the edge at (" + std::to_string(int(at.x)) + ", " +
                                               std::to_string(int(at.y)) + "): " + text(seen));
    }
}

void checkRun(const Picture& run, int frames) {
    expectNotFlat(run, "run");
    Layout layout({run.width, run.height}, frames, true);
    vx::GameObject* ball = layout.game.world().findWithTag("Player");
    expect(ball && restsOnSideLane(ball->transform()), "the headless ball rests on a side lane");
    expectBallDrawnOnItsLane(run, layout.game.world());
}

void checkBallOnLane(const Picture& shot, int frames, const std::vector<Scripted>& script, int lane) {
    Layout layout({shot.width, shot.height}, frames, false, script);
    vx::GameObject* ball = layout.game.world().findWithTag("Player");
    expect(ball && restsOnLane(ball->transform(), lane), "the replayed ball rests on lane " + std::to_string(lane));
    expectBallDrawnOnItsLane(shot, layout.game.world());
}

// The pause overlay's heading, and the pause button turned into a play button: a triangle, white
// in the middle where the pause picture has the gap between its bars.
void checkPaused(const Picture& shot, int frames, const std::vector<Scripted>& script) {
    Layout layout({shot.width, shot.height}, frames, false, script);
    vx::World& world = layout.game.world();
    vx::GameObject* heading = world.findNamed("Paused");
    expect(heading, "the replay shows the pause overlay");
    if (heading) expectLabelDrawn(shot, *heading->get<vx::Text>(), heading->get<vx::RectTransform>()->rect());
    vx::Button* button = vx::topmostButtonNamed(world, "PauseButton");
    expect(button, "the layout has a visible pause button");
    if (!button) return;
    vx::Rect r = button->gameObject().get<vx::RectTransform>()->rect();
    glm::vec2 c = r.centre();
    auto [white, total] = inked(shot, {c.x - r.width * 0.05f, c.y - r.height * 0.1f, r.width * 0.1f, r.height * 0.2f},
                                {255, 255, 255});
    expect(white > total / 2, "the pause button shows the play picture, white in its middle (" +
                                  std::to_string(white) + " of " + std::to_string(total) + " pixels)");
}

void checkExitDialog(const Picture& shot, int frames, const std::vector<Scripted>& script) {
    Layout layout({shot.width, shot.height}, frames, false, script);
    expect(layout.game.world().findNamed("ExitDialog"), "the replay shows the exit dialog");
    expectButtonDrawn(shot, layout.game.world(), "YesButton");
}

// After a left key and a right swipe the ball is back in the middle; then the space bar pauses
// and the escape key asks whether to go home.
void checkInput(const std::string& input, char** shots) {
    std::vector<Scripted> script = parseScript(input);
    checkBallOnLane(load(shots[0]), std::stoi(shots[1]), script, 0);
    checkBallOnLane(load(shots[2]), std::stoi(shots[3]), script, 1);
    checkPaused(load(shots[4]), std::stoi(shots[5]), script);
    checkExitDialog(load(shots[6]), std::stoi(shots[7]), script);
}

int offerFrame() {
    Layout layout({540, 960}, 0, true);
    for (int frame = 1; frame < 60 * 60 * 5; ++frame) {
        layout.game.step();
        if (layout.game.world().findNamed("ContinueScreen")) return frame;
    }
    throw std::runtime_error("the autoplayed run is never offered a continue");
}

// The world of a replay: the ball's lane position, whether it is alive, the obstacles and the
// nearest one's z (the spawn z when there are none).
struct RunView {
    float ballX = 0, nearestZ = 0, spawnZ = 0;
    bool alive = false, offered = false, over = false;
    int obstacles = 0;

    explicit RunView(vx::World& world) {
        offered = world.findNamed("ContinueScreen");
        over = world.findNamed("GameOverScreen");
        if (vx::GameObject* ball = world.findWithTag("Player")) {
            ballX = ball->transform().localPosition.x;
            auto* player = ball->get<PlayerManager>();
            alive = player && player->alive();
        }
        Spawner* spawner = Spawner::inst.get();
        vx::GameObject* point = spawner && !spawner->spawnPositions.empty() ? spawner->spawnPositions[0].get() : nullptr;
        if (!spawner || !point) throw std::runtime_error("the replay has no spawner with spawn points");
        nearestZ = spawnZ = point->transform().position().z;
        for (int i = Spawner::kFixedChildren; i < spawner->transform().childCount(); ++i) {
            vx::GameObject& o = spawner->transform().child(i)->gameObject();
            if (!o.get<ObstacleMovement>()) continue;
            ++obstacles;
            nearestZ = std::min(nearestZ, o.transform().position().z);
        }
    }
};

// How an autoplayed run on that seed opens, as a line to compare between launches: the first
// wave's shapes by lane, the ball's shape and lane, and the gems on the track. The shot, the
// desktop's run on that seed, must show the ball where the replay has it, with only the first
// wave on its way.
void printOpening(const Picture& shot, int frames, std::uint64_t seed) {
    Layout layout({shot.width, shot.height}, 0, true, {}, seed);
    vx::World& world = layout.game.world();
    int waves = 0;
    for (int frame = 0; frame < frames; ++frame) {
        int before = RunView(world).obstacles;
        layout.playFrames(1);
        waves += RunView(world).obstacles > before;
    }
    RunView run(world);
    expect(waves == 1 && run.obstacles == 3 && run.alive, "the replay's ball meets its first wave, alive (" +
                                                              std::to_string(waves) + " waves)");
    expectBallDrawnWhereItIs(shot, world);
    const vx::GameObject* ball = world.findWithTag("Player");
    const auto* player = ball ? ball->get<PlayerManager>() : nullptr;
    std::string line = "first wave";
    for (const std::string& tag : Spawner::inst.get()->lastWave) line += " " + tag;
    if (player)
        line += ", ball " + player->playermeshname + " on lane " +
                std::to_string(std::lround(ball->transform().localPosition.x / 3.0f) + 1);
    line += ", gems";
    const vx::Transform& spawned = Spawner::inst.get()->transform();
    for (int i = Spawner::kFixedChildren; i < spawned.childCount(); ++i) {
        const vx::GameObject& o = spawned.child(i)->gameObject();
        if (!o.get<GemesControl>()) continue;
        glm::vec3 at = o.transform().position();
        char gem[48];
        std::snprintf(gem, sizeof gem, " (lane %ld, z %.1f)", std::lround(at.x / 3.0f) + 1, at.z);
        line += gem;
    }
    std::printf("%s\n", line.c_str());
}

// The window's icon as xprop prints it with -f _NET_WM_ICON 32c: "_NET_WM_ICON = W, H, ARGB...",
// as a picture (one size is all the game sets).
Picture windowIcon(const char* file) {
    std::ifstream in(file);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto equals = all.find('=');
    if (equals == std::string::npos) throw std::runtime_error(std::string(file) + " holds no icon: " + all);
    std::istringstream values(all.substr(equals + 1));
    std::vector<std::uint32_t> numbers;
    for (std::string value; std::getline(values, value, ',');) numbers.push_back(std::uint32_t(std::stoul(value)));
    if (numbers.size() < 2 || numbers.size() != 2 + std::size_t(numbers[0]) * numbers[1])
        throw std::runtime_error(std::string(file) + ": not one icon of width x height pixels");
    Picture p{int(numbers[0]), int(numbers[1]), {}};
    for (std::size_t i = 2; i < numbers.size(); ++i)
        for (int shift : {16, 8, 0, 24}) p.rgba.push_back(std::uint8_t(numbers[i] >> shift));
    return p;
}

// The window shows the installed icon's picture, pixel for pixel.
void checkIcon(const Picture& window, const Picture& installed) {
    expect(window.width == installed.width && window.height == installed.height,
           "the window's icon is " + std::to_string(window.width) + " x " + std::to_string(window.height) +
               ", as the installed one (" + std::to_string(installed.width) + " x " + std::to_string(installed.height) + ")");
    if (window.rgba.size() != installed.rgba.size()) return;
    std::size_t differ = 0, opaque = 0;
    for (std::size_t i = 0; i < window.rgba.size(); i += 4) {
        opaque += window.rgba[i + 3] == 255;
        bool clear = window.rgba[i + 3] == 0 && installed.rgba[i + 3] == 0;
        for (std::size_t c = 0; c < 4 && !clear; ++c)
            if (std::abs(window.rgba[i + c] - installed.rgba[i + c]) > 1) {
                ++differ;
                break;
            }
    }
    expect(opaque > window.rgba.size() / 4 / 2, "and a picture, opaque in " + std::to_string(opaque) + " pixels");
    expect(differ == 0, "the installed one's (" + std::to_string(differ) + " pixels differ)");
}

// The replay goes frame by frame from the tap on the video button: while the offer stands under
// the video, the ball stays where it died and no wave comes; the run then resumes with the ball
// there and a wave that has just set off. The shot, a little later, shows the ball where the
// replay has it.
void checkVideoContinue(const std::string& input, int clickFrame, const Picture& shot, int frames) {
    Layout layout({shot.width, shot.height}, clickFrame, true, parseScript(input));
    vx::World& world = layout.game.world();
    RunView died(world);
    expect(died.offered && !died.alive, "the replay is offered a continue");
    layout.playFrames(1);  // the tap sweeps the wave that killed the ball
    int frame = clickFrame + 1, stillFrames = 0;
    for (; frame < frames && RunView(world).offered; ++frame, layout.playFrames(1)) {
        RunView run(world);
        stillFrames += !run.alive && run.obstacles == 0 && run.ballX == died.ballX;
    }
    expect(stillFrames == frame - clickFrame - 1 && frame - clickFrame > 60 * 8,
           "under the video nothing moved for " + std::to_string(frame - clickFrame) + " frames (still in " +
               std::to_string(stillFrames) + ")");
    RunView resumed(world);
    expect(!resumed.over && resumed.alive, "the run goes on after the video");
    expect(std::abs(resumed.ballX - died.ballX) < 0.5f, "the ball starts where it died (x " +
                                                            std::to_string(died.ballX) + ", now " +
                                                            std::to_string(resumed.ballX) + ")");
    expect(resumed.obstacles == 3 && resumed.spawnZ - resumed.nearestZ < 1.0f,
           "one wave, just set off from z " + std::to_string(resumed.spawnZ) + " (nearest at " +
               std::to_string(resumed.nearestZ) + ")");
    layout.playFrames(frames - frame);
    expectBallDrawnWhereItIs(shot, world);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--resting-frame") {
        vx::log::init();
        vx::log::setTerminalLevel(spdlog::level::warn);
        std::printf("%d\n", restingFrame(std::stoi(argv[2])));
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--offer-frame") {
        vx::log::init();
        vx::log::setTerminalLevel(spdlog::level::warn);
        std::printf("%d\n", offerFrame());
        return 0;
    }
    bool input = argc == 11 && std::string(argv[1]) == "--input";
    bool video = argc == 6 && std::string(argv[1]) == "--video";
    bool lane = argc == 6 && std::string(argv[1]) == "--lane";
    bool shape = argc == 4 && std::string(argv[1]) == "--shape";
    bool opening = argc == 5 && std::string(argv[1]) == "--opening";
    bool icon = argc == 4 && std::string(argv[1]) == "--icon";
    if (argc != 5 && !input && !video && !lane && !shape && !icon) {
        std::fprintf(stderr, "usage: screenshot_check HOME.png HOME_FRAMES RUN.png RUN_FRAMES\n"
                             "       screenshot_check --input INPUT LEFT.png FRAMES MIDDLE.png FRAMES PAUSED.png FRAMES "
                             "EXIT.png FRAMES\n"
                             "       screenshot_check --video INPUT CLICK_FRAME SHOT.png FRAMES\n"
                             "       screenshot_check --lane INPUT SHOT.png FRAMES LANE\n"
                             "       screenshot_check --shape HOME.png FRAMES\n"
                             "       screenshot_check --opening SHOT.png FRAMES SEED\n"
                             "       screenshot_check --icon XPROP.txt ICON.png\n");
        return 2;
    }
    try {
        vx::log::init();
        vx::log::setTerminalLevel(spdlog::level::warn);
        if (icon) {
            checkIcon(windowIcon(argv[2]), load(argv[3]));
        } else if (opening) {
            printOpening(load(argv[2]), std::stoi(argv[3]), std::stoull(argv[4]));
        } else if (lane) {
            checkBallOnLane(load(argv[3]), std::stoi(argv[4]), parseScript(argv[2]), std::stoi(argv[5]));
        } else if (input) {
            checkInput(argv[2], argv + 3);
        } else if (shape) {
            checkShape(load(argv[2]), std::stoi(argv[3]));
        } else if (video) {
            checkVideoContinue(argv[2], std::stoi(argv[3]), load(argv[4]), std::stoi(argv[5]));
        } else {
            checkHome(load(argv[1]), std::stoi(argv[2]));
            checkRun(load(argv[3]), std::stoi(argv[4]));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return failures ? 1 : 0;
}
