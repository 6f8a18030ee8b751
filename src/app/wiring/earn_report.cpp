#include "app/wiring/earn_report.h"

#include <algorithm>

#include "engine/ui/ui.h"
#include "game/earn/earn_screen_manager.h"
#include "game/earn/game_detail_handler.h"
#include "game/earn/rewards.h"
#include "game/earn/social_share_button.h"
#include "game/flow/reading.h"

using namespace vx::game;

namespace vx::app {
namespace {

using Json = nlohmann::ordered_json;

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
    std::optional<int> amount = wholeNumber(label);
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

// The rows built, in list order: the games in sight and about them, each with its position.
Json entries(const EarnScreenManager& screen) {
    Json out = Json::array();
    std::vector<GameDetailHandler*> rows = screen.rows();
    std::erase_if(rows, [](const GameDetailHandler* row) { return !row->gameObject().activeSelf(); });
    std::sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->index() < b->index(); });
    for (const GameDetailHandler* entry : rows) {
        const Transform& row = entry->transform();
        const Button* button = row.gameObject().get<Button>();
        Json item = {{"name", row.gameObject().name}, {"title", textOf(row, 1)}, {"description", textOf(row, 2)}};
        item["index"] = entry->index();
        item["package"] = entry->gamePackageName;
        item["state"] = shownState(row.child(3), {{0, "Install"}, {1, "Claim"}, {2, "Open"}});
        item["listeners"] = button ? button->onClick.listenerCount() : 0;
        item["icon"] = entry->iconLoaded() ? "loaded" : "template";
        item["iconAttempts"] = entry->iconAttempts();
        item["amount"] = rewardAmount(entry->rewardLabel());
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

// The line that says why no list came; null while none shows.
Json reasonOf(const EarnScreenManager& screen) {
    const Text* line = screen.reasonText.get();
    return line && line->gameObject().activeSelf() ? Json(line->text) : Json(nullptr);
}

}  // namespace

Json earnScreenReport(World&) {
    const EarnScreenManager* screen = EarnScreenManager::inst.get();
    if (!screen || screen->gameObject().destroyRequested()) return nullptr;
    const GameObject* loader = screen->loaderImage.get();
    const GameObject* share = screen->shareBlock();
    float angle = loader ? glm::degrees(glm::eulerAngles(loader->transform().localRotation).z) : 0.0f;
    return {{"state", stateName(screen->state())},
            {"loader", loader && loader->activeSelf()},
            {"loaderAngle", angle},
            {"shareBlock", share && share->activeSelf()},
            {"reason", reasonOf(*screen)},
            {"url", screen->url},
            {"gameName", screen->gameName},
            {"gameDescription", screen->gameDescription},
            {"gameLink", screen->gameLink},
            {"iconImageLink", screen->iconImageLink},
            {"entries", entries(*screen)},
            {"share", shareButtons(*screen)}};
}

}  // namespace vx::app
