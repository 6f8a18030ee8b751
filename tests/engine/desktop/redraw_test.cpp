// The renderer draws again only what changed between frames: whatever it keeps or draws in
// parts, each frame it shows must be the picture a fresh renderer draws whole. The game plays
// on the headless backend and is drawn with real GL, in a window of SDL's offscreen driver.
#include <memory>
#include <stdexcept>
#include <string>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/core/screen.h"
#include "engine/device/device.h"
#include "engine/device/gl.h"
#include "support/test_game.h"

namespace {

using vx::device::Fonts;
using vx::device::Renderer;

// A GL 3.3 core (else ES 3.0) context current on an offscreen window.
class GlContext {
public:
    GlContext() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
        for (bool es : {false, true}) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            window_ = SDL_CreateWindow("redraw", 0, 0, 600, 960, SDL_WINDOW_OPENGL);
            if (window_ && (context_ = SDL_GL_CreateContext(window_))) return;
            if (window_) SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
        throw std::runtime_error(std::string("no GL context: ") + SDL_GetError());
    }
    ~GlContext() {
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

class Redraw : public ::testing::Test {
protected:
    void SetUp() override {
        game_.run("ads interstitial fill off");
        resize({540, 960});
    }

    void resize(glm::ivec2 pixels) {
        pixels_ = pixels;
        auto& screen = game_.world().service<vx::Screen>();
        screen.width = pixels.x;
        screen.height = pixels.y;
        screen.safeArea = {0, 0, pixels.x, pixels.y};
    }

    // Plays `count` frames, each drawn by the lasting renderer and, every `checkEvery` frames,
    // compared with a fresh renderer's picture of the same frame.
    void play(int count, int checkEvery, int banner = 0) {
        for (int i = 1; i <= count; ++i) {
            game_.frames(1);
            show(kept_, banner);
            if (i % checkEvery) continue;
            auto kept = kept_.readPixels(pixels_);
            Renderer fresh;
            show(fresh, banner);
            auto whole = fresh.readPixels(pixels_);
            ASSERT_EQ(kept.size(), whole.size());
            std::size_t differ = 0;
            for (std::size_t p = 0; p < kept.size(); ++p) differ += kept[p] != whole[p];
            ASSERT_EQ(differ, 0u) << "bytes differ at frame " << i << " of " << count;
        }
    }

    void show(Renderer& renderer, int banner) {
        renderer.draw(game_.world(), pixels_, fonts_, banner);
        if (banner) renderer.drawBanner(float(banner), pixels_, fonts_);
        renderer.present();
    }

    GlContext gl_;
    Fonts fonts_{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
    TestGame game_;
    Renderer kept_;
    glm::ivec2 pixels_{1};
};

// The home screen changes in a few small places a frame (the rolling ball, the tumbling shape),
// and only they are drawn again.
TEST_F(Redraw, TheHomeScreenIsDrawnAgainOnlyWhereItChanges) {
    game_.wait(7.1);
    kept_.redrawnShare();
    play(120, 7);
    EXPECT_LT(kept_.redrawnShare(), 0.1);
}

// A run played by itself, with its waves, sparks, camera kicks and colour glides, then a banner
// that comes and goes, a window that changes size and the pause panel: every picture shown is
// the whole one.
TEST_F(Redraw, EveryFrameOfARunIsThePictureDrawnWhole) {
    game_.wait(7.1);
    game_.run("autoplay on");
    play(600, 9);
    play(60, 5, 50);
    play(30, 5);
    resize({720, 720});
    play(30, 5);
    game_.run("autoplay off");
    game_.click("PauseButton");
    play(40, 4);
}

// The shop slides in over the home screen and out again.
TEST_F(Redraw, EveryFrameOfTheShopIsThePictureDrawnWhole) {
    game_.wait(7.1);
    game_.click("ShopButton");
    play(90, 6);
    game_.click("BackButton");
    play(60, 6);
}

}  // namespace
