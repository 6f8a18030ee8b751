// The scene: objects with transforms and ordered children, components with their lifecycle
// hooks, templates, scheduled operations, waiting routines, destruction, time and the frame loop.
//
// Frame order (World::step), each step over components in the order they were added, whichever
// objects they are on (before them all, an InputObserver sees the frame's step and input):
//   1 Input      systems of Phase::Input (deliveries, layout, pointer hit-testing, button clicks)
//   2 Time       deltaTime = unscaledDeltaTime x timeScale; time and unscaledTime advance
//   3 Physics    systems for Phase::Physics: fixed steps of scaled time, then trigger contacts
//   4 Start      first-frame hooks of components created before this frame began
//   5 Update     per-frame hooks (they run at time scale 0 too)
//   6 Scheduled  every due call, in due-time order; a long frame catches up on all of them
//   7 Routines   waiting routines whose wait is over resume
//   8 Animation  systems for Phase::Animation (clips, tweens, audio playback)
//   9 Destroy    destructions requested this frame, and delayed ones now due, take effect
//  10 Late       systems for Phase::Late (layout, then the backend draws)
// Inside a phase, systems run in the order SystemOrder lists them, not in the order they were added.
//
// The update loop keeps a place for each component with a per-frame hook of its own, in creation
// order, and calls through every place without a test: a place holds its component only while that
// one is started, live and not destroyed, else an idle component, and is refilled whenever one of
// those changes. So an update that enables, disables or deactivates a component later in the loop
// decides at once whether that one updates in this frame, as a test at its turn would.
//
// Frame-by-frame rules the game relies on:
//   | what                                   | when                                           |
//   | component added to an active object    | awake and onEnable inside the call             |
//   | first-frame hook (start)               | step 4 of the next frame in which it is active |
//   | enabled or disabled during step 5      | updates in this frame if, at its turn, it is   |
//   |                                        | live and started                               |
//   | destroy(obj)                           | still there until step 9 of this frame; handles |
//   |                                        | read as missing from then on                   |
//   | destroy(obj, t)                        | step 9 of the first frame with time >= now + t; |
//   |                                        | a later request never postpones an earlier one |
//   | invoke(name, t)                        | step 6 of the first frame with time >= now + t  |
//   | WaitSeconds{t}                         | step 7 of the first frame with time >= now + t  |
#pragma once

#include <functional>
#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/handle.h"
#include "engine/core/input.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/type_id.h"

namespace vx {

class World;
class GameObject;
class Component;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const { return parent_; }
    // Keeps the world position, rotation and scale unless keepWorld is false.
    void setParent(Transform* parent, bool keepWorld = true);

    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};

    glm::mat4 localToWorld() const;
    glm::vec3 position() const;
    void setPosition(glm::vec3 world);
    glm::quat rotation() const;
    void setRotation(glm::quat world);
    glm::vec3 lossyScale() const;
    // Turns by Euler angles in degrees (x, then y, then z), in the object's own frame or the world's.
    void rotate(glm::vec3 eulerDegrees, bool worldSpace = false) { rotate(eulerTurn(eulerDegrees), worldSpace); }
    // Turns by a turn that eulerTurn worked out: a turn made on every frame takes its sines once.
    void rotate(glm::quat turn, bool worldSpace = false);
    static glm::quat eulerTurn(glm::vec3 eulerDegrees);
    glm::vec3 forward() const;  // world +z of this object
    glm::vec3 up() const;

    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* child(int index) const {
        if (index < 0 || index >= childCount()) return nullptr;
        return children_[static_cast<std::size_t>(index)];
    }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsLastSibling();
    // The first descendant with that name, depth first; nullptr when there is none.
    Transform* findDescendant(std::string_view name) const;

private:
    friend class World;
    // The world frame last worked out and what it was worked out from. The local values are
    // written directly, so every read compares them (and the parent's frame, by the number it
    // was given) and works the frame out again only when one differs: the same numbers, without
    // a matrix product for each level of the chain on every read.
    struct WorldFrame {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
        std::uint64_t parentVersion = 0;
        std::uint64_t version = 0;  // 0: never worked out; unique among all transforms
        glm::mat4 toWorld{1.0f};
        glm::quat worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 worldScale{1.0f};
    };
    const WorldFrame& worldFrame() const;
    void detach();
    GameObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable WorldFrame frame_;
};

class GameObject final : public Tracked {
public:
    GameObject(World& world, std::string name);
    ~GameObject() override;

    std::string name;
    std::string tag;

    World& world() const { return world_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Handle<GameObject> handle() { return Handle<GameObject>(this); }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    bool destroyRequested() const { return destroyRequested_; }

    template <class T, class... Args>
    T& add(Args&&... args);
    template <class T>
    T* get() const;
    template <class T>
    T* getInChildren() const;  // this object first, then its descendants, active or not
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class World;
    friend class Transform;
    Component& attach(std::unique_ptr<Component> component, TypeId kind, bool updates);
    void refreshActiveInHierarchy();

    World& world_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyRequested_ = false;
    bool dead_ = false;
    double destroyAt_ = 0;  // scaled time of the earliest pending destroy request
};

// A public operation of a component, callable by name: scheduled calls, button bindings, the console.
struct Operation {
    std::string_view name;
    std::function<void(Component&)> call;
};
using Operations = std::vector<Operation>;

template <class T>
Operations operationsOf(std::initializer_list<std::pair<std::string_view, void (T::*)()>> list) {
    Operations ops;
    for (const auto& entry : list) {
        auto member = entry.second;  // a named copy: lambdas cannot capture structured bindings in clang 14
        ops.push_back({entry.first, [member](Component& c) { (static_cast<T&>(c).*member)(); }});
    }
    return ops;
}

// Gives a component its type name, used by the console and in log lines, and names its own type
// Self for the operation table.
#define VX_COMPONENT(Type)                                              \
public:                                                                 \
    using Self = Type;                                                  \
    static constexpr std::string_view kTypeName = #Type;                \
    std::string_view typeName() const override { return kTypeName; }

// One row of a component's operation table: the operation's name is its member's name.
#define VX_OPERATION(member) {#member, &Self::member}

using RoutineId = std::uint64_t;

class Component : public Tracked {
public:
    ~Component() override;

    virtual std::string_view typeName() const { return "Component"; }
    // The operations callable by name; a component lists them once in a function-local static.
    virtual const Operations& operations() const;
    bool callOperation(std::string_view name);

    // This component as a T (its own class or one it derives from), or nullptr.
    template <class T>
    T* as();
    template <class T>
    const T* as() const;

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const { return object_->transform(); }
    World& world() const { return *world_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const { return live_ && !destroyed_; }

    // Scheduled operations of this component, by name; they count scaled time.
    void invoke(std::string_view name, double delay);
    void invokeRepeating(std::string_view name, double firstDelay, double period);
    void cancelInvoke(std::string_view name);
    int pendingInvokes(std::string_view name) const;

    // Waiting routines of this component; deactivating or destroying the object stops them.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

protected:
    Component() = default;

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void onTriggerEnter(GameObject& /*other*/) {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationFocus(bool /*focused*/) {}
    virtual void onApplicationQuit() {}

private:
    friend class World;
    friend class GameObject;
    // Whether a T has a per-frame hook of its own. Kinds that keep the empty one stay out of the
    // frame's update loop; an override the check cannot see (a private one) counts as one.
    template <class T>
    static constexpr bool overridesUpdate = !requires {
        { &T::update } -> std::same_as<void (Component::*)()>;
    };

    GameObject* object_ = nullptr;
    World* world_ = nullptr;  // its object's, kept here for the per-frame hooks that ask for it
    static constexpr std::size_t kNoUpdatePlace = static_cast<std::size_t>(-1);
    long startAfterFrame_ = 0;
    std::size_t updatePlace_ = kNoUpdatePlace;  // its place in the world's update loop, if it has a hook
    TypeId kind_ = 0;  // the type id of its own class
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // onEnable ran and onDisable has not
    bool held_ = false;  // created inside an open build, not woken yet
    bool startQueued_ = false;
    bool destroyed_ = false;
};

// A named recipe that builds a tree of objects and components under a root.
struct Template {
    std::string name;
    std::function<void(GameObject& root)> build;
};

enum class Phase { Input, Physics, Animation, Late };

// Every system of the engine in the order a frame runs them, grouped by phase. Two systems of
// the same place (two HTTP clients, say) run in the order they were added.
enum class SystemOrder {
    AdEvents,        // Input: the ad network's events reach their handlers
    Transfers,       // Input: finished HTTP transfers reach their callers
    BackgroundWork,  // Input: completions of work done away from the main thread
    Interface,       // Input: layout, keys, then the pointer's hits and clicks
    ImageDownloads,  // Input: finished icon downloads, once the transfers above are delivered
    Physics,         // Physics: fixed steps, then trigger contacts
    RenderClock,     // Animation: clips, particles and trails
    Audio,           // Animation: playing sources
    Tweens,          // Animation: interface tweens
    Layout,          // Late: layout before the backend draws
};

constexpr Phase phaseOf(SystemOrder order) {
    if (order <= SystemOrder::ImageDownloads) return Phase::Input;
    if (order == SystemOrder::Physics) return Phase::Physics;
    if (order <= SystemOrder::Tweens) return Phase::Animation;
    return Phase::Late;
}

// The systems of one world, in the order they run.
class SystemList {
public:
    // A plain call on the owner: a frame runs a dozen systems, each through no more than it needs.
    using Run = void (*)(void* owner);
    std::uint64_t add(SystemOrder order, void* owner, Run call);
    void remove(std::uint64_t id);
    // Runs every system of the phase once. A system may add or remove systems (a service made
    // or replaced on first use): one added further on in the order still runs in this pass.
    void run(Phase phase);

private:
    struct Entry {
        SystemOrder order;
        std::uint64_t id;
        void* owner;
        Run call;
    };
    std::vector<Entry> entries_;  // by (order, id)
    std::uint64_t nextId_ = 1;
    std::uint64_t changes_ = 0;  // adds and removals: while it stays, a pass steps on without a search
};

// Owns one system: it runs each frame while the handle lives and is removed when the handle
// goes, so a service that keeps the handle of its own system takes the system with it.
class [[nodiscard]] SystemHandle {
public:
    SystemHandle() = default;
    SystemHandle(SystemHandle&& other) noexcept;
    SystemHandle& operator=(SystemHandle&& other) noexcept;
    ~SystemHandle();

private:
    friend class World;
    SystemHandle(std::weak_ptr<SystemList> list, std::uint64_t id) : list_(std::move(list)), id_(id) {}
    void release();
    std::weak_ptr<SystemList> list_;  // weak: a handle kept past its world removes nothing
    std::uint64_t id_ = 0;
};

// Sees what reaches the game from outside, as the game will see it: a recording of the session
// (engine/replay) keeps it so that the session can be played again.
class InputObserver {
public:
    enum class AppEvent { Pause, Focus, Quit };
    virtual ~InputObserver() = default;
    // At the start of each step, before its input phase: the step's unscaled frame time, with the
    // frame's input already in world.input().
    virtual void frameStarts(double unscaledDeltaTime) = 0;
    // Before the event reaches the components (Quit: value is true).
    virtual void applicationEvent(AppEvent event, bool value) = 0;
};

// A facility that lives with the world (physics, UI, audio, preferences...). Services are
// destroyed after every scene object, so hooks that run at teardown may still use them.
class Service {
public:
    virtual ~Service() = default;
};

class World {
public:
    explicit World(std::uint64_t seed = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Objects. An object created while a build is open (template or scene) wakes when it closes.
    GameObject& create(std::string name, Transform* parent = nullptr);
    GameObject& instantiate(const Template& recipe, Transform* parent = nullptr);
    GameObject& instantiate(const Template& recipe, glm::vec3 position, glm::quat rotation,
                            Transform* parent = nullptr);
    // Runs build with lifecycle hooks held back, then wakes every object it created, in creation order.
    void build(const std::function<void()>& build);
    // The same over several calls (a scene built a slice at a time): a build opened stays open,
    // what is created meanwhile held back, until its closeBuild wakes it.
    void openBuild();
    void closeBuild();
    void destroy(GameObject& object, double delay = 0);
    GameObject* findWithTag(std::string_view tag) const;        // active objects only
    GameObject* findNamed(std::string_view name) const;         // active objects only
    template <class T>
    T* findObjectOfType() const;  // the first active, enabled component of that type
    const std::vector<Component*>& allComponents() const { return components_; }
    // Those of one final kind, in the same order: a search for one kind need not pass every component.
    template <class T>
    const std::vector<Component*>& componentsOf() const;
    std::size_t objectCount() const { return objects_.size(); }

    // Time.
    void step(double unscaledDeltaTime);
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    double deltaTime() const { return deltaTime_; }
    double unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double timeScale() const { return timeScale_; }
    void setTimeScale(double scale) { timeScale_ = scale < 0 ? 0 : scale; }
    long frameCount() const { return frame_; }

    Random& random() { return random_; }
    Input& input() { return input_; }

    // Application events, delivered at once to every live component.
    void sendApplicationPause(bool paused);
    void sendApplicationFocus(bool focused);
    void sendApplicationQuit();
    // One observer at most; nullptr stops observing.
    void observeInput(InputObserver* observer) { inputObserver_ = observer; }

    // Adds a system that calls (owner.*run)() once a frame at its place in the frame; it runs while
    // the returned handle lives, so the owner keeps the handle.
    template <auto run, class Owner>
    SystemHandle addSystem(SystemOrder order, Owner& owner) {
        return SystemHandle(systems_, systems_->add(order, &owner, [](void* o) { (static_cast<Owner*>(o)->*run)(); }));
    }

    // Services: find returns nullptr when absent; service creates a default one on first use.
    template <class S>
    S* find() const;
    template <class S>
    S& service();
    template <class S>
    S& provide(std::unique_ptr<S> service);

    // Delivered by physics after its step: onTriggerEnter on every live component of receiver.
    void deliverTrigger(GameObject& receiver, GameObject& other);

    // The world game code runs in: the one most recently made, stepped, built into, added to,
    // called by name, sent an application event or torn down (nullptr once that one is gone).
    // Static instance slots resolve through it; a program that reads a world's slots from outside
    // its frames (a console command, a test with two games) makes that world current first.
    static World* current() { return current_; }
    void makeCurrent() { current_ = this; }
    // What a static instance slot (instance_slot.h) holds in this world, by the slot's address.
    SlotRef instanceIn(const void* slot) const;
    void setInstance(const void* slot, SlotRef instance);

private:
    friend class Component;
    friend class GameObject;
    struct Invocation {
        double due;
        std::uint64_t seq;
        Handle<Component> target;
        const Operation* operation;  // in the target kind's operation table, a static
        double period;               // 0: once
    };
    // A component's place in the update loop, and what the loop calls there: the component
    // while its hook is due (started, live, not destroyed), the idle component otherwise.
    struct UpdatePlace {
        Component* owner;
        Component* call;
    };
    struct RoutineEntry {
        RoutineId id;
        Handle<Component> owner;
        Routine::Coroutine coroutine;
        double resumeAt = 0;
        long suspendedFrame = 0;
        bool running = false;
        bool stopped = false;
    };

    // Summed frame times drift (six 1/60 s frames fall short of 0.1 s), so due times get a nanosecond of slack.
    bool reached(double at) const { return time_ + 1e-9 >= at; }
    void registerComponent(Component& c);
    void placeInUpdates(Component& c);
    void activate(Component& c);
    void deactivate(Component& c);
    void hierarchyChanged(GameObject& object, bool wasActive);
    void runStarts();
    void runUpdates();
    void runInvocations();
    void runRoutines();
    void runDestroys();
    void destroyNow(GameObject& object);
    void destroyAll();
    void schedule(Component& c, std::string_view name, double delay, double period);
    void resume(std::size_t index);
    void stopRoutinesOf(const Component& c);
    void collectStoppedRoutines();

    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
    std::vector<Component*> components_;                // creation order
    std::vector<std::vector<Component*>> kinds_;        // components_ by kind (a type id), creation order
    std::vector<UpdatePlace> updates_;                   // those with a per-frame hook, creation order
    Component idle_;                                    // its per-frame hook is the empty one
    std::vector<Component*> pendingStart_;
    std::vector<Component*> pendingWake_;
    int buildDepth_ = 0;
    std::vector<Handle<GameObject>> destroyQueue_;
    std::vector<Invocation> invocations_;  // a min-heap on (due, seq)
    std::uint64_t invocationSeq_ = 0;
    std::vector<RoutineEntry> routines_;
    RoutineId nextRoutine_ = 1;
    std::shared_ptr<SystemList> systems_ = std::make_shared<SystemList>();
    std::vector<std::pair<const void*, SlotRef>> instances_;
    static inline World* current_ = nullptr;
    std::vector<std::pair<TypeId, std::unique_ptr<Service>>> services_;  // creation order
    double time_ = 0, unscaledTime_ = 0, deltaTime_ = 0, unscaledDeltaTime_ = 0, timeScale_ = 1;
    long frame_ = 0;
    bool inFrame_ = false;
    bool sweepDue_ = false;  // something was destroyed since the lists were last swept
    std::vector<TypeId> kindsToSweep_;  // the kinds of what was destroyed since then
    Random random_;
    Input input_;
    InputObserver* inputObserver_ = nullptr;
};

// ---- templates ----

// Whether a component kind is a T, by kind: 0 not asked yet, 1 it is, -1 it is not. The first
// component of a kind to be asked answers with a cast; every later lookup reads the answer.
// Main thread only, as handles are.
template <class T>
inline std::vector<std::int8_t> kindIsA;

template <class T>
const T* Component::as() const {
    static_assert(std::is_base_of_v<Component, T>);
    if constexpr (std::is_same_v<T, Component>) {
        return this;
    } else if constexpr (std::is_final_v<T>) {
        // No kind derives from a final one: a component is a T exactly when its kind is T's.
        return kind_ == typeIdOf<T>() ? static_cast<const T*>(this) : nullptr;
    } else {
        std::vector<std::int8_t>& known = kindIsA<T>;
        if (kind_ >= known.size()) known.resize(kind_ + 1);
        std::int8_t& answer = known[kind_];
        if (answer == 0) answer = dynamic_cast<const T*>(this) ? 1 : -1;
        return answer > 0 ? static_cast<const T*>(this) : nullptr;
    }
}

template <class T>
T* Component::as() {
    return const_cast<T*>(std::as_const(*this).template as<T>());
}

template <class T, class... Args>
T& GameObject::add(Args&&... args) {
    return static_cast<T&>(
        attach(std::make_unique<T>(std::forward<Args>(args)...), typeIdOf<T>(), Component::overridesUpdate<T>));
}

template <class T>
T* GameObject::get() const {
    for (auto& c : components_)
        if (T* t = c->as<T>(); t && !c->destroyed_) return t;
    return nullptr;
}

template <class T>
T* GameObject::getInChildren() const {
    if (T* own = get<T>()) return own;
    for (int i = 0; i < transform_.childCount(); ++i)
        if (T* found = transform_.child(i)->gameObject().getInChildren<T>()) return found;
    return nullptr;
}

template <class T>
T* World::findObjectOfType() const {
    if constexpr (std::is_final_v<T>) {
        for (Component* c : componentsOf<T>())
            if (c->isActiveAndEnabled()) return static_cast<T*>(c);
    } else {
        for (Component* c : components_)
            if (T* t = c->as<T>(); t && c->isActiveAndEnabled()) return t;
    }
    return nullptr;
}

template <class T>
const std::vector<Component*>& World::componentsOf() const {
    static_assert(std::is_final_v<T>, "only a final kind has no others derived from it");
    static const std::vector<Component*> none;
    TypeId kind = typeIdOf<T>();
    return kind < kinds_.size() ? kinds_[kind] : none;
}

template <class S>
S* World::find() const {
    for (auto& [type, service] : services_)
        if (type == typeIdOf<S>()) return static_cast<S*>(service.get());
    return nullptr;
}

template <class S>
S& World::service() {
    if (S* existing = find<S>()) return *existing;
    if constexpr (std::is_default_constructible_v<S>) {
        return provide(std::make_unique<S>());
    } else if constexpr (std::is_constructible_v<S, World&>) {
        return provide(std::make_unique<S>(*this));
    } else {
        static_assert(std::is_default_constructible_v<S>, "provide this service before use");
    }
}

template <class S>
S& World::provide(std::unique_ptr<S> service) {
    S& ref = *service;
    for (auto& [type, existing] : services_)
        if (type == typeIdOf<S>()) {
            existing = std::move(service);
            return ref;
        }
    services_.emplace_back(typeIdOf<S>(), std::move(service));
    return ref;
}

}  // namespace vx
