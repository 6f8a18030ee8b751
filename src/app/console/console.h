// velorix-sim's console: runs the game on the headless backend and reads commands, one a line
// ("#" starts a comment; a CR before the line end is dropped), from a script or standard input.
// Its command language and the members of its JSON state dump are a published interface: add
// to them, never rename.
//
//   frames N | wait SECONDS            run frames (wait counts unscaled time); N from 0 to
//                                      10,000,000, SECONDS from 0 to 360,000 (100 hours)
//   call Type.Operation                a public operation of the live instance of that type
//   click NAME | app pause|resume|focus|blur|quit
//   key back|a|left|right|space|p|up|down|tab|shift-tab|enter
//                                      one frame with that input or application event
//   app relaunch                       the game closes and starts again, then one frame: a
//                                      new world on the same preference store (kept in memory
//                                      or in its file), data folder, seed and local clock; what
//                                      os, net, web and ads set starts again as at launch
//   set score N | set gems N           the run's score; the gem balance through its setter
//   pref int KEY N | pref str KEY TEXT | pref del KEY
//   ads interstitial|rewarded|banner fill on|off | ads reward | ads close
//   clock set YYYY-MM-DD HH:MM:SS      the local clock (it goes on advancing with frames)
//   os install ID | os remove ID       the apps the system has installed
//   os apps hidden                     the system tells of no installed app, as a web page's
//   net online|offline                 network reachability
//   web answer STATUS TEXT | web fail TEXT | web hang
//                                      from now on the promotion service answers with that
//                                      status and body, fails with that transport error, or
//                                      never answers; web delay S (default 0.3) before each
//   web icons ok|fail                  icon downloads bring a small picture, or fail
//   dump                               the state as one JSON line; its "log" member holds the
//                                      log lines written since the previous printed dump
//   expect PATH OP VALUE               PATH dotted into the dump (numbers index arrays, -1 the
//                                      last); OP == != < <= > >= contains matches; VALUE JSON,
//                                      nested at most 64 levels
//   log expect TEXT                    a warning or error line containing TEXT is expected
// Numbers are whole numbers of an int, or finite decimals, within the command's range. Text that
// is not valid UTF-8 (a preference's bytes) is shown in the dump and in messages with U+FFFD.
// Exit status: 0 all ran and held, 1 an expect (or a click on no visible button) failed or a
// warning or error line was logged that no `log expect` of the script declared, 2 a bad
// command line or an unknown or malformed command, 3 the store file's folder is held by another
// running copy of the game. Once the game has quit (its exit dialog), no frame runs any more:
// frames does nothing, and wait and touch fail (so they do past a frame limit that a host of
// the console set). Given a store file (velorix-sim --prefs FILE), the console holds FILE's
// folder as the desktop game holds its data folder (velorix.lock), so that the two, or two
// consoles, never write one store at once; --kill-after-writes N kills the process itself
// (SIGKILL) right after the Nth write reaches the file, a batch's included, as a crash would.
//
// Extending it. Each subsystem registers its own commands and dump members in one function
// of its own file (registerFlowConsole() in flow_console.cpp, ...), and registerAll() in
// console.cpp calls each of them once:
//
//     void registerPlayfieldConsole() {
//         registerCommand("lane", [](ConsoleRun& s, const Args& args) { ... });
//         addDumpMember("spawner", [](vx::World& w) -> Json { ... });
//     }
//
// A verb is one or more words ("frames", "set score"); a line runs the registered verb that
// matches most of its leading words and the command gets the words after it. A command that
// cannot make sense of its arguments throws CommandError (exit status 2); a check that does not
// hold throws ExpectationFailed (the script goes on; exit status 1). Dump members appear in the
// order they were added.
#pragma once

#include <cfloat>
#include <climits>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/content/settings.h"
#include "engine/headless/headless.h"

namespace vx::app {

using Json = nlohmann::ordered_json;

// The words of a line after its verb, and the raw text after the verb.
struct Args {
    std::vector<std::string> words;
    std::string rest;
    std::size_t size() const { return words.size(); }
    const std::string& operator[](std::size_t i) const { return words.at(i); }
    // The raw text after the first n words, blanks inside it kept (`pref str KEY TEXT`).
    std::string textAfter(std::size_t n) const;
};

struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct ExpectationFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One run of the game driven by commands.
class ConsoleRun {
public:
    explicit ConsoleRun(HeadlessOptions options, game::GameSettings settings = {});

    Headless& backend() { return *backend_; }
    World& world() { return backend_->world(); }
    // Runs one frame; input queued on world().input() before the call lands in it. Once the
    // application has quit, or the frame limit is reached, frames no longer run.
    void frame();
    // Why frames no longer run ("the game has quit"); empty while they do.
    std::string_view stopped();
    // Closes the game and starts it again on the same store, as `app relaunch` describes.
    void relaunch();
    // Runs at most this many more frames in all: a bound on a script's time (the fuzz target's).
    void limitFrames(long count) { framesLeft_ = count; }
    // The state; "log" holds the lines written since the last printed dump.
    Json dump();
    // Prints the dump as one line and starts the next "log" afresh.
    void printDump();

    // Runs every line of the script; the process's exit status: 0, 1 or 2 as above.
    int run(std::istream& script, std::ostream& out, std::ostream& err);

    // A warning or error line is a fault unless it contains a text declared here; declarations
    // hold for the rest of the session. run() checks at its end.
    void expectLog(std::string text);
    // The warning and error lines logged since the last check that no declaration covers.
    std::vector<std::string> unexpectedLog();

private:
    // First member: lines logged before this session began are not its own.
    struct ForgetEarlierLog {
        ForgetEarlierLog();
    } forgetEarlierLog_;
    void collectLog();

    game::GameSettings settings_;
    std::unique_ptr<Headless> backend_;
    std::vector<std::string> log_;
    std::vector<std::string> uncheckedFaults_;
    std::vector<std::string> expectedLog_;
    std::ostream* out_ = nullptr;
    long framesLeft_ = -1;  // no limit
};

using CommandFn = std::function<void(ConsoleRun&, const Args&)>;
using DumpFn = std::function<Json(World&)>;

void registerCommand(std::string verb, CommandFn command);
void addDumpMember(std::string name, DumpFn member);
// Fills the registry once; ConsoleRun calls it, so callers never need to.
void registerAll();

// Parse helpers for commands, throwing CommandError with the offending text: a whole number of
// an int, or a finite number, within [min, max]; a JSON value nested at most kMaxJsonDepth levels.
int parseInt(const std::string& word, int min = INT_MIN, int max = INT_MAX);
double parseNumber(const std::string& word, double min = -DBL_MAX, double max = DBL_MAX);
constexpr int kMaxJsonDepth = 64;
Json parseJsonValue(const std::string& text);
// One line of JSON text; bytes of its strings that are not UTF-8 come out as U+FFFD.
std::string jsonLine(const Json& value);
void expectArgs(const Args& args, std::size_t count, std::string_view usage);

// The subsystems' registrations (each in its own file).
void registerCoreConsole();
void registerFlowConsole();
void registerPlayfieldConsole();
void registerShopConsole();
void registerEarnConsole();

}  // namespace vx::app
