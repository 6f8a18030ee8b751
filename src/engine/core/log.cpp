#include "engine/core/log.h"

#include <mutex>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace vx::log {
namespace {

class Recorder final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        constexpr std::size_t kLimit = 10000;  // a console left undumped must not grow forever
        if (lines_.size() >= kLimit) lines_.erase(lines_.begin());
        lines_.push_back("[" + std::string(spdlog::level::to_string_view(msg.level).data(),
                                           spdlog::level::to_string_view(msg.level).size()) +
                         "] " + std::string(msg.payload.data(), msg.payload.size()));
    }
    void flush_() override {}

private:
    std::vector<std::string> lines_;
};

struct State {
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<spdlog::sinks::stderr_color_sink_mt> terminal =
        std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    spdlog::level::level_enum terminalLevel = spdlog::level::info;
    bool debugOutput = true;
    bool installed = false;
};

State& state() {
    static State s;
    return s;
}

void applyTerminalLevel() {
    State& s = state();
    auto level = s.terminalLevel;
    if (!s.debugOutput && level < spdlog::level::info) level = spdlog::level::info;
    s.terminal->set_level(level);
}

}  // namespace

void init() {
    State& s = state();
    if (s.installed) return;
    s.installed = true;
    auto logger = std::make_shared<spdlog::logger>("velorix", spdlog::sinks_init_list{s.terminal, s.recorder});
    logger->set_level(spdlog::level::trace);
    s.recorder->set_level(spdlog::level::trace);
    s.terminal->set_pattern("%H:%M:%S.%e %^%l%$ %v");
    applyTerminalLevel();
    spdlog::set_default_logger(logger);
}

std::vector<std::string> takeRecorded() {
    init();
    return state().recorder->take();
}

void setDebugOutput(bool on) {
    init();
    state().debugOutput = on;
    applyTerminalLevel();
}

void setTerminalLevel(spdlog::level::level_enum level) {
    init();
    state().terminalLevel = level;
    applyTerminalLevel();
}

}  // namespace vx::log
