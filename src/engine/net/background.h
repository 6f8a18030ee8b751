// Work the main thread must not wait for (files, decoding), done elsewhere and reported back.
// A job runs away from the main thread and returns a completion; completions run on the main
// thread, in the Phase::Input step of a later frame, in the order their jobs finished.
//   Thread  one worker thread runs the jobs in order (the desktop).
//   Inline  the Phase::Input step runs each job posted before it, then its completion: no
//           thread, so a headless run stays the same from one run to the next.
//   OneAFrame  the Phase::Input step runs the oldest job posted before it, then its completion:
//           no thread, and no frame held up by many jobs at once (the web).
// Jobs still queued when the service goes are dropped; a running one is finished first.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/core/scene.h"

namespace vx {

class BackgroundJobs final : public Service {
public:
    enum class Mode { Thread, Inline, OneAFrame };
    using Completion = std::function<void()>;
    using Job = std::function<Completion()>;

    // Adds the Phase::Input system that runs the completions.
    BackgroundJobs(World& world, Mode mode);
    ~BackgroundJobs() override;
    BackgroundJobs(const BackgroundJobs&) = delete;
    BackgroundJobs& operator=(const BackgroundJobs&) = delete;

    void post(Job job);
    // Jobs posted whose completion has not run yet.
    int outstanding() const;
    // Runs the completions that are ready (Inline, OneAFrame: runs the queued jobs first).
    void deliver();

private:
    void work();

    Mode mode_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::deque<Completion> finished_;
    int outstanding_ = 0;  // main thread only
    bool stopping_ = false;
    std::thread worker_;
    SystemHandle system_;
};

}  // namespace vx
