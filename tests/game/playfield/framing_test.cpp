// The camera's framing on every shape of screen: the three lanes and the ring round the ball
// stay inside the safe area, and a screen at least as wide as 9:16 keeps the camera's own view.
#include <glm/glm.hpp>

#include "engine/core/screen.h"
#include "engine/render/render.h"
#include "support/test_game.h"

namespace {

constexpr float kRing = 0.8f;  // the ripple round the ball and the first-run hint's ring reach this far

struct Shape {
    const char* name;
    glm::ivec2 size;
    glm::vec4 insets;  // top, right, bottom, left, in pixels
};

class FramingTest : public ::testing::Test {
protected:
    TestGame game;

    void show(const Shape& shape) {
        auto& screen = game.world().service<vx::Screen>();
        screen.width = shape.size.x;
        screen.height = shape.size.y;
        const glm::vec4 in = shape.insets;
        screen.safeArea = {in.w, in.z, shape.size.x - in.w - in.y, shape.size.y - in.z - in.x};
        game.frames(1);
    }
    glm::vec2 onScreen(glm::vec3 at) { return glm::vec2(vx::Camera::main(game.world())->worldToScreenPoint(at)); }
};

TEST_F(FramingTest, EveryLaneAndTheRingRoundTheBallStayInsideTheSafeArea) {
    game.reachHome();
    const Shape shapes[] = {
        {"3:4 tablet", {1536, 2048}, {0, 0, 0, 0}},
        {"9:16", {1080, 1920}, {0, 0, 0, 0}},
        {"360 x 800 at 3, a notch and a home strip", {1080, 2400}, {141, 0, 102, 0}},
        {"390 x 844 at 3, a notch and a home strip", {1170, 2532}, {141, 0, 102, 0}},
        {"9:21", {1080, 2520}, {0, 0, 0, 0}},
        {"a notch at the side", {1080, 2400}, {0, 0, 0, 150}},
        {"a landscape window", {1280, 720}, {0, 0, 0, 0}},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        show(shape);
        const glm::vec4 safe = game.world().service<vx::Screen>().safeArea;
        for (float lane : {-3.0f, 0.0f, 3.0f}) {
            SCOPED_TRACE(lane);
            for (glm::vec3 edge : {glm::vec3(-kRing, 0, 0), glm::vec3(kRing, 0, 0), glm::vec3(0, 0, -kRing),
                                   glm::vec3(0, 0, kRing)}) {
                const glm::vec2 p = onScreen(glm::vec3(lane, 0, 0) + edge);
                EXPECT_GE(p.x, safe.x);
                EXPECT_LE(p.x, safe.x + safe.z);
                EXPECT_GE(p.y, safe.y);
                EXPECT_LE(p.y, safe.y + safe.w);
            }
        }
    }
}

// The ball is as big, for the screen's height, on a 3:4 tablet, a 9:16 phone and a landscape
// window: only a narrower screen zooms out.
TEST_F(FramingTest, AScreenAtLeastAsWideAsNineBySixteenKeepsTheCamerasOwnView) {
    game.reachHome();
    auto ballHeight = [&](const Shape& shape) {
        show(shape);
        return (onScreen({0, kRing, 0}).y - onScreen({0, -kRing, 0}).y) / float(shape.size.y);
    };
    const float phone = ballHeight({"9:16", {1080, 1920}, {}});
    EXPECT_NEAR(ballHeight({"3:4", {1536, 2048}, {}}), phone, 1e-4f);
    EXPECT_NEAR(ballHeight({"landscape", {1280, 720}, {}}), phone, 1e-4f);
    EXPECT_LT(ballHeight({"9:21", {1080, 2520}, {}}), phone * 0.95f);
}

}  // namespace
