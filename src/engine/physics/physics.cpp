/*
 * Moves rigid bodies in fixed time steps and tells game objects when a trigger contact begins.
 * Colliders and bodies register themselves on awake and are linked when they share a game object.
 * Each step integrates velocities, takes a world-space shape of each enabled collider, sweeps the
 * sorted shapes for overlapping pairs, and reports the pairs that were not touching in the step
 * before. touching_ carries that memory between steps and must stay sorted. Bodies are not pushed
 * apart: contacts only produce events.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) {
    // Ordering the ids gives one key per pair: (7, 3) and (3, 7) both become 3 in the upper half
    // and 7 in the lower.
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

float largestAxis(glm::vec3 v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

}  // namespace

// ---- Rigidbody ----

void Rigidbody::addForce(glm::vec3 force) {
    pendingForce_ += force;
    sleeping_ = false;
}

void Rigidbody::awake() { world().service<Physics>().addBody(*this); }

void Rigidbody::onDestroy() {
    if (auto* physics = world().find<Physics>()) physics->removeBody(*this);
}

// ---- Collider ----

void Collider::awake() { world().service<Physics>().addCollider(*this); }

void Collider::onDisable() {
    // Switching a collider off ends its contacts, so switching it on again inside a body is a new enter.
    if (auto* physics = world().find<Physics>()) physics->forgetPairsOf(*this);
}

void Collider::onDestroy() {
    if (auto* physics = world().find<Physics>()) physics->removeCollider(*this);
}

// ---- Physics ----

Physics::Physics(World& world)
    : world_(world), system_(world.addSystem<&Physics::frame>(SystemOrder::Physics, *this)) {}

void Physics::frame() {
    const double dt = std::max(fixedStep, 1e-4);  // a zero step would never catch up
    accumulator_ += world_.deltaTime();
    int steps = 0;
    // With a step of 0.02 and 0.05 s gathered, two steps run and 0.01 s waits for the next frame.
    // The 1e-9 keeps rounding from putting off a step that is due.
    while (accumulator_ + 1e-9 >= dt && steps < maxStepsPerFrame) {
        accumulator_ -= dt;
        ++steps;
        step(static_cast<float>(dt));
    }
    // Only whole steps are dropped: a remaining 0.13 s at a step of 0.02 becomes 0.01.
    if (steps == maxStepsPerFrame) accumulator_ = std::fmod(accumulator_, dt);  // drop the backlog
}

void Physics::step(float dt) {
    // Bodies move first so that the shapes show where they are now, and handlers run last, after
    // the contact lists are complete.
    integrate(dt);
    collectShapes();
    findNewContacts();
    deliverContacts();
}

void Physics::addBody(Rigidbody& body) {
    bodies_.push_back(&body);
    // addCollider() does the same search from its side, so the link forms whichever of the two
    // awakes first.
    for (Collider* c : colliders_)
        if (&c->gameObject() == &body.gameObject()) c->body_ = &body;
}

void Physics::removeBody(Rigidbody& body) {
    std::erase(bodies_, &body);
    for (Collider* c : colliders_)
        if (c->body_ == &body) c->body_ = nullptr;
}

void Physics::addCollider(Collider& collider) {
    collider.id_ = nextColliderId_++;
    for (Rigidbody* b : bodies_)
        if (&b->gameObject() == &collider.gameObject()) collider.body_ = b;
    colliders_.push_back(&collider);
}

void Physics::removeCollider(Collider& collider) {
    forgetPairsOf(collider);
    std::erase(colliders_, &collider);
}

void Physics::forgetPairsOf(const Collider& collider) {
    // Erasing keeps the remaining keys in order, which the binary search in findNewContacts()
    // needs. The id may sit in either half of the key.
    std::erase_if(touching_, [id = collider.id_](std::uint64_t key) {
        return static_cast<std::uint32_t>(key >> 32) == id || static_cast<std::uint32_t>(key) == id;
    });
}

void Physics::integrate(float dt) {
    // Moving bodies never turns or scales a parent, so one parent's linear part serves all its children.
    const Transform* parent = nullptr;
    glm::mat3 worldToParent{1.0f};
    for (Rigidbody* body : bodies_) {
        // A skipped body keeps its pendingForce_, which is applied when it next takes part.
        if (body->isKinematic || body->sleeping_ || !body->isActiveAndEnabled()) continue;
        glm::vec3 acceleration = body->pendingForce_ / std::max(body->mass, 1e-6f);
        if (body->useGravity) acceleration += gravity;
        body->pendingForce_ = glm::vec3(0.0f);
        body->velocity += acceleration * dt;
        // Dividing keeps the factor positive however strong the drag is: at drag 100 and a step of
        // 0.02 it is 1/3, where 1 - drag * dt would be -1 and turn the body round.
        body->velocity *= 1.0f / (1.0f + std::max(body->drag, 0.0f) * dt);
        if (body->velocity == glm::vec3(0.0f)) continue;
        Transform& t = body->transform();
        glm::vec3 move = body->velocity * dt;
        if (!t.parent()) {
            t.localPosition += move;
            continue;
        }
        if (t.parent() != parent) {
            parent = t.parent();
            glm::mat3 linear(parent->localToWorld());
            worldToParent = linear == glm::mat3(1.0f) ? linear : glm::inverse(linear);
        }
        // The move is in world units: under a parent scaled by 2, a move of 1 becomes 0.5 in local
        // position.
        t.localPosition += worldToParent * move;
    }
}

namespace {

// Where a transform is in the world, reusing the last parent's matrix: the colliders of one
// parent (the spawned objects) come one after another, and nothing moves while shapes are taken.
struct PlacementCache {
    const Transform* parent = nullptr;
    glm::mat4 parentToWorld{1.0f};
    glm::vec3 parentScale{1.0f};

    void place(const Transform& t, glm::vec3& position, glm::vec3& scale) {
        if (!t.parent()) {
            position = t.localPosition;
            scale = t.localScale;
            return;
        }
        if (t.parent() != parent) {
            parent = t.parent();
            parentToWorld = parent->localToWorld();
            parentScale = parent->lossyScale();
        }
        position = glm::vec3(parentToWorld * glm::vec4(t.localPosition, 1.0f));
        scale = parentScale * t.localScale;
    }
};

}  // namespace

void Physics::collectShapes() {
    shapes_.clear();
    PlacementCache cache;
    glm::vec3 sum{0.0f}, sumOfSquares{0.0f};
    for (Collider* c : colliders_) {
        if (!c->isActiveAndEnabled()) continue;
        glm::vec3 position, scale;
        cache.place(c->transform(), position, scale);
        if (c->kind_ == Collider::Kind::Box) {
            const auto& box = static_cast<const BoxCollider&>(*c);
            glm::vec3 center = position + box.center * scale;
            // abs keeps min below max under a mirroring scale: size 2 at scale -1.5 gives a half
            // extent of 1.5. The object's own rotation plays no part, so boxes stay aligned to the
            // world axes.
            glm::vec3 half = glm::abs(box.size * scale) * 0.5f;
            // The radius of -1 marks a box, which findNewContacts() tests for.
            shapes_.push_back({center - half, center + half, center, -1.0f, c});
        } else {
            const auto& sphere = static_cast<const SphereCollider&>(*c);
            glm::vec3 center = position + sphere.center * scale;
            float radius = sphere.radius * largestAxis(scale);
            shapes_.push_back({center - radius, center + radius, center, radius, c});
        }
        sum += shapes_.back().center;
        sumOfSquares += shapes_.back().center * shapes_.back().center;
    }
    // Sweep along the axis where the shapes spread most (along the track, in a run).
    auto n = static_cast<float>(std::max<std::size_t>(shapes_.size(), 1));
    // Variance per axis, the mean of the squares less the square of the mean: centres at 0 and 10
    // give 50 - 25 = 25.
    glm::vec3 spread = sumOfSquares / n - (sum / n) * (sum / n);
    sweepAxis_ = spread.z >= spread.x && spread.z >= spread.y ? 2 : (spread.y > spread.x ? 1 : 0);
    std::sort(shapes_.begin(), shapes_.end(),
              [axis = sweepAxis_](const Shape& a, const Shape& b) { return a.min[axis] < b.min[axis]; });
}

namespace {

bool boundsOverlap(glm::vec3 aMin, glm::vec3 aMax, glm::vec3 bMin, glm::vec3 bMax) {
    return aMin.x <= bMax.x && bMin.x <= aMax.x && aMin.y <= bMax.y && bMin.y <= aMax.y && aMin.z <= bMax.z &&
           bMin.z <= aMax.z;
}

// Closest point of the box to the sphere's centre, within the radius.
bool boxTouchesSphere(glm::vec3 boxMin, glm::vec3 boxMax, glm::vec3 center, float radius) {
    // Clamping gives the box's point nearest the centre: for a box from 0 to 1 on each axis and a
    // centre at (2, 0.5, 0.5) that is (1, 0.5, 0.5), so a radius of 1 just touches.
    glm::vec3 nearest = glm::clamp(center, boxMin, boxMax);
    glm::vec3 d = center - nearest;
    return glm::dot(d, d) <= radius * radius;
}

}  // namespace

void Physics::findNewContacts() {
    touchingNext_.clear();
    for (std::size_t i = 0; i < shapes_.size(); ++i) {
        const Shape& a = shapes_[i];
        // The shapes are sorted by min on this axis, so the first one starting beyond a's max ends
        // the search for a; none after it can overlap.
        for (std::size_t j = i + 1; j < shapes_.size() && shapes_[j].min[sweepAxis_] <= a.max[sweepAxis_]; ++j) {
            const Shape& b = shapes_[j];
            Collider* ca = a.collider;
            Collider* cb = b.collider;
            if (!ca->isTrigger && !cb->isTrigger) continue;
            if (!ca->body_ && !cb->body_) continue;
            if (&ca->gameObject() == &cb->gameObject()) continue;
            if (!boundsOverlap(a.min, a.max, b.min, b.max)) continue;
            bool touching = true;
            if (a.radius >= 0 && b.radius >= 0) {
                glm::vec3 d = a.center - b.center;
                touching = glm::dot(d, d) <= (a.radius + b.radius) * (a.radius + b.radius);
            } else if (a.radius >= 0) {
                touching = boxTouchesSphere(b.min, b.max, a.center, a.radius);
            } else if (b.radius >= 0) {
                touching = boxTouchesSphere(a.min, a.max, b.center, b.radius);
            }
            if (!touching) continue;
            std::uint64_t key = pairKey(ca->id_, cb->id_);
            // Kept for old and new contacts alike, or a lasting contact would be reported again in
            // a later step.
            touchingNext_.push_back(key);
            if (!std::binary_search(touching_.begin(), touching_.end(), key)) {
                // Lower id first: the older collider hears of the contact first.
                if (ca->id_ > cb->id_) std::swap(ca, cb);
                contacts_.push_back({ca, cb});
            }
        }
    }
    std::sort(touchingNext_.begin(), touchingNext_.end());
    // The swap comes before delivery, so when a handler switches a collider off, forgetPairsOf()
    // removes it from this step's pairs.
    std::swap(touching_, touchingNext_);
}

void Physics::deliverContacts() {
    std::swap(delivering_, contacts_);
    for (const Contact& contact : delivering_) {
        Collider* a = contact.a.get();
        Collider* b = contact.b.get();
        // A handler earlier in this step may have switched a collider off: its contacts end there.
        if (!a || !b || !a->isActiveAndEnabled() || !b->isActiveAndEnabled()) continue;
        GameObject& objectA = a->gameObject();
        GameObject& objectB = b->gameObject();
        world_.deliverTrigger(objectA, objectB);
        world_.deliverTrigger(objectB, objectA);
    }
    delivering_.clear();
}

}  // namespace vx
