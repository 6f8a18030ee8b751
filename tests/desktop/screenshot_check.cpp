// Checks screenshots of the desktop game against the layout and the scene that the same game
// code builds on the headless backend at the same screen size:
//   screenshot_check HOME.png HOME_FRAMES RUN.png RUN_FRAMES
//   screenshot_check --resting-frame FROM   prints the first frame from FROM on at which the
//                                           autoplayed ball rests on a side lane
// The home screen must show the start button in its colour where the layout puts it; the run
// must show the ball on exactly one of the three lanes, where the camera projects them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "content/game.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/headless/headless.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "playfield/autoplay.h"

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

// The game as the headless backend plays it at the screenshot's size and seed: the same frames
// as the desktop's fixed-step run.
struct Layout {
    Layout(glm::ivec2 size, int frames, bool autoplay) {
        auto& screen = game.world().service<vx::Screen>();
        screen.width = size.x;
        screen.height = size.y;
        screen.safeArea = {0, 0, size.x, size.y};
        content::loadGame(game.world());
        if (autoplay) game.world().create("Autoplay").add<Autoplay>();
        game.runFrames(frames);
        game.world().service<vx::UiSystem>().layout();
    }
    vx::Headless game;
};

void checkHome(const Picture& home, int frames) {
    expectNotFlat(home, "home screen");
    Layout layout({home.width, home.height}, frames, false);
    vx::Button* start = vx::topmostButtonNamed(layout.game.world(), "StartButton");
    expect(start, "the layout has a start button");
    if (!start) return;
    vx::Rect r = start->gameObject().get<vx::RectTransform>()->rect();
    const vx::Image* image = start->gameObject().get<vx::Image>();
    glm::vec4 c = image ? image->color : glm::vec4(1);
    Colour expected{int(c.r * 255), int(c.g * 255), int(c.b * 255)};
    // A band in the button's upper part, clear of its label and its rounded ends.
    Colour seen = median(home, {r.x + r.width * 0.3f, r.y + r.height * 0.72f, r.width * 0.4f, r.height * 0.12f});
    expect(distance(seen, expected) <= 40,
           "start button shows its colour " + text(expected) + " inside its rectangle: " + text(seen));
    Colour above = median(home, {r.x + r.width * 0.3f, r.y + r.height * 1.08f, r.width * 0.4f, r.height * 0.1f});
    expect(distance(above, expected) > 40, "and not above it: " + text(above));

    // Its label: pixels of the label's colour across the middle of the button, where the text sits.
    const vx::Text* label = start->gameObject().getInChildren<vx::Text>();
    expect(label, "the start button has a label");
    if (!label) return;
    Colour ink{int(label->color.r * 255), int(label->color.g * 255), int(label->color.b * 255)};
    int inked = 0, total = 0;
    for (int y = int(r.y + r.height * 0.4f); y < int(r.y + r.height * 0.6f); ++y)
        for (int x = int(r.x); x < int(r.x + r.width); ++x, ++total) inked += distance(home.at(x, y), ink) <= 40;
    expect(inked > total / 100, "the label '" + label->text + "' is drawn in its colour (" + std::to_string(inked) +
                                    " of " + std::to_string(total) + " pixels)");
}

bool restsOnSideLane(const vx::Transform& ball) {
    glm::vec3 p = ball.localPosition;
    return std::abs(std::abs(p.x) - 3.0f) < 0.01f && std::abs(p.y) < 0.01f;
}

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

void checkRun(const Picture& run, int frames) {
    expectNotFlat(run, "run");
    Layout layout({run.width, run.height}, frames, true);
    vx::World& world = layout.game.world();
    vx::GameObject* ball = world.findWithTag("Player");
    vx::Camera* camera = vx::Camera::main(world);
    expect(ball && camera, "the scene has a ball and a main camera");
    if (!ball || !camera) return;
    // Lanes are the ball's local x = -3, 0, +3 under whatever carries it.
    const vx::Transform& t = ball->transform();
    glm::mat4 toWorld = t.parent() ? t.parent()->localToWorld() : glm::mat4(1.0f);
    int ballLane = int(std::lround(t.localPosition.x / 3.0f)) + 1;
    expect(restsOnSideLane(t), "the headless ball rests on a side lane");
    std::array<Colour, 3> lanes;
    for (int i = 0; i < 3; ++i) {
        glm::vec3 local{-3.0f + 3.0f * i, t.localPosition.y, t.localPosition.z};
        glm::vec3 at = camera->worldToScreenPoint(glm::vec3(toWorld * glm::vec4(local, 1.0f)));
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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--resting-frame") {
        vx::log::init();
        vx::log::setTerminalLevel(spdlog::level::warn);
        std::printf("%d\n", restingFrame(std::stoi(argv[2])));
        return 0;
    }
    if (argc != 5) {
        std::fprintf(stderr, "usage: screenshot_check HOME.png HOME_FRAMES RUN.png RUN_FRAMES\n");
        return 2;
    }
    try {
        vx::log::init();
        vx::log::setTerminalLevel(spdlog::level::warn);
        checkHome(load(argv[1]), std::stoi(argv[2]));
        checkRun(load(argv[3]), std::stoi(argv[4]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return failures ? 1 : 0;
}
