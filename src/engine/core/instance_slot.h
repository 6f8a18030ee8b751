// A static instance slot (`GameManager::inst`): every world keeps its own instance, and a read
// resolves through the current world (World::current: the one game code is running in), as an
// immediate-mode interface resolves its current context. Two games in one process so each reach
// their own managers, where one static handle would hand the earlier game's slot to the later.
#pragma once

#include <string_view>

#include "engine/core/scene.h"

namespace vx {

template <class T>
class InstanceSlot {
public:
    InstanceSlot() = default;
    InstanceSlot(const InstanceSlot&) = delete;
    InstanceSlot& operator=(const InstanceSlot&) = delete;

    // Registers target in its own world; a later registration there overwrites it. A null
    // target empties the slot of the current world.
    InstanceSlot& operator=(T* target) {
        if (target) target->world().setInstance(this, target->slot());
        else if (World* world = World::current()) world->setInstance(this, {});
        return *this;
    }
    T* get() const {
        const World* world = World::current();
        return world ? static_cast<T*>(Tracked::lookup(world->instanceIn(this))) : nullptr;
    }
    // Same as get(), with a log line naming the caller's file and line when there is none.
    T* need(std::string_view what = handleLabel<T>(), const char* file = __builtin_FILE(),
            int line = __builtin_LINE()) const {
        T* target = get();
        if (!target) logMissing(what, file, line);
        return target;
    }
    explicit operator bool() const { return get() != nullptr; }
};

}  // namespace vx
