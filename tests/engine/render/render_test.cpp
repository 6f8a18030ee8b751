// Render model: shared and per-object materials, camera projection, animation clips,
// particles and trails on scaled time, and the built-in meshes.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/render/meshes.h"
#include "engine/render/render.h"

namespace vx {
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct RenderTest : ::testing::Test {
    World world;
    void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) world.step(dt);
    }
};

TEST_F(RenderTest, PerObjectMaterialIsACopyAndTheSharedOneStaysUntouched) {
    auto shared = std::make_shared<Material>(Material{"Obstacle", {1, 1, 1, 1}, nullptr});
    auto& first = world.create("first").add<MeshRenderer>();
    auto& second = world.create("second").add<MeshRenderer>();
    first.sharedMaterial = shared;
    second.sharedMaterial = shared;

    first.material().color = {1, 0, 0, 1};
    EXPECT_EQ(&first.material(), first.drawnMaterial());  // the same copy on every later use
    EXPECT_EQ(first.drawnMaterial()->color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(shared->color, glm::vec4(1));
    EXPECT_EQ(second.drawnMaterial(), shared.get());

    auto passed = std::make_shared<Material>(Material{"Passed", {0, 1, 0, 1}, nullptr});
    first.setSharedMaterial(passed);
    EXPECT_EQ(first.drawnMaterial(), passed.get());

    // Assigning the field directly must not let the old copy, or the new shared one, be edited by mistake.
    first.material().color = {0, 0, 1, 1};
    first.sharedMaterial = shared;
    EXPECT_EQ(first.drawnMaterial(), shared.get());
    first.material().color = {0, 0, 0, 1};
    EXPECT_EQ(shared->color, glm::vec4(1));
    EXPECT_EQ(passed->color, glm::vec4(0, 1, 0, 1));
}

TEST_F(RenderTest, WorldToScreenPointProjectsThroughTheCamera) {
    Screen& screen = world.service<Screen>();
    GameObject& eye = world.create("camera");
    eye.tag = "MainCamera";
    eye.transform().localPosition = {0, 1, -10};
    Camera& camera = eye.add<Camera>();
    float halfHeight = 10 * std::tan(glm::radians(camera.fieldOfView / 2));
    float halfWidth = halfHeight * screen.width / screen.height;
    struct Case {
        const char* what;
        glm::vec3 world, screen;
    };
    const Case cases[] = {
        {"straight ahead", {0, 1, 0}, {540, 960, 10}},
        {"top edge", {0, 1 + halfHeight, 0}, {540, 1920, 10}},
        {"right edge", {halfWidth, 1, 0}, {1080, 960, 10}},
        {"bottom left corner", {-halfWidth, 1 - halfHeight, 0}, {0, 0, 10}},
        {"further away", {0, 1, 30}, {540, 960, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glm::vec3 p = camera.worldToScreenPoint(c.world);
        EXPECT_NEAR(p.x, c.screen.x, 0.05f);
        EXPECT_NEAR(p.y, c.screen.y, 0.05f);
        EXPECT_NEAR(p.z, c.screen.z, 1e-4f);
    }

    eye.transform().rotate({0, 90, 0});  // now looking along +x
    glm::vec3 p = camera.worldToScreenPoint({5, 1, -10});
    EXPECT_NEAR(p.x, 540, 0.05f);
    EXPECT_NEAR(p.z, 5, 1e-4f);
    eye.transform().localPosition.x = -5;  // a step back: the view kept from the last call is stale
    EXPECT_NEAR(camera.worldToScreenPoint({5, 1, -10}).z, 10, 1e-4f);
}

TEST_F(RenderTest, MainCameraIsTheFirstLiveTaggedOne) {
    world.create("untagged").add<Camera>();
    GameObject& off = world.create("off");
    off.tag = "MainCamera";
    Camera& offCamera = off.add<Camera>();
    off.setActive(false);
    GameObject& on = world.create("on");
    on.tag = "MainCamera";
    Camera& camera = on.add<Camera>();
    GameObject& later = world.create("later");
    later.tag = "MainCamera";
    Camera& laterCamera = later.add<Camera>();
    EXPECT_EQ(Camera::main(world), &camera);
    off.setActive(true);  // live again last, yet made first
    EXPECT_EQ(Camera::main(world), &offCamera);
    world.destroy(off);
    world.step(1.0 / 60);
    EXPECT_EQ(Camera::main(world), &camera);
    on.setActive(false);
    EXPECT_EQ(Camera::main(world), &laterCamera);
    later.setActive(false);
    EXPECT_EQ(Camera::main(world), nullptr);
}

struct AnimationTest : RenderTest {
    Animation& anim = world.create("ball").add<Animation>();
    AnimationTest() {
        // Key times and values that interpolation never lands on exactly.
        anim.addClip({"FirstLeft", {{0, {0, 0, 0}}, {0.13f, {-1.1f, 0.7f, 0}}, {0.3f, {-3, 0, 0}}}});
        anim.addClip({"ThirdRight", {{0, {0, 0, 0}}, {0.3f, {3, 0, 0}}}});
    }
    float x() const { return anim.transform().localPosition.x; }
};

TEST_F(AnimationTest, ClipEndsExactlyOnItsLastKey) {
    ASSERT_TRUE(anim.play("FirstLeft"));
    int framesPlayed = 0;
    while (anim.isPlaying() && framesPlayed < 100) {
        EXPECT_TRUE(anim.isPlaying("FirstLeft"));
        EXPECT_NE(x(), -3.0f);
        frames(1);
        ++framesPlayed;
    }
    EXPECT_EQ(framesPlayed, 18);  // 18 frames of 1/60 s reach the 0.3 s key
    EXPECT_EQ(anim.transform().localPosition, glm::vec3(-3, 0, 0));
    EXPECT_FALSE(anim.isPlaying("FirstLeft"));
    frames(5);
    EXPECT_EQ(x(), -3.0f);
}

TEST_F(AnimationTest, DefaultClipIsTheFirstAddedAndUnknownNamesAreRefused) {
    log::init();
    log::takeRecorded();
    EXPECT_TRUE(anim.play());
    EXPECT_TRUE(anim.isPlaying("FirstLeft"));
    anim.stop();
    EXPECT_FALSE(anim.play("Sideways"));
    EXPECT_FALSE(anim.isPlaying());
    auto lines = log::takeRecorded();
    EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& l) {
        return l.starts_with("[error]") && l.find("Sideways") != std::string::npos;
    }));
}

TEST_F(AnimationTest, ClipStandsStillAtTimeScaleZeroAndResumesWhereItStopped) {
    anim.play("ThirdRight");
    frames(6);
    float reached = x();
    EXPECT_GT(reached, 0.0f);
    world.setTimeScale(0);
    frames(30);
    EXPECT_EQ(x(), reached);
    EXPECT_TRUE(anim.isPlaying());
    world.setTimeScale(1);
    frames(11);
    EXPECT_TRUE(anim.isPlaying());
    frames(1);  // 18 running frames in all
    EXPECT_FALSE(anim.isPlaying());
    EXPECT_EQ(x(), 3.0f);
}

TEST_F(AnimationTest, PlayRestartsAClipFromItsBeginning) {
    anim.play("ThirdRight");
    frames(9);
    anim.play("ThirdRight");
    frames(17);
    EXPECT_TRUE(anim.isPlaying());
    frames(1);
    EXPECT_FALSE(anim.isPlaying());
}

TEST_F(RenderTest, ParticlesLiveOnScaledTime) {
    auto& particles = world.create("burst").add<ParticleRenderer>();
    particles.rate = 60;
    particles.lifetime = 0.5f;
    frames(15);  // a quarter second at 60 per second
    EXPECT_NEAR(static_cast<int>(particles.particles().size()), 15, 1);
    world.setTimeScale(0);
    auto frozen = particles.particles();
    frames(30);
    ASSERT_EQ(particles.particles().size(), frozen.size());
    EXPECT_EQ(particles.particles().front().position, frozen.front().position);
    world.setTimeScale(1);
    particles.stop();
    frames(31);  // past every particle's lifetime, with no new births
    EXPECT_TRUE(particles.particles().empty());
    particles.emit(5);
    EXPECT_EQ(particles.particles().size(), 5u);
    for (const auto& p : particles.particles()) EXPECT_LE(glm::length(p.position), particles.radius + 1e-5f);
}

TEST_F(RenderTest, TrailKeepsTheLastSecondsOfPositionsWhileEnabled) {
    GameObject& ball = world.create("ball");
    auto& trail = ball.add<TrailRenderer>();
    trail.time = 0.1f;
    for (int i = 0; i < 30; ++i) {
        ball.transform().localPosition.z += 0.5f;
        frames(1);
    }
    // Six or seven frames of 1/60 s fit into 0.1 s.
    EXPECT_GE(trail.points().size(), 6u);
    EXPECT_LE(trail.points().size(), 7u);
    EXPECT_EQ(trail.points().back().position.z, 15.0f);
    trail.setEnabled(false);
    ball.transform().localPosition.z = 100;
    frames(3);
    EXPECT_EQ(trail.points().back().position.z, 15.0f);
    trail.clear();
    EXPECT_TRUE(trail.points().empty());
}

TEST(MeshesTest, BuiltMeshesAreNamedWellFormedAndFaceOutward) {
    struct Case {
        std::shared_ptr<Mesh> mesh;
        const char* name;
        bool closed;
    };
    const Case cases[] = {
        {meshes::cube(), "Cube", true},   {meshes::sphere(), "Sphere", true}, {meshes::prism(), "Prism", true},
        {meshes::quad(), "Quad", false},  {meshes::ring(), "Ring", false},
        {meshes::turned(*meshes::prism(), glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0))), "Prism", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh& m = *c.mesh;
        EXPECT_EQ(m.name, c.name);
        EXPECT_EQ(m.normals.size(), m.positions.size());
        EXPECT_EQ(m.uvs.size(), m.positions.size());
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        for (std::uint32_t i : m.indices) ASSERT_LT(i, m.positions.size());
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], d = m.positions[m.indices[t + 2]];
            glm::vec3 wound = glm::cross(b - a, d - a);
            if (glm::length(wound) < 1e-7f) continue;  // a sphere's pole
            EXPECT_GT(glm::dot(wound, m.normals[m.indices[t]]), 0.0f) << "triangle " << t / 3;
            if (c.closed) {
                EXPECT_GT(glm::dot(wound, a + b + d), 0.0f) << "triangle " << t / 3 << " faces inward";
            }
        }
        for (glm::vec3 p : m.positions) EXPECT_LE(glm::length(p), 0.87f);  // unit size around the origin
    }
}

}  // namespace
}  // namespace vx
