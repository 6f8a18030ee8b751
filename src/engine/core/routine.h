// Waiting routines: C++20 coroutines that a component starts and the world resumes once a frame.
// A routine runs synchronously until its first wait. It can wait one frame, a number of
// seconds of scaled time (so nothing resumes while the time scale is 0), or until a condition
// holds (a web request finishing). Stopping a routine destroys its frame at once or, if it is
// the routine now running, as soon as it next suspends.
#pragma once

#include <functional>
#include <utility>

#include "engine/core/compat.h"

namespace vx {

struct NextFrame {};
struct WaitSeconds {
    double seconds = 0;
};
struct WaitUntil {
    std::function<bool()> done;
};

class Routine {
public:
    struct promise_type {
        enum class Wait { None, Frame, Seconds, Condition };
        Wait wait = Wait::None;
        double seconds = 0;
        std::function<bool()> condition;

        Routine get_return_object() { return Routine(coroutine_handle<promise_type>::from_promise(*this)); }
        suspend_always initial_suspend() noexcept { return {}; }
        suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        suspend_always await_transform(NextFrame) {
            wait = Wait::Frame;
            return {};
        }
        suspend_always await_transform(WaitSeconds w) {
            wait = Wait::Seconds;
            seconds = w.seconds;
            return {};
        }
        suspend_always await_transform(WaitUntil w) {
            wait = Wait::Condition;
            condition = std::move(w.done);
            return {};
        }
    };
    using Coroutine = coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Coroutine c) : coroutine_(c) {}
    Routine(Routine&& other) noexcept : coroutine_(std::exchange(other.coroutine_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        std::swap(coroutine_, other.coroutine_);
        return *this;
    }
    ~Routine() {
        if (coroutine_) coroutine_.destroy();
    }
    // The world takes ownership of the coroutine frame.
    Coroutine release() { return std::exchange(coroutine_, {}); }

private:
    Coroutine coroutine_;
};

}  // namespace vx
