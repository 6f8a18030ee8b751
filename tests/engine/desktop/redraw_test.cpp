// The renderer draws again only what changed between frames: whatever it keeps or draws in
// parts, each frame it shows must be the picture a fresh renderer draws whole. The game plays
// on the headless backend and is drawn with real GL, either on the renderer's canvas (in a
// window of SDL's offscreen driver) or, as the desktop does with software GL on an X server, on
// a window's back buffer that only the changed areas are copied from (run under xvfb-run).
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/core/screen.h"
#include "engine/desktop/area_copy.h"
#include "engine/device/advert_page.h"
#include "engine/device/fonts.h"
#include "engine/device/gl.h"
#include "engine/device/renderer.h"
#include "engine/render/meshes.h"
#include "engine/render/render.h"
#include "support/test_game.h"

namespace {

using vx::desktop::AreaCopy;
using vx::device::drawBanner;
using vx::device::Fonts;
using vx::device::Renderer;

enum class Keeper { Canvas, BackBuffer };

// Two windows of one size, each with a GL 3.3 core (else ES 3.0) context of its own: the lasting
// renderer draws on the first, fresh ones on the second. (A window whose context went to another
// window can lose its back buffer; and the software renderer's roundings depend on where rows
// fall in its tiles, so the windows have one size.)
class GlWindows {
public:
    explicit GlWindows(const char* videoDriver) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDriver);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
        for (bool es : {false, true}) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
            bool made = true;
            for (int i = 0; i < 2; ++i) {
                windows_[i] = SDL_CreateWindow("redraw", 0, 0, 720, 960, SDL_WINDOW_OPENGL);
                made = made && windows_[i] && (contexts_[i] = SDL_GL_CreateContext(windows_[i]));
            }
            if (made) return;
            close();
        }
        throw std::runtime_error(std::string("no GL context: ") + SDL_GetError());
    }
    ~GlWindows() {
        close();
        SDL_Quit();
    }
    GlWindows(const GlWindows&) = delete;
    GlWindows& operator=(const GlWindows&) = delete;

    SDL_Window* use(int window) {
        SDL_GL_MakeCurrent(windows_[window], contexts_[window]);
        return windows_[window];
    }

private:
    void close() {
        for (int i = 0; i < 2; ++i) {
            if (contexts_[i]) SDL_GL_DeleteContext(contexts_[i]);
            if (windows_[i]) SDL_DestroyWindow(windows_[i]);
            contexts_[i] = nullptr;
            windows_[i] = nullptr;
        }
    }

    SDL_Window* windows_[2] = {};
    SDL_GLContext contexts_[2] = {};
};

// Opened once for all the cases on one video driver: under load, connecting SDL to the X server
// a second time in one process has failed.
GlWindows& windowsOn(const std::string& videoDriver) {
    static std::unique_ptr<GlWindows> windows;
    static std::string open;
    if (!windows || open != videoDriver) {
        windows.reset();
        windows = std::make_unique<GlWindows>(videoDriver.c_str());
        open = videoDriver;
    }
    return *windows;
}

class Redraw : public ::testing::TestWithParam<Keeper> {
protected:
    void SetUp() override {
        if (GetParam() == Keeper::BackBuffer) {
            if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (this case runs under xvfb-run)";
            gl_ = &windowsOn("x11");
            copy_ = AreaCopy::forWindow(gl_->use(0));
            if (!copy_) GTEST_SKIP() << "this X server's GL is no software renderer";
        } else {
            gl_ = &windowsOn("offscreen");
            gl_->use(0);
        }
        fonts_[0].emplace(regular, bold);
        kept_.emplace();
        gl_->use(1);
        fonts_[1].emplace(regular, bold);
        gl_->use(0);
        kept_->drawOnScreen(GetParam() == Keeper::BackBuffer);
        game_.run("ads interstitial fill off");
        resize({540, 960});
    }
    void TearDown() override {
        if (!gl_) return;
        gl_->use(1);
        fonts_[1].reset();
        gl_->use(0);
        kept_.reset();
        fonts_[0].reset();
    }

    // The game's screen and the frames drawn, in windows large enough for any of them; a phone's
    // home strip takes `homeStrip` rows at the bottom out of the safe area.
    void resize(glm::ivec2 pixels, int homeStrip = 0) {
        pixels_ = pixels;
        auto& screen = game_.world().service<vx::Screen>();
        screen.width = pixels.x;
        screen.height = pixels.y;
        screen.safeArea = {0, homeStrip, pixels.x, pixels.y - homeStrip};
    }

    // Plays `count` frames, each drawn by the lasting renderer and, every `checkEvery` frames,
    // compared with a fresh renderer's picture of the same frame.
    void play(int count, int checkEvery, int banner = 0) {
        for (int i = 1; i <= count; ++i) {
            game_.frames(1);
            gl_->use(0);
            show(*kept_, *fonts_[0], banner);
            bool check = i % checkEvery == 0;
            // Read before the window is shown the frame: a swap may leave anything behind.
            auto kept = check ? kept_->readPixels(pixels_) : std::vector<std::uint8_t>{};
            if (copy_ && !copy_->show(kept_->changedAreas(), pixels_)) kept_->backBufferLost();
            if (!check) continue;
            gl_->use(1);
            Renderer fresh;
            fresh.drawOnScreen(GetParam() == Keeper::BackBuffer);
            show(fresh, *fonts_[1], banner);
            auto whole = fresh.readPixels(pixels_);
            ASSERT_EQ(kept.size(), whole.size());
            std::size_t differ = 0;
            for (std::size_t p = 0; p < kept.size(); ++p) differ += kept[p] != whole[p];
            ASSERT_EQ(differ, 0u) << "bytes differ at frame " << i << " of " << count;
        }
    }

    // As the stage shows a frame: a banner on the bottom edge hides the game's rows under it, one
    // over a home strip does not.
    void show(Renderer& renderer, Fonts& fonts, int banner) {
        const glm::vec4 safe = game_.world().service<vx::Screen>().safeArea;
        renderer.draw(game_.world(), pixels_, fonts, safe.y <= 0 ? banner : 0);
        if (banner)
            drawBanner(renderer, fonts, game_.world().service<vx::AdvertLook>().colours, float(banner), pixels_, safe);
        renderer.present();
    }

    static constexpr const char* regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    GlWindows* gl_ = nullptr;
    std::optional<AreaCopy> copy_;
    std::optional<Fonts> fonts_[2];  // the windows' own
    std::optional<Renderer> kept_;
    TestGame game_;
    glm::ivec2 pixels_{1};
};

// The home screen changes in a few small places a frame (the rolling ball, the tumbling shape),
// and only they are drawn again.
TEST_P(Redraw, TheHomeScreenIsDrawnAgainOnlyWhereItChanges) {
    game_.wait(7.1);
    kept_->redrawnShare();
    play(120, 7);
    EXPECT_LT(kept_->redrawnShare(), 0.1);
}

// A run played by itself, with its waves, sparks, camera kicks and colour glides, then a banner
// that comes and goes (on the bottom edge, then over a home strip), frames of other sizes and
// the pause panel: every picture shown is the whole one.
TEST_P(Redraw, EveryFrameOfARunIsThePictureDrawnWhole) {
    game_.wait(7.1);
    game_.run("autoplay on");
    play(600, 9);
    play(60, 5, 50);
    resize({540, 960}, 40);
    play(30, 5, 50);
    resize({540, 960});
    play(30, 5);
    resize({720, 720});
    play(30, 5);
    resize({600, 900});
    play(30, 5);
    game_.run("autoplay off");
    game_.click("PauseButton");
    play(40, 4);
}

// The shop slides in over the home screen and out again.
TEST_P(Redraw, EveryFrameOfTheShopIsThePictureDrawnWhole) {
    game_.wait(7.1);
    game_.click("ShopButton");
    play(90, 6);
    game_.click("BackButton");
    play(60, 6);
}

// A white cube of side 2 at the origin, seen from above and in front by the main camera.
const vx::Camera& cubeScene(vx::World& world, glm::ivec2 pixels) {
    auto& screen = world.service<vx::Screen>();
    screen.width = pixels.x;
    screen.height = pixels.y;
    auto& eye = world.create("camera");
    eye.tag = "MainCamera";
    eye.transform().localPosition = {0, 4, -5};
    eye.transform().localRotation = glm::quat(glm::vec3(std::atan2(4.0f, 5.0f), 0, 0));
    auto& cube = world.create("cube");
    cube.transform().localScale = glm::vec3(2);
    cube.add<vx::MeshFilter>().mesh = vx::meshes::cube();
    cube.add<vx::MeshRenderer>().sharedMaterial = std::make_shared<vx::Material>(vx::Material{"White", glm::vec4(1), nullptr});
    return eye.add<vx::Camera>();
}

// An opaque shape is drawn from outside: each face the camera sees shows its own light. Were the
// wrong faces skipped, the insides of the far faces would show instead, in the dim light of
// faces turned away (0.55 of full).
TEST_P(Redraw, AnOpaqueShapeShowsTheFacesTurnedToTheCamera) {
    vx::World world;
    const vx::Camera& camera = cubeScene(world, pixels_);
    kept_->draw(world, pixels_, *fonts_[0]);
    kept_->present();
    const auto picture = kept_->readPixels(pixels_);
    // The light of a face by its normal, as the renderer works it out (from above, left, in front).
    const glm::vec3 light = glm::normalize(glm::vec3(-0.4f, 0.9f, -0.5f));
    struct Face {
        const char* name;
        glm::vec3 centre, normal;
    };
    for (const Face& face : {Face{"top", {0, 1, 0}, {0, 1, 0}}, Face{"front", {0, 0.3f, -1}, {0, 0, -1}}}) {
        glm::vec3 at = camera.worldToScreenPoint(face.centre);
        std::size_t pixel = (std::size_t(pixels_.y - 1 - int(at.y)) * pixels_.x + std::size_t(at.x)) * 4;
        float lit = std::min(1.0f, 0.55f + 0.55f * std::max(0.0f, glm::dot(face.normal, light)));
        EXPECT_NEAR(picture[pixel], 255 * lit, 3) << "the " << face.name << " face";
    }
}

// A material's colour that moves by less than the picture's step (a glide's last seconds)
// changes no pixel and draws nothing again; a step of it draws the shape again.
TEST_P(Redraw, AColourChangeFinerThanThePicturesStepDrawsNothingAgain) {
    vx::World world;
    cubeScene(world, pixels_);
    vx::Material& paint = world.findObjectOfType<vx::MeshRenderer>()->material();
    paint.color = glm::vec4(0.4f, 0.4f, 0.4f, 1);
    auto changedAfter = [&](float shift) {
        paint.color.r += shift;
        kept_->draw(world, pixels_, *fonts_[0]);
        kept_->present();
        return kept_->changedAreas();
    };
    changedAfter(0);
    changedAfter(0);
    const auto fine = changedAfter(0.001f);
    ASSERT_TRUE(fine);
    EXPECT_TRUE(fine->empty());
    const auto step = changedAfter(1 / 255.0f);
    EXPECT_TRUE(!step || !step->empty());
}

INSTANTIATE_TEST_SUITE_P(, Redraw, ::testing::Values(Keeper::Canvas, Keeper::BackBuffer),
                         [](const auto& test) { return test.param == Keeper::Canvas ? "OnCanvas" : "OnBackBuffer"; });

}  // namespace
