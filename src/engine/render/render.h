// What the player sees, as data: meshes, materials, the renderers that show them, trails,
// particles, the camera with its projection, fog and animation clips. Nothing here draws; the
// desktop backend reads it. Clips, particles and trails advance in Phase::Animation on scaled
// time, so they stand still at time scale 0; a renderer shows while it is enabled on an active object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/render/texture.h"

namespace vx {

struct Mesh {
    std::string name;
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;  // triangles
};

struct Material {
    std::string name;
    glm::vec4 color{1.0f};
    std::shared_ptr<const Texture> mainTexture;
};

class MeshFilter final : public Component {
    VX_COMPONENT(MeshFilter)
public:
    std::shared_ptr<const Mesh> mesh;
};

// A renderer with a material that may be shared between objects (a template's) or its own.
class Renderer : public Component {
public:
    std::shared_ptr<Material> sharedMaterial;

    // This object's own copy of the shared material, made on first use; the shared one is untouched.
    Material& material();
    // Replaces the shared material and drops this object's copy.
    void setSharedMaterial(std::shared_ptr<Material> material);
    // What is drawn: the own copy while it still belongs to the shared material, else the shared one.
    const Material* drawnMaterial() const;

private:
    std::shared_ptr<Material> own_;
    std::shared_ptr<Material> copiedFrom_;
};

class MeshRenderer final : public Renderer {
    VX_COMPONENT(MeshRenderer)
};

class SpriteRenderer final : public Component {
    VX_COMPONENT(SpriteRenderer)
public:
    std::shared_ptr<const Sprite> sprite;
    glm::vec4 color{1.0f};
    int sortingOrder = 0;  // higher draws on top
};

// A ribbon behind a moving object: the world positions of the last `time` seconds.
class TrailRenderer final : public Component {
    VX_COMPONENT(TrailRenderer)
public:
    struct Point {
        glm::vec3 position;
        double time;  // scaled time it was recorded
    };

    std::shared_ptr<Material> material;
    float time = 0.3f;
    float startWidth = 0.5f;
    float endWidth = 0;
    float minVertexDistance = 0.1f;

    void clear() { points_.clear(); }
    const std::vector<Point>& points() const { return points_; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    friend class RenderClock;
    void record();
    std::vector<Point> points_;  // oldest first
};

// A simple particle system: particles born at `rate` per second while playing, inside a sphere or
// box around the object, flying outward at `speed` for `lifetime` seconds, in world space.
class ParticleRenderer final : public Renderer {
    VX_COMPONENT(ParticleRenderer)
public:
    enum class Shape { Sphere, Box };
    struct Particle {
        glm::vec3 position;
        glm::vec3 velocity;
        float age;
    };

    float rate = 10;
    float lifetime = 1;
    float speed = 1;
    float size = 0.1f;
    Shape shape = Shape::Sphere;
    float radius = 0.5f;        // of the sphere shape
    glm::vec3 boxSize{1.0f};    // of the box shape
    int maxParticles = 256;
    bool playOnAwake = true;

    void play() { playing_ = true; }
    // Stops emitting; the particles already out live their lifetime.
    void stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    void emit(int count);
    void clear() { particles_.clear(); }
    const std::vector<Particle>& particles() const { return particles_; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    friend class RenderClock;
    void simulate(float dt);
    std::vector<Particle> particles_;
    float pendingBirths_ = 0;
    bool playing_ = false;
};

// Looks along its object's +z. Screen points are in pixels of the Screen service, origin
// bottom-left, z the distance in front of the camera along its view.
class Camera final : public Component {
    VX_COMPONENT(Camera)
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    glm::vec4 backgroundColor{0.0f, 0.0f, 0.0f, 1.0f};

    glm::mat4 view() const;        // world to eye, the eye looking down its -z (OpenGL convention)
    glm::mat4 projection() const;  // perspective for the screen's aspect
    glm::vec3 worldToScreenPoint(glm::vec3 world) const;

    // The first live camera on an object tagged "MainCamera", or nullptr.
    static Camera* main(World& world);

private:
    // The view last worked out and the world position and rotation it came from: a camera that
    // stays put is asked for its view many times a frame.
    struct KeptView {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::mat4 view{1.0f};
        bool valid = false;
    };
    mutable KeptView view_;
};

// Fog drawn over the scene while its object is active.
class Fog final : public Component {
    VX_COMPONENT(Fog)
public:
    glm::vec4 color{1.0f};
    float start = 0;
    float end = 300;
};

struct PositionKey {
    float time;
    glm::vec3 position;  // local
};

struct AnimationClip {
    std::string name;
    std::vector<PositionKey> keys;  // by time
    float length() const { return keys.empty() ? 0.0f : keys.back().time; }
};

// Named clips of local-position keys, linearly interpolated. A clip ends exactly on its last key:
// the object's local position is then that key's value bit for bit and isPlaying() is false from
// that frame's Phase::Animation on.
class Animation final : public Component {
    VX_COMPONENT(Animation)
public:
    std::vector<AnimationClip> clips;
    std::string clip;  // the default clip; the first one added unless set

    void addClip(AnimationClip clip);
    bool play();  // the default clip
    // Starts the named clip from its beginning; false, with an error line, when there is none.
    bool play(std::string_view name);
    bool isPlaying() const { return playing_ >= 0; }
    bool isPlaying(std::string_view name) const;
    void stop() { playing_ = -1; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    friend class RenderClock;
    void advance(float dt);
    int playing_ = -1;  // index into clips
    double time_ = 0;
};

// Advances animations, particles and trails once a frame in Phase::Animation, on scaled time.
// Components register themselves when they wake.
class RenderClock final : public Service {
public:
    explicit RenderClock(World& world);
    Random& random() { return random_; }

private:
    friend class Animation;
    friend class ParticleRenderer;
    friend class TrailRenderer;
    void frame();

    World& world_;
    Random random_;  // particles draw from their own generator, so effects never shift the game's draws
    std::vector<Animation*> animations_;
    std::vector<ParticleRenderer*> particles_;
    std::vector<TrailRenderer*> trails_;
    SystemHandle system_;
};

}  // namespace vx
