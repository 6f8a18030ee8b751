/*
 * Shows a list of promoted games, taken from the server or from the answer saved earlier. start
 * chooses the source by comparing the stored date with today's; both paths lead through
 * Processjson, which fills parallel lists indexed by game and schedules GenerateList. From then on
 * update calls showRowsInView, which keeps row objects only around the visible part of the list
 * and reuses them as it scrolls. Failures and success alike end in finishLoading, which sets the
 * state that update looks at.
 */
#include "game/earn/earn_screen_manager.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/core/assert.h"
#include "engine/core/local_clock.h"
#include "engine/net/json_limits.h"
#include "engine/net/reachability.h"
#include "engine/os/os.h"
#include "game/ads/ads_manager.h"
#include "game/earn/game_detail_handler.h"
#include "game/flow/platform_access.h"
#include "game/flow/vocabulary.h"

namespace vx::game {

namespace {

constexpr double kListDelay = 0.4;

// Gives an empty string, after logging, when the world has no clock.
std::string today(vx::World& world) {
    const auto* clock = world.find<vx::LocalClock>();
    if (!clock) {
        vx::logMissing("LocalClock");
        return {};
    }
    return clock->today();
}

// A world without a Reachability component counts as offline.
bool networkReachable(vx::World& world) {
    auto* reachability = world.find<vx::Reachability>();
    return reachability && reachability->reachable();
}

void setActive(const vx::Handle<vx::GameObject>& handle, bool active) {
    if (auto* object = handle.get()) object->setActive(active);
}

// A member's value as text: a string as it stands, anything else as its JSON.
std::string textOf(const nlohmann::json& value) {
    // The number 42 and the string "42" both come out as 42, so the answer may use either for an
    // id.
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Keeps the first maxChars UTF-8 characters of the text; true when it was longer.
bool cutToChars(std::string& text, std::size_t maxChars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so the cut falls
        // between characters. With maxChars 2, "aéb" (four bytes) is cut at byte 3 and leaves
        // "aé".
        bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts && chars++ == maxChars) {
            text.resize(i);
            return true;
        }
    }
    return false;
}

// The member, or nullptr with the fault logged.
const nlohmann::json* member(const nlohmann::json& object, const char* name, std::string_view where) {
    // A member that is present but null is still returned; only an absent one, or a parent that is
    // not an object, gives nullptr.
    if (object.is_object())
        if (auto it = object.find(name); it != object.end()) return &*it;
    spdlog::error("promotion answer: {} has no \"{}\"", where, name);
    return nullptr;
}

}  // namespace

std::string SavedData::jsonDataString(vx::World& world) { return flow::prefsOf(world).getString(prefkey::earnJsonData); }

// Keeps the answer as raw text, so a saved answer goes through the same parsing and limits as a
// fresh one.
void SavedData::setJsonDataString(vx::World& world, std::string text) {
    flow::prefsOf(world).setString(prefkey::earnJsonData, std::move(text));
}

const vx::Operations& EarnScreenManager::operations() const {
    // Processjson schedules GenerateList by its name as a string, so a rename has to be made there
    // too.
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(GenerateList),
        VX_OPERATION(OpenPrivecyPolicy),
        VX_OPERATION(DestroyThis),
    });
    return ops;
}

void EarnScreenManager::awake() { inst = this; }

// Paired with onDisable: the banner is hidden while this screen is enabled and comes back when it
// is not.
void EarnScreenManager::onEnable() {
    if (auto* ads = AdsManager::inst.get()) ads->HideBanner();
}

void EarnScreenManager::onDisable() {
    // Closing the screen abandons the request; nothing of it is stored.
    request_.reset();
    if (auto* ads = AdsManager::inst.get()) ads->ShowBanner();
}

void EarnScreenManager::start() {
    // Goes down three levels of first children; the object reached there holds the list content as
    // child 0 and the share block as child 1.
    vx::Transform* holder = &transform();
    for (int level = 0; level < 3 && holder; ++level) holder = holder->child(0);
    if (holder) {
        if (auto* content = holder->child(0)) gameContent = &content->gameObject();
        if (auto* share = holder->child(1)) socialShareObj = &share->gameObject();
    }
    VX_ASSERT(gameContent && socialShareObj, "earn screen: no list holder with content and share block");
    // Climbs from the content's parent and stops at the nearest ScrollRect. Finding none is
    // allowed: showRowsInView then treats the whole list as visible.
    for (vx::Transform* up = gameContent ? gameContent.get()->transform().parent() : nullptr; up && !scroller_; up = up->parent())
        scroller_ = up->gameObject().get<vx::ScrollRect>();
    setActive(socialShareObj, false);

    std::string now = today(world());
    lastOpenDate = flow::prefsOf(world()).getString(prefkey::earnOpenDate);
    // A new day asks the server, or falls back on the saved answer when offline. On the same day
    // the saved answer is used without a request.
    if (now != lastOpenDate) {
        spdlog::error("Load From server");
        if (networkReachable(world())) {
            startRoutine(WaitForRequest());
            return;
        }
        std::string cached = SavedData::jsonDataString(world());
        if (cached.empty()) {
            // Empty means there was no text to read; Stuck, below, means there was text but it
            // could not be used.
            finishLoading(State::Empty, kNoConnection);
            return;
        }
        spdlog::error("{}", cached);
        if (!Processjson(cached)) finishLoading(State::Stuck, kNoConnection);
        return;
    }
    spdlog::error("Load local");
    if (!Processjson(SavedData::jsonDataString(world()))) finishLoading(State::Stuck, kUnreachable);
}

void EarnScreenManager::update() {
    // Checked every frame, because scrolling changes which rows are needed.
    if (state_ == State::Listed) showRowsInView();
    auto* loader = loaderImage.get();
    if (loader && loader->activeSelf())
        loader->transform().rotate(glm::vec3(0.0f, 0.0f, static_cast<float>(-360.0 * world().deltaTime())));
}

vx::Routine EarnScreenManager::WaitForRequest() {
    auto* http = world().find<vx::HttpClient>();
    if (!http) {
        vx::logMissing("HttpClient");
        finishLoading(State::Empty, kUnreachable);
        co_return;
    }
    vx::HttpLimits limits{10, 20, vx::kServiceAnswerCap};
    request_ = http->start(vx::formPost(ServiceURL, {{"appId", flow::osOf(world()).applicationIdentifier()}}, limits));
    // The wait also ends when onDisable resets request_, hence the null check before the transfer
    // is touched.
    co_await vx::WaitUntil{[this] { return !request_ || request_->done(); }};
    if (!request_) co_return;
    // Taking ownership here keeps the body alive for the calls below, even if request_ is reset.
    std::unique_ptr<vx::HttpTransfer> answer = std::move(request_);  // released when the routine ends
    if (answer->failed()) {
        spdlog::info("{}", answer->transportError());
        finishLoading(State::Empty, kUnreachable);
        co_return;
    }
    spdlog::info("{}", answer->body());
    SavedData::setJsonDataString(world(), answer->body());
    if (!Processjson(answer->body())) {
        finishLoading(State::Stuck, kUnreachable);
        co_return;
    }
    // Written last: after a failed transfer or an unusable answer the old date stays, so the next
    // opening asks the server again.
    flow::prefsOf(world()).setString(prefkey::earnOpenDate, today(world()));
}

// Appends to the lists without clearing them, so it expects to fill them once per screen. On
// false, some games may already have been added, but GenerateList has not been scheduled.
bool EarnScreenManager::Processjson(const std::string& jsonString) {
    vx::ParsedJson parsed = vx::parseLimitedJson(jsonString);
    if (!parsed.value) {
        spdlog::error("promotion answer is not JSON: {}", parsed.error);
        return false;
    }
    const auto& answer = *parsed.value;
    const auto* base = member(answer, "url", "the answer");
    if (!base) return false;
    url = textOf(*base);
    const auto* list = member(answer, "list", "the answer");
    if (!list) return false;
    if (!list->is_array()) {
        spdlog::error("promotion answer: \"list\" is not a list");
        return false;
    }
    if (list->size() > kMaxGames)
        spdlog::warn("promotion answer: {} games listed, the first {} are shown", list->size(), kMaxGames);
    // Ties a member's name in the answer to the list it fills. The cut values are counted here so
    // that a long list gives one warning per field, not one per game.
    struct Field {
        const char* name;
        std::vector<std::string>* list;
        std::size_t maxChars = 0;  // 0: taken whole
        int cut = 0;
    };
    // Only the texts for display have a limit; a shortened icon link or id would no longer point
    // to anything.
    Field fields[] = {{"nm", &gameName, kMaxNameChars},
                      {"ds", &gameDescription, kMaxDescriptionChars},
                      {"ic", &iconImageLink},
                      {"id", &gameLink}};
    for (std::size_t i = 0; i < list->size() && i < kMaxGames; ++i) {
        const auto& game = (*list)[i];
        std::string where = "game " + std::to_string(i);
        for (Field& field : fields) {
            const auto* value = member(game, field.name, where);
            if (!value) return false;
            std::string text = textOf(*value);
            if (field.maxChars && cutToChars(text, field.maxChars)) ++field.cut;
            field.list->push_back(std::move(text));
        }
    }
    for (const Field& field : fields)
        if (field.cut)
            spdlog::warn("promotion answer: {} \"{}\" values cut to {} characters", field.cut, field.name, field.maxChars);
    // The loader stays up during this delay, since only finishLoading hides it.
    invoke("GenerateList", kListDelay);
    return true;
}

void EarnScreenManager::GenerateList() {
    auto* content = gameContent.need("EarnScreenManager.gameContent");
    if (!gameDetailItemPrefab) vx::logMissing("EarnScreenManager.gameDetailItemPrefab");
    listedAt_ = world().time();
    // One empty slot per game, made before any row is shown, so that keepIcon has a place for each
    // picture.
    icons_.assign(gameName.size(), nullptr);
    finishLoading(State::Listed);
    // Fills the view at once instead of waiting for the next update.
    if (content && gameDetailItemPrefab) showRowsInView();
}

// Pictures are kept by game and not by row, because a row is reused for other games. Null means
// not arrived yet or an index out of range.
std::shared_ptr<const vx::Texture> EarnScreenManager::arrivedIcon(int index) const {
    return index >= 0 && index < static_cast<int>(icons_.size()) ? icons_[std::size_t(index)] : nullptr;
}

void EarnScreenManager::keepIcon(int index, std::shared_ptr<const vx::Texture> picture) {
    if (index >= 0 && index < static_cast<int>(icons_.size())) icons_[std::size_t(index)] = std::move(picture);
}

std::vector<GameDetailHandler*> EarnScreenManager::rows() const {
    // Handles of destroyed rows stay in rows_ and are skipped here.
    std::vector<GameDetailHandler*> out;
    for (const auto& row : rows_)
        if (auto* entry = row.get()) out.push_back(entry);
    return out;
}

GameDetailHandler* EarnScreenManager::newRow() {
    // Uses the template and the content without checking them; showRowsInView has done so before
    // it calls.
    auto& object = world().instantiate(*gameDetailItemPrefab, &gameContent.get()->transform());
    auto* row = object.get<GameDetailHandler>();
    VX_ASSERT(row, "earn screen: the entry template has no GameDetailHandler");
    if (row) rows_.emplace_back(row);
    return row;
}

namespace {

// Rows of one height stacked from the list's top with a gap above each and below the last.
struct RowStack {
    float height, gap;
    int count;

    float pitch() const { return height + gap; }
    float top(int index) const { return gap + static_cast<float>(index) * pitch(); }
    // With height 200 and gap 20, five rows take 20 + 5 * 220 = 1120.
    float total() const { return count > 0 ? gap + static_cast<float>(count) * pitch() : 2 * gap; }
    // The rows that reach into [from, to), measured down from the list's top.
    std::pair<int, int> within(float from, float to) const {
        // With height 200, gap 20 and the range 500 to 900, first is ceil(1.27) = 2 and end is
        // ceil(4) = 4. Row 2 covers 460 to 660 and row 3 covers 680 to 880, while row 4 starts at
        // 900 and is left out.
        int first = static_cast<int>(std::ceil((from - gap - height) / pitch()));
        int end = static_cast<int>(std::ceil((to - gap) / pitch()));
        return {std::clamp(first, 0, count), std::clamp(end, 0, count)};
    }
};

}  // namespace

void EarnScreenManager::placeRow(GameDetailHandler& row, int index) {
    auto* rt = row.gameObject().get<vx::RectTransform>();
    if (!rt) return;
    RowStack stack{rt->sizeDelta.y, rowGap, 0};
    rt->anchorMin.y = rt->anchorMax.y = 1;
    // Measured from the parent's top with y pointing up, hence the minus. For index 2, height 200,
    // gap 20 and a pivot of 0.5 this is -460 - 100 = -560.
    rt->anchoredPosition.y = -stack.top(index) - (1 - rt->pivot.y) * rt->sizeDelta.y;
}

void EarnScreenManager::showRowsInView() {
    auto* content = gameContent.get();
    auto* list = content ? content->get<vx::RectTransform>() : nullptr;
    if (!list || !gameDetailItemPrefab) return;
    // Rows read several lists by the same index, so the shorter of these two sets the count.
    int games = static_cast<int>(std::min(gameName.size(), iconImageLink.size()));
    if (rows_.empty() && games > 0 && !newRow()) return;  // the first row gives the rows' height
    auto* first = rows_.empty() ? nullptr : rows_.front().get();
    auto* firstRect = first ? first->gameObject().get<vx::RectTransform>() : nullptr;
    RowStack stack{firstRect ? firstRect->sizeDelta.y : 0, rowGap, games};
    // The height covers all games, not just the rows that exist, so the scroll range is right from
    // the start.
    list->sizeDelta.y = stack.total();

    // The content's top stands `offset` above the view's top; the list is the content's first part.
    float offset = 0, view = stack.total();
    if (auto* scroll = scroller_.get()) {
        view = scroll->gameObject().get<vx::RectTransform>()->localSize().y;
        const auto* holder = scroll->content.get();
        // Limited to the real scroll range, so an offset past either end does not shift the choice
        // of rows.
        offset = std::clamp(scroll->offset, 0.0f, std::max(0.0f, (holder ? holder->sizeDelta.y : 0) - view));
    }
    // Half a view is added on both sides so rows are ready before they scroll in: a view of 1000
    // at offset 600 covers 100 to 2100.
    auto [from, to] = stack.within(offset - view / 2, offset + view * 1.5f);

    const auto* ui = world().find<vx::UiSystem>();
    const vx::Button* focus = ui ? ui->focusHolder() : nullptr;
    std::vector<bool> shown(std::size_t(to - from), false);
    std::vector<GameDetailHandler*> spare;
    for (GameDetailHandler* row : rows()) {
        int at = row->index();
        bool active = row->gameObject().activeSelf();
        // The first active row for an index keeps it. Other rows become spare, except an active
        // one whose button holds the focus: reusing it would move the player's focus to another
        // game.
        if (active && at >= from && at < to && !shown[std::size_t(at - from)])
            shown[std::size_t(at - from)] = true;
        else if (!active || at < 0 || row->gameObject().get<vx::Button>() != focus)
            spare.push_back(row);
    }
    for (int index = from; index < to; ++index) {
        if (shown[std::size_t(index - from)]) continue;
        GameDetailHandler* row = nullptr;
        if (spare.empty()) {
            row = newRow();
            if (!row) return;
        } else {
            // Reuse comes before creation, so the number of row objects follows the size of the
            // view and not the length of the list.
            row = spare.back();
            spare.pop_back();
        }
        row->gameObject().setActive(true);
        row->gameObject().name = iconImageLink[std::size_t(index)];
        placeRow(*row, index);
        row->show(index);
    }
    // Rows left over are hidden, not destroyed, and count as spare on the next pass.
    for (GameDetailHandler* row : spare) row->gameObject().setActive(false);
}

// An empty reason hides the text line, which is how a successful load leaves it.
void EarnScreenManager::finishLoading(State state, std::string_view reason) {
    state_ = state;
    setActive(loaderImage, false);
    setActive(socialShareObj, true);
    if (auto* line = reasonText.get()) {
        line->text = std::string(reason);
        line->gameObject().setActive(!reason.empty());
    }
}

void EarnScreenManager::OpenPrivecyPolicy() { flow::osOf(world()).openUrl(privecyPolicyLink); }

void EarnScreenManager::DestroyThis() {
    // An interstitial is asked for only when the draw is 1; the screen is destroyed either way.
    if (world().random().range(0, 3) == 1)
        if (auto* ads = AdsManager::inst.need()) ads->ShowInterstitial(advert::moregames);
    world().destroy(gameObject());
}

// Only asks the system whether the app is installed; it launches nothing.
bool EarnScreenManager::TargetExists(std::string_view bundleID) {
    spdlog::info(" ********LaunchOtherApp ");
    return flow::osOf(world()).isAppInstalled(bundleID);
}

}  // namespace vx::game
