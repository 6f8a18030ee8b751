// Rigid bodies, box and sphere colliders and trigger contacts. The Physics service runs in
// Phase::Physics on fixed steps of scaled time: nothing moves at time scale 0, a long frame runs
// several steps (at most maxStepsPerFrame; the rest of the backlog is dropped). After each step
// the trigger pairs that began to overlap in it are delivered to both objects, in the order the
// pairs were found, so a handler that creates or destroys objects never runs inside the step.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/scene.h"

namespace vx {

class Physics;
class Collider;

class Rigidbody final : public Component {
    VX_COMPONENT(Rigidbody)
public:
    float mass = 1;
    glm::vec3 velocity{0.0f};
    float drag = 0;  // per second; damps velocity by 1 / (1 + drag * step)
    bool useGravity = false;
    bool isKinematic = false;  // moved by others (animation); only takes part in contacts

    // A one-time force, applied over the next fixed step (velocity += force / mass * step).
    void addForce(glm::vec3 force);
    // A sleeping body keeps its velocity but does not move until woken.
    void sleep() { sleeping_ = true; }
    void wakeUp() { sleeping_ = false; }
    bool isSleeping() const { return sleeping_; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    friend class Physics;
    glm::vec3 pendingForce_{0.0f};
    bool sleeping_ = false;
};

// World-space shapes use the object's world position and lossy scale; rotation is ignored
// (boxes stay axis-aligned). A collider counts while it is enabled on an active object.
class Collider : public Component {
public:
    bool isTrigger = false;

protected:
    enum class Kind { Box, Sphere };
    explicit Collider(Kind kind) : kind_(kind) {}
    void awake() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class Physics;
    friend class Rigidbody;
    Kind kind_;  // lets the step read the shape without a dynamic cast per collider
    std::uint32_t id_ = 0;
    Rigidbody* body_ = nullptr;  // a body on the same object, kept up to date by Physics
};

class BoxCollider final : public Collider {
    VX_COMPONENT(BoxCollider)
public:
    BoxCollider() : Collider(Kind::Box) {}
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
};

class SphereCollider final : public Collider {
    VX_COMPONENT(SphereCollider)
public:
    SphereCollider() : Collider(Kind::Sphere) {}
    glm::vec3 center{0.0f};
    float radius = 0.5f;  // scaled by the largest axis of the lossy scale
};

class Physics final : public Service {
public:
    explicit Physics(World& world);

    double fixedStep = 0.02;
    int maxStepsPerFrame = 8;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};

private:
    friend class Rigidbody;
    friend class Collider;

    // A collider's world shape for one step: its bounds, plus the sphere when it is one.
    struct Shape {
        glm::vec3 min, max;
        glm::vec3 center;
        float radius;  // < 0: a box
        Collider* collider;
    };
    struct Contact {
        Handle<Collider> a, b;
    };

    void frame();
    // One fixed step: integrate bodies, find the pairs that began to overlap, deliver them.
    void step(float dt);
    void addBody(Rigidbody& body);
    void removeBody(Rigidbody& body);
    void addCollider(Collider& collider);
    void removeCollider(Collider& collider);
    void forgetPairsOf(const Collider& collider);
    void integrate(float dt);
    void collectShapes();
    void findNewContacts();
    void deliverContacts();

    World& world_;
    double accumulator_ = 0;
    std::uint32_t nextColliderId_ = 1;
    std::vector<Rigidbody*> bodies_;
    std::vector<Collider*> colliders_;
    // Scratch buffers reused by every step, so a step allocates nothing once warmed up.
    std::vector<Shape> shapes_;  // sorted along sweepAxis_
    int sweepAxis_ = 0;
    std::vector<std::uint64_t> touching_, touchingNext_;  // sorted pair keys
    std::vector<Contact> contacts_, delivering_;
    SystemHandle system_;
};

}  // namespace vx
