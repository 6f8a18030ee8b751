// The earn screen's commands and dump members: the network's reachability, the scripted
// promotion service and icon downloads, and the open earn screen with its entries and share
// buttons in child order.
#include "app/console/console.h"
#include "engine/ui/ui.h"
#include "game/earn/earn_screen_manager.h"
#include "game/earn/game_detail_handler.h"
#include "game/earn/rewards.h"
#include "game/earn/social_share_button.h"

using namespace vx::game;

namespace vx::app {
namespace {

void net(Session& s, const Args& args) {
    if (args.size() != 1 || (args[0] != "online" && args[0] != "offline")) throw CommandError("usage: net online|offline");
    s.backend().reachability().setReachable(args[0] == "online");
}

void web(Session& s, const Args& args) {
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

const char* stateName(EarnScreenManager::State state) {
    switch (state) {
    case EarnScreenManager::State::Loading: return "Loading";
    case EarnScreenManager::State::Listed: return "Listed";
    case EarnScreenManager::State::Empty: return "Empty";
    case EarnScreenManager::State::Stuck: return "Stuck";
    }
    return "";
}

// The name of the one active child of a button's state images.
Json shownState(const Transform* states, std::initializer_list<std::pair<int, const char*>> names) {
    if (!states) return nullptr;
    for (auto [index, name] : names)
        if (const Transform* image = states->child(index); image && image->gameObject().activeSelf()) return name;
    return nullptr;
}

Json rewardAmount(const std::string& label) {
    std::optional<int> amount = earn::rewardAmount(label);
    return amount ? Json(*amount) : Json(nullptr);
}

// The install image's shine: the three state images' shines start and rest together.
Json shineOf(const Transform* states) {
    const Transform* install = states ? states->child(0) : nullptr;
    const ShineEffect* shine = install ? install->gameObject().get<ShineEffect>() : nullptr;
    if (!shine) return nullptr;
    return {{"playing", shine->playing}, {"loopDelay", shine->loopDelay}};
}

Json textOf(const Transform& root, int child) {
    const Transform* at = root.child(child);
    const Text* text = at ? at->gameObject().get<Text>() : nullptr;
    return text ? Json(text->text) : Json(nullptr);
}

Json entries(const EarnScreenManager& screen) {
    Json out = Json::array();
    const GameObject* content = screen.content();
    for (int i = 0; content && i < content->transform().childCount(); ++i) {
        const Transform& row = *content->transform().child(i);
        const auto* entry = row.gameObject().get<GameDetailHandler>();
        const Button* button = row.gameObject().get<Button>();
        Json item = {{"name", row.gameObject().name}, {"title", textOf(row, 1)}, {"description", textOf(row, 2)}};
        item["package"] = entry ? Json(entry->gamePackageName) : Json(nullptr);
        item["state"] = shownState(row.child(3), {{0, "Install"}, {1, "Claim"}, {2, "Open"}});
        item["listeners"] = button ? button->onClick.listenerCount() : 0;
        item["icon"] = entry && entry->iconLoaded() ? "loaded" : "template";
        item["iconAttempts"] = entry ? entry->iconAttempts() : 0;
        item["amount"] = entry ? rewardAmount(entry->rewardLabel()) : Json(nullptr);
        item["shine"] = shineOf(row.child(3));
        out.push_back(item);
    }
    return out;
}

Json shareButtons(const EarnScreenManager& screen) {
    Json out = Json::array();
    const GameObject* block = screen.shareBlock();
    for (int i = 0; block && i < block->transform().childCount(); ++i) {
        const Transform& child = *block->transform().child(i);
        const auto* share = child.gameObject().get<SocialShareButton>();
        if (!share) continue;
        const Text* caption = share->shareNameText.get();
        out.push_back({{"name", child.gameObject().name},
                       {"active", child.gameObject().activeSelf()},
                       {"caption", caption ? Json(caption->text) : Json(nullptr)},
                       {"state", shownState(child.child(2), {{0, "Share"}, {1, "Claim"}})},
                       {"amount", rewardAmount(share->rewardLabel())}});
    }
    return out;
}

Json earnDump(World&) {
    const EarnScreenManager* screen = EarnScreenManager::inst.get();
    if (!screen || screen->gameObject().destroyRequested()) return nullptr;
    const GameObject* loader = screen->loaderImage.get();
    const GameObject* share = screen->shareBlock();
    float angle = loader ? glm::degrees(glm::eulerAngles(loader->transform().localRotation).z) : 0.0f;
    return {{"state", stateName(screen->state())},
            {"loader", loader && loader->activeSelf()},
            {"loaderAngle", angle},
            {"shareBlock", share && share->activeSelf()},
            {"url", screen->url},
            {"gameName", screen->gameName},
            {"gameDescription", screen->gameDescription},
            {"gameLink", screen->gameLink},
            {"iconImageLink", screen->iconImageLink},
            {"entries", entries(*screen)},
            {"share", shareButtons(*screen)}};
}

}  // namespace

void registerEarnConsole() {
    registerCommand("net", net);
    registerCommand("web", web);
    addDumpMember("web", webDump);
    addDumpMember("earn", earnDump);
}

}  // namespace vx::app
