// Weak handles to scene objects, components and anything else the scene may destroy.
// Every tracked thing owns a slot with a generation counter; a handle remembers both and
// reads as missing once the slot has been released, so a stale handle is never dangling.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vx {

struct SlotRef {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool operator==(const SlotRef&) const = default;
};

// Base of everything a handle can point at. The slot table is process-wide and main-thread only.
class Tracked {
public:
    Tracked();
    virtual ~Tracked();
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    SlotRef slot() const { return slot_; }
    // Inline: every handle read in every frame comes through here.
    static Tracked* lookup(SlotRef ref) {
        const std::vector<Slot>& table = slots();
        if (ref.index == 0 || ref.index >= table.size()) return nullptr;
        const Slot& s = table[ref.index];
        return s.generation == ref.generation ? s.target : nullptr;
    }

private:
    struct Slot {
        Tracked* target = nullptr;
        std::uint32_t generation = 1;
    };
    // Index 0 is never handed out, so a default handle is always missing.
    static std::vector<Slot>& slots() {
        static std::vector<Slot> table(1);
        return table;
    }
    static std::vector<std::uint32_t>& freeSlots();
    SlotRef slot_;
};

// Logs that a call went through a missing handle, naming what was missing (by default the
// handle's type) and the line that asked for it; the call itself is dropped.
void logMissing(std::string_view what, const char* file = __builtin_FILE(), int line = __builtin_LINE());

// A handle's type as log lines name it: a component's own type name, else "object".
template <class T>
constexpr std::string_view handleLabel() {
    if constexpr (requires { T::kTypeName; }) return T::kTypeName;
    else return "object";
}

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(T* target) {  // NOLINT: implicit on purpose, handles are taken from pointers everywhere
        if (target) ref_ = target->slot();
    }
    T* get() const { return static_cast<T*>(Tracked::lookup(ref_)); }
    // Same as get(), and writes a log line naming the caller's file and line when the target is
    // gone (and what was missing, when the handle's type alone does not say).
    T* need(std::string_view what = handleLabel<T>(), const char* file = __builtin_FILE(),
            int line = __builtin_LINE()) const {
        T* target = get();
        if (!target) logMissing(what, file, line);
        return target;
    }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { ref_ = {}; }
    bool operator==(const Handle& other) const { return ref_ == other.ref_; }

private:
    SlotRef ref_;
};

}  // namespace vx
