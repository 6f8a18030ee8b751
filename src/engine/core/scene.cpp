#include "engine/core/scene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>
#include <spdlog/spdlog.h>

#include "engine/core/same_bits.h"

#include "engine/core/assert.h"

namespace vx {

// ---- Transform ----

namespace {

std::uint64_t lastFrameVersion = 0;  // main thread only, as the scene is

}  // namespace

// Translation * rotation * scale written out: the rotation's columns scaled, the position in the
// last column. Two full matrix products per level cost the most in builds without vector units.
const Transform::WorldFrame& Transform::worldFrame() const {
    const WorldFrame* parentFrame = parent_ ? &parent_->worldFrame() : nullptr;
    std::uint64_t parentVersion = parentFrame ? parentFrame->version : 0;
    WorldFrame& f = frame_;
    if (f.version != 0 && f.parentVersion == parentVersion && sameBits(f.position, localPosition) &&
        sameBits(f.rotation, localRotation) && sameBits(f.scale, localScale))
        return f;
    glm::mat4 local = glm::mat4_cast(localRotation);
    local[0] *= localScale.x;
    local[1] *= localScale.y;
    local[2] *= localScale.z;
    local[3] = glm::vec4(localPosition, 1.0f);
    f.toWorld = parentFrame ? parentFrame->toWorld * local : local;
    f.worldRotation = parentFrame ? parentFrame->worldRotation * localRotation : localRotation;
    f.worldScale = parentFrame ? parentFrame->worldScale * localScale : localScale;
    f.position = localPosition;
    f.rotation = localRotation;
    f.scale = localScale;
    f.parentVersion = parentVersion;
    f.version = ++lastFrameVersion;
    return f;
}

glm::mat4 Transform::localToWorld() const { return worldFrame().toWorld; }

glm::vec3 Transform::position() const {
    return parent_ ? glm::vec3(parent_->worldFrame().toWorld * glm::vec4(localPosition, 1.0f)) : localPosition;
}

void Transform::setPosition(glm::vec3 world) {
    localPosition = parent_ ? glm::vec3(glm::inverse(parent_->localToWorld()) * glm::vec4(world, 1.0f)) : world;
}

glm::quat Transform::rotation() const { return parent_ ? parent_->worldFrame().worldRotation * localRotation : localRotation; }

void Transform::setRotation(glm::quat world) {
    localRotation = parent_ ? glm::inverse(parent_->rotation()) * world : world;
}

glm::vec3 Transform::lossyScale() const { return parent_ ? parent_->worldFrame().worldScale * localScale : localScale; }

namespace {

// A turn about one of the axes. A zero angle gives the identity quaternion, the very numbers
// angleAxis would give, without its sine and cosine: most turns are about one axis only.
glm::quat turnAbout(float degrees, glm::vec3 axis) {
    if (degrees == 0.0f && !std::signbit(degrees)) return {1.0f, 0.0f, 0.0f, 0.0f};
    return glm::angleAxis(glm::radians(degrees), axis);
}

}  // namespace

glm::quat Transform::eulerTurn(glm::vec3 eulerDegrees) {
    return turnAbout(eulerDegrees.z, {0, 0, 1}) * turnAbout(eulerDegrees.x, {1, 0, 0}) *
           turnAbout(eulerDegrees.y, {0, 1, 0});
}

void Transform::rotate(glm::quat turn, bool worldSpace) {
    if (worldSpace)
        setRotation(glm::normalize(turn * rotation()));
    else
        localRotation = glm::normalize(localRotation * turn);
}

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    auto& siblings = parent_->children_;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(siblings.begin() + siblingIndex());
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

void Transform::setAsLastSibling() { setSiblingIndex(std::numeric_limits<int>::max()); }

Transform* Transform::findDescendant(std::string_view name) const {
    for (Transform* c : children_) {
        if (c->owner_.name == name) return c;
        if (Transform* deeper = c->findDescendant(name)) return deeper;
    }
    return nullptr;
}

void Transform::detach() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    parent_ = nullptr;
}

void Transform::setParent(Transform* parent, bool keepWorld) {
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) {
            spdlog::error("refused to parent '{}' under its own descendant", owner_.name);
            return;
        }
    glm::vec3 worldPos = position();
    glm::quat worldRot = rotation();
    glm::vec3 worldScale = lossyScale();
    detach();
    parent_ = parent;
    if (parent) parent->children_.push_back(this);
    if (keepWorld) {
        setPosition(worldPos);
        setRotation(worldRot);
        localScale = parent ? worldScale / parent->lossyScale() : worldScale;
    }
    owner_.refreshActiveInHierarchy();
}

// ---- GameObject ----

GameObject::GameObject(World& world, std::string objectName)
    : name(std::move(objectName)), world_(world), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    refreshActiveInHierarchy();
}

void GameObject::refreshActiveInHierarchy() {
    bool wasActive = activeInHierarchy_;
    Transform* parent = transform_.parent();
    activeInHierarchy_ = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
    if (wasActive != activeInHierarchy_) world_.hierarchyChanged(*this, wasActive);
    for (int i = 0; i < transform_.childCount(); ++i) transform_.child(i)->gameObject().refreshActiveInHierarchy();
}

Component& GameObject::attach(std::unique_ptr<Component> component, TypeId kind, bool updates) {
    world_.makeCurrent();
    Component& c = *component;
    c.object_ = this;
    c.world_ = &world_;
    c.kind_ = kind;
    components_.push_back(std::move(component));
    if (updates) {
        c.updatePlace_ = world_.updates_.size();
        world_.updates_.push_back({&c, &world_.idle_});
    }
    world_.registerComponent(c);
    return c;
}

// ---- Component ----

Component::~Component() = default;

const Operations& Component::operations() const {
    static const Operations none;
    return none;
}

bool Component::callOperation(std::string_view name) {
    world().makeCurrent();
    for (const Operation& op : operations())
        if (op.name == name) {
            op.call(*this);
            return true;
        }
    spdlog::error("{} has no operation '{}'", typeName(), name);
    return false;
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (held_ || destroyed_ || !object_->activeInHierarchy()) return;
    if (enabled)
        world().activate(*this);
    else
        world().deactivate(*this);
}

void Component::invoke(std::string_view name, double delay) { world().schedule(*this, name, delay, 0); }

void Component::invokeRepeating(std::string_view name, double firstDelay, double period) {
    constexpr double kShortestPeriod = 1e-4;  // a zero period would fire without end in one frame
    world().schedule(*this, name, firstDelay, std::max(period, kShortestPeriod));
}

void Component::cancelInvoke(std::string_view name) {
    auto& heap = world().invocations_;
    std::erase_if(heap, [&](const World::Invocation& i) { return i.target.get() == this && i.operation->name == name; });
    std::make_heap(heap.begin(), heap.end(), [](const auto& a, const auto& b) {
        return std::tie(a.due, a.seq) > std::tie(b.due, b.seq);
    });
}

int Component::pendingInvokes(std::string_view name) const {
    return static_cast<int>(std::count_if(world().invocations_.begin(), world().invocations_.end(),
                                           [&](const World::Invocation& i) {
                                               return i.target.get() == this && i.operation->name == name;
                                           }));
}

RoutineId Component::startRoutine(Routine routine) {
    World& w = world();
    RoutineId id = w.nextRoutine_++;
    if (!isActiveAndEnabled() && !object_->activeInHierarchy()) {
        spdlog::warn("{} on inactive '{}' cannot start a routine", typeName(), object_->name);
        return 0;
    }
    w.routines_.push_back({id, Handle<Component>(this), routine.release()});
    w.resume(w.routines_.size() - 1);
    return id;
}

void Component::stopRoutine(RoutineId id) {
    for (auto& r : world().routines_)
        if (r.id == id) r.stopped = true;
}

void Component::stopAllRoutines() { world().stopRoutinesOf(*this); }

// ---- World ----

namespace {
bool laterDue(const auto& a, const auto& b) { return std::tie(a.due, a.seq) > std::tie(b.due, b.seq); }
}  // namespace

World::World(std::uint64_t seed) : random_(seed) { makeCurrent(); }

World::~World() {
    makeCurrent();  // teardown hooks reach this world's slots
    destroyAll();
    for (auto& r : routines_) r.coroutine.destroy();
    routines_.clear();
    while (!services_.empty()) services_.pop_back();  // newest first
    current_ = nullptr;
}

SlotRef World::instanceIn(const void* slot) const {
    for (const auto& [key, instance] : instances_)
        if (key == slot) return instance;
    return {};
}

void World::setInstance(const void* slot, SlotRef instance) {
    for (auto& [key, held] : instances_)
        if (key == slot) {
            held = instance;
            return;
        }
    instances_.emplace_back(slot, instance);
}

void World::destroyAll() {
    for (std::size_t i = 0; i < objects_.size(); ++i)  // teardown hooks may still create objects
        if (!objects_[i]->transform().parent() && !objects_[i]->dead_) destroyNow(*objects_[i]);
    std::erase_if(objects_, [](const auto& o) { return o->dead_; });
}

GameObject& World::create(std::string name, Transform* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject& object = *objects_.back();
    object.transform().setParent(parent, false);
    if (!parent) object.refreshActiveInHierarchy();
    return object;
}

void World::build(const std::function<void()>& recipe) {
    openBuild();
    recipe();
    closeBuild();
}

void World::openBuild() {
    makeCurrent();
    ++buildDepth_;
}

void World::closeBuild() {
    if (!VX_ASSERT(buildDepth_ > 0, "closeBuild without an open build")) return;
    if (--buildDepth_ > 0) return;
    std::vector<Component*> woken = std::exchange(pendingWake_, {});
    for (Component* c : woken) c->held_ = false;
    for (Component* c : woken)
        if (!c->destroyed_ && c->object_->activeInHierarchy()) activate(*c);
}

GameObject& World::instantiate(const Template& recipe, Transform* parent) {
    GameObject* root = nullptr;
    build([&] {
        root = &create(recipe.name, parent);
        recipe.build(*root);
    });
    return *root;
}

GameObject& World::instantiate(const Template& recipe, glm::vec3 position, glm::quat rotation, Transform* parent) {
    GameObject* root = nullptr;
    build([&] {
        root = &create(recipe.name, parent);
        recipe.build(*root);
        root->transform().setPosition(position);
        root->transform().setRotation(rotation);
    });
    return *root;
}

void World::registerComponent(Component& c) {
    c.startAfterFrame_ = frame_;
    components_.push_back(&c);
    if (c.kind_ >= kinds_.size()) kinds_.resize(c.kind_ + 1);
    kinds_[c.kind_].push_back(&c);
    if (buildDepth_ > 0) {
        c.held_ = true;
        pendingWake_.push_back(&c);
    } else if (c.object_->activeInHierarchy()) {
        activate(c);
    }
}

// Called wherever started_, live_ or destroyed_ changes, so that a component's place in the update
// loop always says whether its hook runs.
void World::placeInUpdates(Component& c) {
    if (c.updatePlace_ == Component::kNoUpdatePlace) return;
    bool due = c.started_ && c.live_ && !c.destroyed_;
    updates_[c.updatePlace_].call = due ? &c : &idle_;
}

void World::activate(Component& c) {
    if (!c.awoken_) {
        c.awoken_ = true;
        c.awake();
    }
    if (!c.enabled_ || c.live_ || c.destroyed_ || !c.object_->activeInHierarchy()) return;
    c.live_ = true;
    placeInUpdates(c);
    c.onEnable();
    if (!c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        pendingStart_.push_back(&c);
    }
}

void World::deactivate(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    placeInUpdates(c);
    c.onDisable();
}

void World::hierarchyChanged(GameObject& object, bool wasActive) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (c.held_ || c.destroyed_) continue;
        if (wasActive) {
            stopRoutinesOf(c);
            deactivate(c);
        } else {
            activate(c);
        }
    }
}

GameObject* World::findWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (!o->dead_ && o->activeInHierarchy() && o->tag == tag) return o.get();
    return nullptr;
}

GameObject* World::findNamed(std::string_view name) const {
    for (auto& o : objects_)
        if (!o->dead_ && o->activeInHierarchy() && o->name == name) return o.get();
    return nullptr;
}

void World::destroy(GameObject& object, double delay) {
    double at = delay > 0 ? time_ + delay : -std::numeric_limits<double>::infinity();
    if (object.destroyRequested_) {
        object.destroyAt_ = std::min(object.destroyAt_, at);
        return;
    }
    object.destroyRequested_ = true;
    object.destroyAt_ = at;
    destroyQueue_.push_back(object.handle());
}

void World::step(double unscaledDeltaTime) {
    makeCurrent();
    if (inputObserver_) inputObserver_->frameStarts(unscaledDeltaTime);
    inFrame_ = true;
    ++frame_;
    systems_->run(Phase::Input);
    unscaledDeltaTime_ = unscaledDeltaTime;
    deltaTime_ = unscaledDeltaTime * timeScale_;
    time_ += deltaTime_;
    unscaledTime_ += unscaledDeltaTime;
    systems_->run(Phase::Physics);
    runStarts();
    runUpdates();
    runInvocations();
    runRoutines();
    systems_->run(Phase::Animation);
    runDestroys();
    systems_->run(Phase::Late);
    input_.clear();
    inFrame_ = false;
}

// ---- systems ----

std::uint64_t SystemList::add(SystemOrder order, void* owner, Run call) {
    std::uint64_t id = nextId_++;
    auto place = std::find_if(entries_.begin(), entries_.end(), [order](const Entry& e) { return e.order > order; });
    entries_.insert(place, {order, id, owner, call});
    ++changes_;
    return id;
}

void SystemList::remove(std::uint64_t id) {
    if (std::erase_if(entries_, [id](const Entry& e) { return e.id == id; }) > 0) ++changes_;
}

void SystemList::run(Phase phase) {
    auto next = std::find_if(entries_.begin(), entries_.end(), [phase](const Entry& e) { return phaseOf(e.order) == phase; });
    while (next != entries_.end() && phaseOf(next->order) == phase) {
        auto key = std::tuple(next->order, next->id);
        const Entry entry = *next;  // the call may remove it from the list
        std::uint64_t changesBefore = changes_;
        entry.call(entry.owner);
        if (changes_ == changesBefore) {
            ++next;  // the list is as it was
            continue;
        }
        next = std::find_if(entries_.begin(), entries_.end(),
                            [&key](const Entry& e) { return std::tuple(e.order, e.id) > key; });
    }
}

SystemHandle::SystemHandle(SystemHandle&& other) noexcept
    : list_(std::move(other.list_)), id_(std::exchange(other.id_, 0)) {}

SystemHandle& SystemHandle::operator=(SystemHandle&& other) noexcept {
    if (this != &other) {
        release();
        list_ = std::move(other.list_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

SystemHandle::~SystemHandle() { release(); }

void SystemHandle::release() {
    if (auto list = list_.lock(); list && id_ != 0) list->remove(id_);
    list_.reset();
    id_ = 0;
}

void World::runStarts() {
    std::vector<Component*> due = std::exchange(pendingStart_, {});
    for (Component* c : due) {
        if (c->destroyed_ || c->started_) continue;
        if (c->startAfterFrame_ >= frame_ || !c->isActiveAndEnabled()) {
            pendingStart_.push_back(c);  // waits for a later frame in which it is live
            continue;
        }
        c->started_ = true;
        placeInUpdates(*c);
        c->start();
    }
}

void World::runUpdates() {
    // No test per component: a place whose hook is not due calls the idle component. Components
    // created now have not started, so their places stay idle until a later frame.
    std::size_t count = updates_.size();
    for (std::size_t i = 0; i < count; ++i) updates_[i].call->update();
}

void World::schedule(Component& c, std::string_view name, double delay, double period) {
    // Looked up once here, not each time the call comes due.
    const Operations& ops = c.operations();
    auto op = std::find_if(ops.begin(), ops.end(), [&](const Operation& o) { return o.name == name; });
    if (op == ops.end()) {
        spdlog::error("{} cannot schedule unknown operation '{}'", c.typeName(), name);
        return;
    }
    invocations_.push_back({time_ + std::max(delay, 0.0), invocationSeq_++, Handle<Component>(&c), &*op, period});
    std::push_heap(invocations_.begin(), invocations_.end(), laterDue<Invocation, Invocation>);
}

void World::runInvocations() {
    // Calls scheduled while this step runs wait for the next frame; repeats keep their first
    // sequence number, so a long frame catches up on every period that fell inside it.
    std::uint64_t firstNew = invocationSeq_;
    std::vector<Invocation> deferred;
    while (!invocations_.empty() && reached(invocations_.front().due)) {
        std::pop_heap(invocations_.begin(), invocations_.end(), laterDue<Invocation, Invocation>);
        Invocation call = std::move(invocations_.back());
        invocations_.pop_back();
        if (call.seq >= firstNew) {
            deferred.push_back(std::move(call));
            continue;
        }
        Component* target = call.target.get();
        if (!target || target->destroyed_) continue;
        if (call.period > 0) {
            Invocation next = call;
            next.due += call.period;
            invocations_.push_back(std::move(next));
            std::push_heap(invocations_.begin(), invocations_.end(), laterDue<Invocation, Invocation>);
        }
        makeCurrent();
        call.operation->call(*target);
    }
    for (auto& call : deferred) {
        invocations_.push_back(std::move(call));
        std::push_heap(invocations_.begin(), invocations_.end(), laterDue<Invocation, Invocation>);
    }
}

void World::resume(std::size_t index) {
    routines_[index].running = true;
    Routine::Coroutine co = routines_[index].coroutine;
    co.resume();
    RoutineEntry& entry = routines_[index];  // the list may have grown while it ran
    entry.running = false;
    entry.suspendedFrame = frame_;
    if (co.done()) entry.stopped = true;
    if (co.promise().wait == Routine::promise_type::Wait::Seconds) entry.resumeAt = time_ + co.promise().seconds;
}

void World::runRoutines() {
    using Wait = Routine::promise_type::Wait;
    std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineEntry& entry = routines_[i];
        if (entry.stopped || entry.suspendedFrame >= frame_) continue;
        if (!entry.owner.get()) {
            entry.stopped = true;
            continue;
        }
        auto& promise = entry.coroutine.promise();
        bool ready = promise.wait == Wait::Frame || promise.wait == Wait::None ||
                     (promise.wait == Wait::Seconds && reached(entry.resumeAt)) ||
                     (promise.wait == Wait::Condition && promise.condition && promise.condition());
        if (ready) resume(i);
    }
    collectStoppedRoutines();
}

void World::stopRoutinesOf(const Component& c) {
    for (auto& r : routines_)
        if (r.owner.get() == &c) r.stopped = true;
}

void World::collectStoppedRoutines() {
    std::erase_if(routines_, [](RoutineEntry& r) {
        if (!r.stopped || r.running) return false;
        r.coroutine.destroy();
        return true;
    });
}

void World::runDestroys() {
    // A hook that runs during a destruction may request more; those still belong to this frame.
    for (int round = 0; round < 8 && !destroyQueue_.empty(); ++round) {
        std::vector<Handle<GameObject>> queue = std::exchange(destroyQueue_, {});
        bool destroyedAny = false;
        for (auto& handle : queue) {
            GameObject* object = handle.get();
            if (!object || object->dead_) continue;
            if (!reached(object->destroyAt_)) {
                destroyQueue_.push_back(handle);
                continue;
            }
            destroyNow(*object);
            destroyedAny = true;
        }
        if (!destroyedAny) break;
    }
    if (std::exchange(sweepDue_, false)) {
        auto destroyed = [](Component* c) { return c->destroyed_; };
        std::erase_if(components_, destroyed);
        std::sort(kindsToSweep_.begin(), kindsToSweep_.end());
        kindsToSweep_.erase(std::unique(kindsToSweep_.begin(), kindsToSweep_.end()), kindsToSweep_.end());
        for (TypeId kind : kindsToSweep_) std::erase_if(kinds_[kind], destroyed);
        kindsToSweep_.clear();
        std::erase_if(updates_, [](const UpdatePlace& u) { return u.owner->destroyed_; });
        for (std::size_t i = 0; i < updates_.size(); ++i) updates_[i].owner->updatePlace_ = i;
        std::erase_if(pendingStart_, [](Component* c) { return c->destroyed_; });
        std::erase_if(objects_, [](const auto& o) { return o->dead_; });
    }
    collectStoppedRoutines();
}

void World::destroyNow(GameObject& root) {
    std::vector<GameObject*> subtree{&root};
    for (std::size_t i = 0; i < subtree.size(); ++i) {
        Transform& t = subtree[i]->transform();
        for (int k = 0; k < t.childCount(); ++k) subtree.push_back(&t.child(k)->gameObject());
    }
    for (GameObject* o : subtree) o->dead_ = true;
    sweepDue_ = true;
    for (GameObject* o : subtree)
        for (auto& c : o->components_) {
            stopRoutinesOf(*c);
            deactivate(*c);
        }
    for (GameObject* o : subtree)
        for (auto& c : o->components_) {
            if (c->awoken_ && !c->destroyed_) c->onDestroy();
            c->destroyed_ = true;
            kindsToSweep_.push_back(c->kind_);
            placeInUpdates(*c);
        }
    root.transform().detach();
}

void World::sendApplicationPause(bool paused) {
    makeCurrent();
    if (inputObserver_) inputObserver_->applicationEvent(InputObserver::AppEvent::Pause, paused);
    std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i)
        if (components_[i]->isActiveAndEnabled()) components_[i]->onApplicationPause(paused);
}

void World::sendApplicationFocus(bool focused) {
    makeCurrent();
    if (inputObserver_) inputObserver_->applicationEvent(InputObserver::AppEvent::Focus, focused);
    std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i)
        if (components_[i]->isActiveAndEnabled()) components_[i]->onApplicationFocus(focused);
}

void World::sendApplicationQuit() {
    makeCurrent();
    if (inputObserver_) inputObserver_->applicationEvent(InputObserver::AppEvent::Quit, true);
    std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i)
        if (components_[i]->isActiveAndEnabled()) components_[i]->onApplicationQuit();
}

void World::deliverTrigger(GameObject& receiver, GameObject& other) {
    if (receiver.dead_) return;
    for (std::size_t i = 0; i < receiver.components_.size(); ++i) {
        Component& c = *receiver.components_[i];
        if (c.isActiveAndEnabled()) c.onTriggerEnter(other);
    }
}

void Routine::promise_type::unhandled_exception() {
    spdlog::error("a waiting routine threw; it ends here");
    wait = Wait::None;
}

}  // namespace vx
