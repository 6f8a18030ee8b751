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

// The logger of the game: a line longer than kMaxLineBytes is cut before any sink sees it, so a
// huge value in a message (a key from a damaged record) cannot fill the log file.
class CappedLogger final : public spdlog::logger {
public:
    using spdlog::logger::logger;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (msg.payload.size() <= kMaxLineBytes) return spdlog::logger::sink_it_(msg);
        std::string cut = cutLine({msg.payload.data(), msg.payload.size()});
        spdlog::details::log_msg shorter = msg;
        shorter.payload = cut;
        spdlog::logger::sink_it_(shorter);
    }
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

std::string cutLine(std::string_view line) {
    if (line.size() <= kMaxLineBytes) return std::string(line);
    std::size_t keep = kMaxLineBytes;
    // Never half a character: step back over UTF-8 continuation bytes.
    for (int back = 0; back < 3 && keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xc0) == 0x80; ++back) --keep;
    return std::string(line.substr(0, keep)) + "... (" + std::to_string(line.size() - keep) + " more bytes cut)";
}

void init() {
    State& s = state();
    if (s.installed) return;
    s.installed = true;
    auto logger = std::make_shared<CappedLogger>("velorix", spdlog::sinks_init_list{s.terminal, s.recorder});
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
