// The commands and dump members that every game has: time, input, application events,
// preferences, the simulated ad network, the operating system, the local clock, the log, and
// the checks.
#include <map>
#include <regex>
#include <set>
#include <variant>

#include "app/console/console.h"
#include "engine/audio/audio.h"
#include "engine/core/local_clock.h"
#include "engine/ui/ui.h"

namespace vx::app {
namespace {

// ---- commands ----

constexpr int kMaxFrames = 10'000'000;
constexpr double kMaxWait = 360'000;  // 100 hours

void runFrame(ConsoleRun& s) { s.frame(); }

// Walks the components in the world's order and returns the first one of that type that is active
// and enabled. Failing that it returns the first inactive one, so an operation can still be called
// on a hidden object. Null means the type has no instance, or just ones whose object is already
// due for destruction.
Component* liveInstance(World& world, std::string_view type) {
    Component* inactive = nullptr;
    for (Component* c : world.allComponents()) {
        if (c->typeName() != type || c->gameObject().destroyRequested()) continue;
        if (c->isActiveAndEnabled()) return c;
        if (!inactive) inactive = c;
    }
    return inactive;
}

// Splits the target at its first dot, so neither half may be empty. A type with no instance fails
// as a check and the script goes on, since that depends on the game's state; an operation the type
// lacks is a malformed command. Unlike click and key, it runs no frame afterwards.
void callOperation(ConsoleRun& s, const Args& args) {
    expectArgs(args, 1, "call Type.Operation");
    const std::string& target = args[0];
    std::size_t dot = target.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == target.size())
        throw CommandError("usage: call Type.Operation");
    std::string type = target.substr(0, dot), operation = target.substr(dot + 1);
    Component* instance = liveInstance(s.world(), type);
    if (!instance) throw ExpectationFailed("call " + target + ": no live " + type);
    for (const Operation& op : instance->operations())
        if (op.name == operation) {
            op.call(*instance);
            return;
        }
    throw CommandError(type + " has no operation " + operation);
}

// Sends the click through the input queue as a pointer press and release at the button's centre
// instead of calling the button directly. Both events are queued before the single frame, so that
// frame sees the whole click.
void click(ConsoleRun& s, const Args& args) {
    expectArgs(args, 1, "click NAME");
    Button* button = topmostButtonNamed(s.world(), args[0]);
    if (!button) throw ExpectationFailed("click " + args[0] + ": no such button is visible");
    glm::vec2 at = centreOf(*button->gameObject().get<RectTransform>());
    s.world().input().pointer({PointerEvent::Kind::Press, at});
    s.world().input().pointer({PointerEvent::Kind::Release, at});
    s.frame();
}

void key(ConsoleRun& s, const Args& args) {
    expectArgs(args, 1, "key back|a|left|right|space|p|up|down|tab|shift-tab|enter");
    static const std::map<std::string, Key, std::less<>> keys = {
        {"back", Key::Back},   {"a", Key::A},     {"left", Key::Left},           {"right", Key::Right},
        {"space", Key::Space}, {"p", Key::Space}, {"up", Key::Up},   {"down", Key::Down},           {"tab", Key::Next},
        {"shift-tab", Key::Previous},             {"enter", Key::Enter}};
    auto it = keys.find(args[0]);
    if (it == keys.end()) throw CommandError("no key named " + args[0]);
    // The key must be queued before the frame runs, or that frame would not see it.
    s.world().input().pressKey(it->second);
    s.frame();
}

void logExpect(ConsoleRun& s, const Args& args) {
    // An empty text is contained in every log line, so declaring one would excuse every warning
    // and error of the session.
    if (args.rest.empty()) throw CommandError("usage: log expect TEXT");
    s.expectLog(args.rest);
}

void app(ConsoleRun& s, const Args& args) {
    expectArgs(args, 1, "app pause|resume|focus|blur|quit|relaunch");
    const std::string& event = args[0];
    World& w = s.world();
    if (event == "relaunch") {
        // w still refers to the world from before the relaunch, so nothing after this call may use
        // it. The frame below goes through s and so runs in the new world.
        s.relaunch();
    } else if (event == "pause") {
        w.sendApplicationPause(true);
    } else if (event == "resume") {
        w.sendApplicationPause(false);
    } else if (event == "focus") {
        w.sendApplicationFocus(true);
    } else if (event == "blur") {
        w.sendApplicationFocus(false);
    } else if (event == "quit") {
        w.sendApplicationQuit();
    } else {
        throw CommandError("no application event " + event);
    }
    s.frame();
}

void pref(ConsoleRun& s, const Args& args) {
    // Guarantees the kind and key read below. Each kind then checks its own count, except str,
    // whose text may hold blanks and so has no fixed number of words.
    if (args.size() < 2) throw CommandError("usage: pref int KEY N | pref str KEY TEXT | pref del KEY");
    Prefs& prefs = s.backend().prefs();
    const std::string& kind = args[0];
    const std::string& name = args[1];
    if (kind == "int") {
        expectArgs(args, 3, "pref int KEY N");
        // The number is parsed before the setter is called, so a malformed one throws and leaves
        // the stored value as it was.
        prefs.setInt(name, parseInt(args[2]));
    } else if (kind == "str") {
        prefs.setString(name, args.textAfter(2));
    } else if (kind == "del") {
        expectArgs(args, 2, "pref del KEY");
        prefs.remove(name);
    } else {
        throw CommandError("usage: pref int KEY N | pref str KEY TEXT | pref del KEY");
    }
}

// The one-word forms act on the advert now on show and fail as a check when there is none. The
// fill form sets whether a kind of advert can be had, and an unknown kind there is a malformed
// command. No frame runs here, so a script adds its own to let the game react.
void ads(ConsoleRun& s, const Args& args) {
    SimulatedAdNetwork& network = s.backend().ads();
    if (args.size() == 1 && args[0] == "reward") {
        if (!network.reward()) throw ExpectationFailed("ads reward: no rewarded video on show");
    } else if (args.size() == 1 && args[0] == "close") {
        if (!network.close()) throw ExpectationFailed("ads close: no advert on show");
    } else if (args.size() == 3 && args[1] == "fill" && (args[2] == "on" || args[2] == "off")) {
        std::optional<AdKind> kind = adKindNamed(args[0]);
        if (!kind) throw CommandError("no advert kind " + args[0]);
        network.setFill(*kind, args[2] == "on");
    } else {
        throw CommandError("usage: ads KIND fill on|off | ads reward | ads close");
    }
}

void clockSet(ConsoleRun& s, const Args& args) {
    // Works on the raw text because date and time are two words with a blank between them.
    // Trailing blanks are cut; when nothing else is there, find_last_not_of gives npos, adding 1
    // wraps it to 0, and the text is empty.
    std::string text = args.rest.substr(0, args.rest.find_last_not_of(" \t\r") + 1);
    std::optional<LocalDateTime> at = parseDateTime(text);
    if (!at) throw CommandError("usage: clock set YYYY-MM-DD HH:MM:SS");
    s.backend().clock().set(*at);
}

void osApps(ConsoleRun& s, const Args& args) {
    if (args.size() == 2 && args[0] == "apps" && args[1] == "hidden") {
        s.backend().os().hideInstalledApps();
        return;
    }
    if (args.size() != 2 || (args[0] != "install" && args[0] != "remove"))
        throw CommandError("usage: os install ID | os remove ID | os apps hidden");
    s.backend().os().setInstalled(args[1], args[0] == "install");
}

// ---- checks ----

// Follows a dotted path; a number indexes an array, -1 being its last element.
const Json* lookup(const Json& root, const std::string& path) {
    // Takes one step down per part of the path: "os.urls.-1" goes to the object "os", its array
    // "urls", then the last element. The result points into root, so root must outlive it. A key
    // that itself contains a dot cannot be reached, as the path is split there.
    const Json* at = &root;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('.', start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (at->is_object()) {
            auto it = at->find(part);
            if (it == at->end()) return nullptr;
            at = &*it;
        } else if (at->is_array()) {
            int index = 0;
            try {
                index = parseInt(part);
            } catch (const CommandError&) {
                return nullptr;
            }
            // Counts a negative index from the end: with 3 elements -1 becomes 2. On an empty
            // array -1 stays -1, and the range check below turns it into no such path.
            if (index < 0) index += static_cast<int>(at->size());
            if (index < 0 || index >= static_cast<int>(at->size())) return nullptr;
            at = &(*at)[static_cast<std::size_t>(index)];
        } else {
            // The path goes on, but a number, string, boolean or null has nothing inside it.
            return nullptr;
        }
        // Must come before the step below: npos + 1 wraps to 0, and the walk would start again
        // from the first part.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return at;
}

bool ordered(const Json& a, const Json& b, const std::string& op) {
    // The JSON library also orders values of different types, by type. Refusing such pairs makes a
    // null or a string fail against a number under all four operators, so "not <" does not imply
    // ">=".
    bool comparable = (a.is_number() && b.is_number()) || (a.is_string() && b.is_string());
    if (!comparable) return false;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    return a >= b;
}

// Expects an operator that expect() has already checked; whatever is not named here is treated as
// matches. That one must fit the whole string: "b" does not match "abc", while ".*b.*" does. For
// an array, contains looks for an equal element, not for part of one.
bool holds(const Json& actual, const std::string& op, const Json& expected) {
    if (op == "==") return actual == expected;
    if (op == "!=") return actual != expected;
    if (op == "<" || op == "<=" || op == ">" || op == ">=") return ordered(actual, expected, op);
    if (op == "contains") {
        if (actual.is_string() && expected.is_string())
            return actual.get<std::string>().find(expected.get<std::string>()) != std::string::npos;
        if (actual.is_array())
            for (const Json& element : actual)
                if (element == expected) return true;
        return false;
    }
    // matches
    return actual.is_string() && std::regex_match(actual.get<std::string>(), std::regex(expected.get<std::string>()));
}

void expect(ConsoleRun& s, const Args& args) {
    static const std::set<std::string, std::less<>> ops = {"==", "!=", "<", "<=", ">", ">=", "contains", "matches"};
    if (args.size() < 3 || !ops.contains(args[1])) throw CommandError("usage: expect PATH OP VALUE");
    const std::string& path = args[0];
    const std::string& op = args[1];
    Json expected = parseJsonValue(args.textAfter(2));
    // Type and pattern are tried out before the state is read, so a bad pattern counts as a
    // malformed command whatever the path holds, and holds() can rely on a valid one.
    if (op == "matches") {
        if (!expected.is_string()) throw CommandError("matches takes a string");
        try {
            std::regex check(expected.get<std::string>());
        } catch (const std::regex_error&) {
            throw CommandError("not a regular expression: " + expected.get<std::string>());
        }
    }
    // dump() leaves the log as it is, unlike printDump(), so several expects in a row can check
    // the same log lines. The copy must stay in scope because actual points into it.
    Json state = s.dump();
    const Json* actual = lookup(state, path);
    if (!actual)
        throw ExpectationFailed("expect " + path + " " + op + " " + jsonLine(expected) + ": no such path");
    if (!holds(*actual, op, expected))
        throw ExpectationFailed("expect " + path + " " + op + " " + jsonLine(expected) + ": actual " + jsonLine(*actual));
}

// ---- dump members ----

std::string objectPath(const GameObject& object) {
    std::string path = object.name;
    // Each parent's name goes in front, giving a path from the root down such as
    // "Canvas/Panel/Label".
    for (const Transform* p = object.transform().parent(); p; p = p->parent()) path = p->gameObject().name + "/" + path;
    return path;
}

Json texts(World& world) {
    // Keyed by object path, so of two shown texts with the same path the later one wins. A hidden
    // text has no entry, and an expect on it fails with no such path.
    Json out = Json::object();
    for (Component* c : world.allComponents())
        if (auto* text = c->as<Text>(); text && text->isActiveAndEnabled())
            out[objectPath(text->gameObject())] = text->text;
    return out;
}

// The button with the keyboard's focus, by object name, and whether its ring shows.
Json focusDump(World& world) {
    // Without a UI system, or with nothing focused, button is null; both members are present
    // either way.
    auto* ui = world.find<UiSystem>();
    Button* focused = ui ? ui->focused() : nullptr;
    return {{"button", focused ? Json(focused->gameObject().name) : Json()}, {"ring", ui && ui->focusRingShown()}};
}

// The buttons on show that are dimmed, by object name.
Json dimmedDump(World& world) {
    Json out = Json::array();
    for (Component* c : world.allComponents())
        if (auto* button = c->as<Button>(); button && button->dimmed && button->isActiveAndEnabled())
            out.push_back(button->gameObject().name);
    return out;
}

Json prefsDump(World& world) {
    Json out = Json::object();
    // The visit hands over each value in its stored type, so a whole number becomes a JSON number
    // and a string a JSON string.
    for (auto& entry : world.find<Prefs>()->all())
        std::visit([&](const auto& v) { out[entry.first] = v; }, entry.second);
    return out;
}

Json osDump(World& world) {
    Json out = Json::object();
    auto* os = dynamic_cast<HeadlessOs*>(world.find<Os>());
    // The cast gives null for any other Os. The members are filled with false and empty arrays
    // first, so their paths exist even then.
    out["quit"] = os && os->quitRequested();
    out["urls"] = Json::array();
    out["shares"] = Json::array();
    out["launched"] = Json::array();
    if (!os) return out;
    for (const std::string& url : os->urls()) out["urls"].push_back(url);
    for (const auto& share : os->shares()) out["shares"].push_back({{"text", share.text}, {"title", share.title}});
    for (const std::string& app : os->launched()) out["launched"].push_back(app);
    return out;
}

}  // namespace

void registerCoreConsole() {
    registerCommand("frames", [](ConsoleRun& s, const Args& args) {
        expectArgs(args, 1, "frames N");
        int count = parseInt(args[0], 0, kMaxFrames);
        for (int i = 0; i < count; ++i) runFrame(s);
    });
    registerCommand("wait", [](ConsoleRun& s, const Args& args) {
        expectArgs(args, 1, "wait SECONDS");
        double seconds = parseNumber(args[0], 0, kMaxWait);
        // The small slack absorbs rounding in the summed frame times. Ten steps of 0.1 add up to
        // 0.9999999999999999, so without it a wait of 1 would run an eleventh frame. A wait of 0
        // runs none.
        double end = s.world().unscaledTime() + seconds - 1e-9;
        while (s.world().unscaledTime() < end) {
            // Once frames no longer run, time stands still and this loop would never end. The time
            // is tested first, so a wait that the last frame completed still succeeds.
            if (std::string why{s.stopped()}; !why.empty()) throw ExpectationFailed("wait: " + why);
            runFrame(s);
        }
    });
    registerCommand("call", callOperation);
    registerCommand("click", click);
    registerCommand("key", key);
    registerCommand("log expect", logExpect);
    registerCommand("app", app);
    registerCommand("pref", pref);
    registerCommand("ads", ads);
    registerCommand("clock set", clockSet);
    registerCommand("os", osApps);
    registerCommand("dump", [](ConsoleRun& s, const Args& args) {
        expectArgs(args, 0, "dump");
        s.printDump();
    });
    registerCommand("expect", expect);

    addDumpMember("frame", [](World& w) { return Json(w.frameCount()); });
    addDumpMember("time", [](World& w) { return Json(w.time()); });
    addDumpMember("unscaledTime", [](World& w) { return Json(w.unscaledTime()); });
    addDumpMember("timeScale", [](World& w) { return Json(w.timeScale()); });
    addDumpMember("prefs", prefsDump);
    addDumpMember("texts", texts);
    addDumpMember("audioVolume", [](World& w) { return Json(w.service<Audio>().volume); });
    addDumpMember("os", osDump);
    addDumpMember("clock", [](World& w) {
        const auto* clock = w.find<LocalClock>();
        return clock ? Json(formatDateTime(clock->now())) : Json(nullptr);
    });
    addDumpMember("focus", focusDump);
    addDumpMember("dimmed", dimmedDump);
}

}  // namespace vx::app
