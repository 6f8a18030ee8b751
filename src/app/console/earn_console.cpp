// The earn screen's commands and dump members: the network's reachability, the scripted
// promotion service and icon downloads, and the open earn screen with its entries and share
// buttons in child order.
#include "app/console/console.h"
#include "app/wiring/earn_report.h"

namespace vx::app {
namespace {

void net(ConsoleRun& s, const Args& args) {
    if (args.size() != 1 || (args[0] != "online" && args[0] != "offline")) throw CommandError("usage: net online|offline");
    s.backend().reachability().setReachable(args[0] == "online");
}

void web(ConsoleRun& s, const Args& args) {
    ScriptedHttpClient& scripted = s.backend().web();
    std::string kind = args.size() > 0 ? args[0] : "";
    if (kind == "answer" && args.size() >= 2) {
        int status = parseInt(args[1]);
        if (status < 100 || status > 599) throw CommandError("not an HTTP status: " + args[1]);
        scripted.answer(status, args.textAfter(2));
    } else if (kind == "fail" && args.size() >= 2) {
        scripted.fail(args.textAfter(1));
    } else if (kind == "hang" && args.size() == 1) {
        scripted.hang();
    } else if (kind == "delay" && args.size() == 2) {
        double seconds = parseNumber(args[1]);
        if (seconds < 0) throw CommandError("a negative delay");
        scripted.setDelay(seconds);
    } else if (kind == "icons" && args.size() == 2 && (args[1] == "ok" || args[1] == "fail")) {
        scripted.iconsOk(args[1] == "ok");
    } else {
        throw CommandError("usage: web answer STATUS TEXT | web fail TEXT | web hang | web delay S | web icons ok|fail");
    }
}

// The scripted web's record; null when the game asks a real service instead.
Json webDump(World& world) {
    const auto* scripted = dynamic_cast<const ScriptedHttpClient*>(world.find<HttpClient>());
    if (!scripted) return nullptr;
    Json requests = Json::array();
    for (const auto& r : scripted->requests())
        requests.push_back({{"method", r.method}, {"url", r.url}, {"contentType", r.contentType}, {"body", r.body}});
    return {{"requests", requests}, {"pending", scripted->pending()}};
}

}  // namespace

void registerEarnConsole() {
    registerCommand("net", net);
    registerCommand("web", web);
    addDumpMember("web", webDump);
    addDumpMember("earn", earnScreenReport);
}

}  // namespace vx::app
