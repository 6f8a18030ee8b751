#include "app/console/console.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>

#include "game/content/game.h"
#include "engine/core/log.h"

#include <spdlog/fmt/fmt.h>

using namespace vx::game;

namespace vx::app {
namespace {

struct Registry {
    std::map<std::string, CommandFn> commands;  // verb words joined by one space
    std::vector<std::pair<std::string, DumpFn>> members;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::vector<std::string> splitWords(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The text after the first `count` words, its leading blanks dropped.
std::string textAfterWords(std::string_view line, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
        if (at == std::string_view::npos) return "";
    }
    at = line.find_first_not_of(" \t", at);
    return at == std::string_view::npos ? "" : std::string(line.substr(at));
}

std::string_view withoutComment(std::string_view line) {
    // A "#" inside a quoted JSON string of an expect is text, not a comment.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && quoted) {
            ++i;
        } else if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == '#' && !quoted) {
            return line.substr(0, i);
        }
    }
    return line;
}

}  // namespace

void registerCommand(std::string verb, CommandFn command) { registry().commands[std::move(verb)] = std::move(command); }

void addDumpMember(std::string name, DumpFn member) {
    auto& members = registry().members;
    for (auto& [existing, fn] : members)
        if (existing == name) {
            fn = std::move(member);
            return;
        }
    members.emplace_back(std::move(name), std::move(member));
}

void registerAll() {
    static std::once_flag once;
    std::call_once(once, [] {
        registerCoreConsole();
        registerFlowConsole();
        registerPlayfieldConsole();
        registerShopConsole();
        registerEarnConsole();
    });
}

namespace {

CommandError outOfRange(const std::string& word, auto min, auto max) {
    return CommandError("out of the range " + fmt::format("{} to {}", min, max) + ": " + word);
}

}  // namespace

int parseInt(const std::string& word, int min, int max) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(word, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != word.size()) throw CommandError("not a whole number: " + word);
    if (value < min || value > max) throw outOfRange(word, min, max);
    return value;
}

double parseNumber(const std::string& word, double min, double max) {
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(word, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != word.size() || !std::isfinite(value)) throw CommandError("not a finite number: " + word);
    if (value < min || value > max) throw outOfRange(word, min, max);
    return value;
}

Json parseJsonValue(const std::string& text) {
    // Deeper values are dropped as they are read, so a hostile one costs one pass.
    bool tooDeep = false;
    auto withinDepth = [&](int depth, Json::parse_event_t event, Json&) {
        bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= kMaxJsonDepth) tooDeep = true;
        return !tooDeep;
    };
    Json value = Json::parse(text, withinDepth, false);
    if (tooDeep) throw CommandError("a JSON value nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    if (value.is_discarded()) throw CommandError("not a JSON value: " + text);
    return value;
}

std::string jsonLine(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

void expectArgs(const Args& args, std::size_t count, std::string_view usage) {
    if (args.size() != count) throw CommandError("usage: " + std::string(usage));
}

ConsoleRun::ForgetEarlierLog::ForgetEarlierLog() { log::takeRecorded(); }

ConsoleRun::ConsoleRun(HeadlessOptions options, game::GameSettings settings)
    : settings_(std::move(settings)), backend_(std::make_unique<Headless>(std::move(options))) {
    registerAll();
    log::setTerminalLevel(spdlog::level::err);
    content::loadGame(world(), settings_);
}

void ConsoleRun::relaunch() {
    if (!backend_->os().quitRequested()) world().sendApplicationQuit();
    HeadlessOptions options = backend_->options();
    std::vector<std::pair<std::string, PrefValue>> kept;
    if (!options.prefsFile) kept = backend_->prefs().all();
    const LocalDateTime now = backend_->clock().now();
    collectLog();
    backend_.reset();  // the old world closes its store before the new one opens it
    backend_ = std::make_unique<Headless>(std::move(options));
    Prefs& prefs = backend_->prefs();
    for (auto& [key, value] : kept) {
        if (const int* number = std::get_if<int>(&value))
            prefs.setInt(key, *number);
        else
            prefs.setString(key, std::get<std::string>(value));
    }
    backend_->clock().set(now);
    content::loadGame(world(), settings_);
}

void ConsoleRun::frame() {
    if (!stopped().empty()) return;
    if (framesLeft_ > 0) --framesLeft_;
    backend_->step();
}

std::string_view ConsoleRun::stopped() {
    if (backend_->os().quitRequested()) return "the game has quit";
    if (framesLeft_ == 0) return "the frame limit is reached";
    return "";
}

std::string Args::textAfter(std::size_t n) const { return textAfterWords(rest, n); }

Json ConsoleRun::dump() {
    world().makeCurrent();
    Json state = Json::object();
    for (auto& [name, member] : registry().members) state[name] = member(world());
    collectLog();
    state["log"] = log_;
    return state;
}

void ConsoleRun::collectLog() {
    for (std::string& line : log::takeRecorded()) {
        if (line.starts_with("[warning]") || line.starts_with("[error]") || line.starts_with("[critical]"))
            uncheckedFaults_.push_back(line);
        log_.push_back(std::move(line));
    }
    // A long script that never prints a dump keeps only the latest lines, like the recorder.
    constexpr std::size_t kLogLimit = 10000;
    if (log_.size() > kLogLimit) log_.erase(log_.begin(), log_.end() - kLogLimit);
    if (uncheckedFaults_.size() > kLogLimit)
        uncheckedFaults_.erase(uncheckedFaults_.begin(), uncheckedFaults_.end() - kLogLimit);
}

void ConsoleRun::expectLog(std::string text) { expectedLog_.push_back(std::move(text)); }

std::vector<std::string> ConsoleRun::unexpectedLog() {
    collectLog();
    std::vector<std::string> unexpected;
    for (std::string& line : uncheckedFaults_) {
        bool declared = std::any_of(expectedLog_.begin(), expectedLog_.end(),
                                    [&line](const std::string& text) { return line.find(text) != std::string::npos; });
        if (!declared) unexpected.push_back(std::move(line));
    }
    uncheckedFaults_.clear();
    return unexpected;
}

void ConsoleRun::printDump() {
    Json state = dump();
    log_.clear();
    (out_ ? *out_ : std::cout) << jsonLine(state) << "\n";
}

int ConsoleRun::run(std::istream& script, std::ostream& out, std::ostream& err) {
    world().makeCurrent();
    out_ = &out;
    const auto& commands = registry().commands;
    bool failed = false;
    int number = 0;
    for (std::string raw; std::getline(script, raw);) {
        ++number;
        if (raw.ends_with('\r')) raw.pop_back();  // a script saved with CR LF line ends
        std::string_view line = withoutComment(raw);
        std::vector<std::string> words = splitWords(line);
        if (words.empty()) continue;
        // The registered verb with the most words that this line starts with.
        const CommandFn* command = nullptr;
        std::size_t verbWords = 0;
        std::string verb;
        for (std::size_t n = 1; n <= words.size(); ++n) {
            verb += (n > 1 ? " " : "") + words[n - 1];
            if (auto it = commands.find(verb); it != commands.end()) {
                command = &it->second;
                verbWords = n;
            }
        }
        if (!command) {
            err << "line " << number << ": unknown command: " << raw << "\n";
            return 2;
        }
        Args args{{words.begin() + static_cast<long>(verbWords), words.end()}, textAfterWords(line, verbWords)};
        try {
            (*command)(*this, args);
        } catch (const CommandError& e) {
            err << "line " << number << ": " << e.what() << ": " << raw << "\n";
            return 2;
        } catch (const ExpectationFailed& e) {
            err << "line " << number << ": " << e.what() << "\n";
            failed = true;
        }
        out.flush();
    }
    for (const std::string& line : unexpectedLog()) {
        err << "unexpected log line (declare it with 'log expect TEXT'): " << line << "\n";
        failed = true;
    }
    return failed ? 1 : 0;
}

}  // namespace vx::app
