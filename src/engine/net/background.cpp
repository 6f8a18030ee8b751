/*
 * Passes work through two queues, jobs_ and finished_, guarded by one mutex. In Thread mode the
 * worker runs each job unlocked and queues its completion in finished_; in the other modes
 * deliver() runs the jobs itself. Either way deliver() calls the completions after releasing the
 * mutex, so they may post() again.
 */
#include "engine/net/background.h"


namespace vx {

BackgroundJobs::BackgroundJobs(World& world, Mode mode) : mode_(mode) {
    if (mode_ == Mode::Thread) worker_ = std::thread([this] { work(); });
    system_ = world.addSystem<&BackgroundJobs::deliver>(SystemOrder::BackgroundWork, *this);
}

BackgroundJobs::~BackgroundJobs() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the worker cannot test its condition, miss the change and then
        // sleep through the wake-up.
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void BackgroundJobs::post(Job job) {
    ++outstanding_;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

int BackgroundJobs::outstanding() const {
    return outstanding_;
}

void BackgroundJobs::deliver() {
    std::deque<Completion> ready;
    {
        std::unique_lock lock(mutex_);
        if (mode_ != Mode::Thread) {
            std::deque<Job> jobs;
            if (mode_ == Mode::Inline) {
                // Takes only the jobs queued so far: one posted by a running job waits for the
                // next deliver().
                jobs.swap(jobs_);
            } else if (!jobs_.empty()) {
                jobs.push_back(std::move(jobs_.front()));
                jobs_.pop_front();
            }
            lock.unlock();
            for (auto& job : jobs) ready.push_back(job());
            lock.lock();
        }
        while (!finished_.empty()) {
            ready.push_back(std::move(finished_.front()));
            finished_.pop_front();
        }
    }
    for (auto& completion : ready) {
        // Counted down before the call, so a completion reading outstanding() no longer finds
        // itself included; an empty completion counts down too.
        --outstanding_;
        if (completion) completion();
    }
}

void BackgroundJobs::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        Completion completion = job();
        lock.lock();
        finished_.push_back(std::move(completion));
    }
}

}  // namespace vx
