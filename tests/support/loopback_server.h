// A real HTTP server on 127.0.0.1 inside the test process (cpp-httplib), on a port of its own
// choosing, serving on a thread until the test ends. Handlers are added before start().
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

namespace vx::test {

class LoopbackServer {
public:
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : server_(std::move(server)) {}
    ~LoopbackServer() { stop(); }

    httplib::Server& routes() { return *server_; }

    // Binds a free port and serves; returns once the server accepts connections.
    void start(std::string scheme = "http") {
        port_ = server_->bind_to_any_port("127.0.0.1");
        scheme_ = std::move(scheme);
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
    }

    // For handlers that stall: waits until the test ends or the time is up; false once stopping.
    bool stall(std::chrono::milliseconds most) {
        std::unique_lock lock(mutex_);
        ++stalling_;
        bool released = released_.wait_for(lock, most, [&] { return stopping_; });
        --stalling_;
        return !released;
    }
    // How many handlers are stalling now: requests that reached the server and wait there.
    int stalling() {
        std::lock_guard lock(mutex_);
        return stalling_;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::string scheme_ = "http";
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    int stalling_ = 0;
};

}  // namespace vx::test
