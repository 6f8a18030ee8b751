// Which draws the renderer samples from mipmaps: only those that show a picture smaller than
// two texels a pixel somewhere, worked out from the projection as a GPU picks its mipmap level.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/device/renderer_state.h"
#include "engine/render/meshes.h"
#include "engine/render/render.h"

namespace {

using vx::device::needsMipmaps;
using vx::device::texelsPerPixel;

constexpr glm::ivec2 kPixels{540, 960};

// The run's view: behind and above the ball, looking down the track.
struct RunView : ::testing::Test {
    vx::World world;
    glm::mat4 viewProjection{1.0f};

    RunView() {
        world.service<vx::Screen>().width = kPixels.x;
        world.service<vx::Screen>().height = kPixels.y;
        auto& object = world.create("Main Camera");
        object.transform().localPosition = {0, 7, -11};
        object.transform().localRotation = glm::quat(glm::radians(glm::vec3(24, 0, 0)));
        const auto& camera = object.add<vx::Camera>();
        viewProjection = camera.projection() * camera.view();
    }

    // A unit cube scaled and placed as the object's transform would.
    glm::mat4 box(glm::vec3 at, glm::vec3 size) const {
        return viewProjection * glm::scale(glm::translate(glm::mat4(1.0f), at), size);
    }
};

TEST_F(RunView, APixelCrossesAsManyTexelsAsThePictureIsShrunk) {
    // 1 world unit at 10 in front of the eye: about 83 pixels (a 60 degree view 960 pixels high).
    const float tilt = glm::radians(24.0f);
    const glm::vec3 ahead = glm::vec3(0, 7, -11) + 10.0f * glm::vec3(0, -std::sin(tilt), std::cos(tilt));
    const glm::vec3 across{1, 0, 0}, up{0, std::cos(tilt), std::sin(tilt)};  // square to the view
    EXPECT_NEAR(1 / texelsPerPixel(ahead, across, up, viewProjection, kPixels), 83.1f, 0.5f) << "a texel a unit wide";
    EXPECT_NEAR(texelsPerPixel(ahead, across / 166.2f, up / 166.2f, viewProjection, kPixels), 2.0f, 0.02f);
    EXPECT_NEAR(texelsPerPixel(ahead, across / 166.2f, up / 41.5f, viewProjection, kPixels), 2.0f, 0.02f)
        << "the longer of the two steps";
    EXPECT_TRUE(std::isinf(texelsPerPixel(glm::vec3(0, 7, -20), across, up, viewProjection, kPixels))) << "behind the eye";
    EXPECT_TRUE(std::isinf(texelsPerPixel(ahead, across, across, viewProjection, kPixels))) << "seen edge on";
}

TEST_F(RunView, OnlyAMeshThatShowsItsPictureShrunkNeedsMipmaps) {
    const auto cube = vx::meshes::cube();
    struct Case {
        const char* what;
        glm::vec3 at, size;
        glm::ivec2 texels;
        bool culled, mipmaps;
    };
    const Case cases[] = {
        {"the track's lanes, near and far", {0, -0.9f, 40}, {9, 1, 100}, {96, 8}, true, false},
        // Drawn without culling, its sides, seen edge on, shrink the picture to nothing.
        {"the track with its sides", {0, -0.9f, 40}, {9, 1, 100}, {96, 8}, false, true},
        {"a large picture far off", {0, 0, 80}, {1, 1, 1}, {512, 512}, true, true},
        {"a small picture near", {0, 0, 5}, {1, 1, 1}, {16, 16}, true, false},
        // Its top, seen at a slant, shrinks the picture along the track.
        {"a larger picture near", {0, 0, 5}, {1, 1, 1}, {64, 64}, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(needsMipmaps(*cube, c.texels, box(c.at, c.size), kPixels, c.culled), c.mipmaps) << c.what;
}

}  // namespace
