#include "engine/render/render.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <spdlog/spdlog.h>

#include "engine/core/same_bits.h"
#include "engine/core/screen.h"

namespace vx {

// ---- Renderer ----

Material& Renderer::material() {
    if (!own_ || copiedFrom_ != sharedMaterial) {
        own_ = std::make_shared<Material>(sharedMaterial ? *sharedMaterial : Material{});
        own_->name += " (Instance)";
        copiedFrom_ = sharedMaterial;
    }
    return *own_;
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> material) {
    sharedMaterial = std::move(material);
    own_.reset();
    copiedFrom_.reset();
}

const Material* Renderer::drawnMaterial() const {
    if (own_ && copiedFrom_ == sharedMaterial) return own_.get();
    return sharedMaterial.get();
}

// ---- TrailRenderer ----

void TrailRenderer::awake() { world().service<RenderClock>().trails_.push_back(this); }

void TrailRenderer::onDestroy() {
    if (auto* clock = world().find<RenderClock>()) std::erase(clock->trails_, this);
}

void TrailRenderer::record() {
    double now = world().time();
    auto expired = std::find_if(points_.begin(), points_.end(), [&](const Point& p) { return now - p.time <= time; });
    points_.erase(points_.begin(), expired);
    glm::vec3 position = transform().position();
    if (points_.empty() || glm::distance(points_.back().position, position) >= minVertexDistance)
        points_.push_back({position, now});
}

// ---- ParticleRenderer ----

void ParticleRenderer::awake() {
    world().service<RenderClock>().particles_.push_back(this);
    if (playOnAwake) play();
}

void ParticleRenderer::onDestroy() {
    if (auto* clock = world().find<RenderClock>()) std::erase(clock->particles_, this);
}

void ParticleRenderer::emit(int count) {
    Random& random = world().service<RenderClock>().random();
    glm::vec3 origin = transform().position();
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        glm::vec3 direction{random.range(-1.0f, 1.0f), random.range(-1.0f, 1.0f), random.range(-1.0f, 1.0f)};
        float length = glm::length(direction);
        direction = length > 1e-4f ? direction / length : glm::vec3(0.0f, 1.0f, 0.0f);
        glm::vec3 offset = shape == Shape::Sphere
                               ? direction * radius * random.range(0.0f, 1.0f)
                               : boxSize * glm::vec3(random.range(-0.5f, 0.5f), random.range(-0.5f, 0.5f),
                                                     random.range(-0.5f, 0.5f));
        particles_.push_back({origin + offset, direction * speed, 0.0f});
    }
}

void ParticleRenderer::simulate(float dt) {
    for (Particle& p : particles_) {
        p.age += dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [&](const Particle& p) { return p.age >= lifetime; });
    if (!playing_) return;
    pendingBirths_ += rate * dt;
    int births = static_cast<int>(pendingBirths_);
    pendingBirths_ -= static_cast<float>(births);
    emit(births);
}

// ---- Camera ----

glm::mat4 Camera::view() const {
    const Transform& t = transform();
    const glm::vec3 position = t.position();
    const glm::quat rotation = t.rotation();
    if (view_.valid && sameBits(view_.position, position) && sameBits(view_.rotation, rotation)) return view_.view;
    glm::mat4 eyeToWorld = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
    // The camera looks along its +z; the eye space of the projection looks along -z.
    view_ = {position, rotation, glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(eyeToWorld), true};
    return view_.view;
}

glm::mat4 Camera::projection() const {
    const Screen& screen = world().service<Screen>();
    float aspect = screen.height > 0 ? static_cast<float>(screen.width) / static_cast<float>(screen.height) : 1.0f;
    return glm::perspective(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

glm::vec3 Camera::worldToScreenPoint(glm::vec3 world) const {
    const Screen& screen = this->world().service<Screen>();
    glm::vec4 eye = view() * glm::vec4(world, 1.0f);
    glm::vec4 clip = projection() * eye;
    float depth = -eye.z;
    if (std::abs(clip.w) < 1e-6f) return {screen.width * 0.5f, screen.height * 0.5f, depth};
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x + 1.0f) * 0.5f * screen.width, (ndc.y + 1.0f) * 0.5f * screen.height, depth};
}

Camera* Camera::main(World& world) {
    for (Component* c : world.componentsOf<Camera>())
        if (c->isActiveAndEnabled() && c->gameObject().tag == std::string_view("MainCamera"))
            return static_cast<Camera*>(c);
    return nullptr;
}

// ---- Animation ----

void Animation::awake() { world().service<RenderClock>().animations_.push_back(this); }

void Animation::onDestroy() {
    if (auto* clock = world().find<RenderClock>()) std::erase(clock->animations_, this);
}

void Animation::addClip(AnimationClip added) {
    if (clip.empty()) clip = added.name;
    clips.push_back(std::move(added));
}

bool Animation::play() { return play(clip); }

bool Animation::play(std::string_view name) {
    auto found = std::find_if(clips.begin(), clips.end(), [&](const AnimationClip& c) { return c.name == name; });
    if (found == clips.end() || found->keys.empty()) {
        spdlog::error("'{}' has no animation clip named '{}'", gameObject().name, name);
        return false;
    }
    playing_ = static_cast<int>(found - clips.begin());
    time_ = 0;
    return true;
}

bool Animation::isPlaying(std::string_view name) const {
    return playing_ >= 0 && playing_ < static_cast<int>(clips.size()) && clips[playing_].name == name;
}

void Animation::advance(float dt) {
    if (playing_ < 0) return;
    if (playing_ >= static_cast<int>(clips.size()) || clips[playing_].keys.empty()) {
        stop();
        return;
    }
    const std::vector<PositionKey>& keys = clips[playing_].keys;
    time_ += dt;
    // Summed frame times fall a hair short of a key written as a float (18 frames of 1/60 s < 0.3f).
    if (time_ + 1e-6 >= keys.back().time) {
        transform().localPosition = keys.back().position;  // exactly the last key, never an interpolated value
        stop();
        return;
    }
    auto next = std::upper_bound(keys.begin(), keys.end(), time_,
                                 [](double t, const PositionKey& k) { return t < k.time; });
    if (next == keys.begin()) {
        transform().localPosition = next->position;
        return;
    }
    const PositionKey& a = *(next - 1);
    const PositionKey& b = *next;
    auto f = static_cast<float>((time_ - a.time) / (b.time - a.time));
    transform().localPosition = glm::mix(a.position, b.position, f);
}

// ---- RenderClock ----

RenderClock::RenderClock(World& world)
    : world_(world), random_(0x5eed), system_(world.addSystem<&RenderClock::frame>(SystemOrder::RenderClock, *this)) {}

void RenderClock::frame() {
    auto dt = static_cast<float>(world_.deltaTime());
    for (std::size_t i = 0; i < animations_.size(); ++i)
        if (animations_[i]->isActiveAndEnabled()) animations_[i]->advance(dt);
    for (std::size_t i = 0; i < particles_.size(); ++i)
        if (particles_[i]->isActiveAndEnabled()) particles_[i]->simulate(dt);
    for (std::size_t i = 0; i < trails_.size(); ++i)
        if (trails_[i]->isActiveAndEnabled()) trails_[i]->record();
}

}  // namespace vx
