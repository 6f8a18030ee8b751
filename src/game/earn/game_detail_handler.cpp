/*
 * Fills one list row with a game and decides what a tap on it does. The way in is show: it finds
 * the row's parts, copies the game's entries out of the open earn screen, times the shine, takes a
 * kept icon or starts a download, and sets the button last. The button's state is not stored.
 * SetUpButtonClickListner works it out from what is installed and from whether the package name is
 * a key in the preferences, so a change of state comes down to calling it again. A finished
 * download, good or failed, ends in iconArrived, which shows the picture or may schedule another
 * try.
 */
#include "game/earn/game_detail_handler.h"

#include <algorithm>
#include <cctype>

#include <spdlog/spdlog.h>

#include "engine/net/image_loader.h"
#include "engine/net/reachability.h"
#include "engine/ui/ui.h"
#include "game/earn/earn_screen_manager.h"
#include "game/earn/rewards.h"
#include "game/flow/platform_access.h"
#include "game/flow/reading.h"
#include "game/flow/vocabulary.h"

namespace vx::game {

namespace {

constexpr double kRefreshDelay = 0.4;
constexpr double kLongestRetry = 60;
constexpr double kIconTimeout = 10;
constexpr int kIconsPerFolder = 10;

// The empty test comes first because front() needs a character. The casts matter too: the
// std::isalpha family is undefined for negative values, which a plain char can hold for bytes
// above 127.
bool isPackagePart(std::string_view part) {
    return !part.empty() && std::isalpha(static_cast<unsigned char>(part.front())) &&
           std::all_of(part.begin(), part.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

}  // namespace

// Defined here, where ImageLoader is a complete type: the header only declares it, and destroying
// the unique_ptr needs the full class.
GameDetailHandler::GameDetailHandler() = default;
GameDetailHandler::~GameDetailHandler() = default;

const vx::Operations& GameDetailHandler::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(SetUpShineEffect),
        VX_OPERATION(SetUpButtonClickListner),
        VX_OPERATION(ClaimedReward),
    });
    return ops;
}

// Does its work once per row, on the first show. Parts are found by child order (icon, title,
// description, then a holder with the install, claim and open images), so reordering the
// template's children breaks the row.
void GameDetailHandler::findParts() {
    if (partsFound_) return;
    partsFound_ = true;
    vx::Transform& root = transform();
    if (auto* icon = childAt(root, 0)) gameIcon = icon->get<vx::Image>();
    if (auto* title = childAt(root, 1)) gameName = title->get<vx::Text>();
    if (auto* description = childAt(root, 2)) gameDescription = description->get<vx::Text>();
    gameInstallBtn = gameObject().get<vx::Button>();
    if (auto* states = root.child(3)) {
        installBtnImage = childAt(*states, 0);
        claimBtnImage = childAt(*states, 1);
        openBtnImage = childAt(*states, 2);
    }
    // Recorded while the image still has the template's look; taken on a later show, it would keep
    // an earlier game's icon as the blank one.
    if (auto* icon = gameIcon.get()) {
        blankSprite_ = icon->sprite;
        blankColor_ = icon->color;
    }
}

void GameDetailHandler::show(int index) {
    findParts();
    myIndex = index;
    auto* screen = EarnScreenManager::inst.need();
    if (!screen || index < 0 || index >= static_cast<int>(screen->iconImageLink.size()) ||
        index >= static_cast<int>(screen->gameLink.size())) {
        spdlog::error("game entry {}: no listed game at that position", index);
        return;
    }
    auto at = static_cast<std::size_t>(index);
    thisGameName = screen->iconImageLink[at];
    startShines(screen->listedAt() + index - world().time());
    if (auto* title = gameName.need("GameDetailHandler.gameName")) title->text = screen->gameName[at];
    if (auto* description = gameDescription.need("GameDetailHandler.gameDescription"))
        description->text = screen->gameDescription[at];
    gamePackageName = screen->gameLink[at];
    if (!hasPackageName()) spdlog::warn("game entry {}: \"{}\" is not a package name; it can only be looked up", myIndex, gamePackageName);
    // Must come before the kept icon is applied: clearIcon also resets iconLoaded_, the attempt
    // count and the wait, and would undo what iconArrived sets.
    clearIcon();
    if (auto picture = screen->arrivedIcon(index))
        iconArrived(std::move(picture));
    else
        LoadIconImage(true, true);
    SetUpButtonClickListner();
}

// Runs on losing and on gaining focus alike. The player may have installed or removed the game
// while away, so the state is worked out again.
void GameDetailHandler::onApplicationFocus(bool) { SetUpButtonClickListner(); }

// ---- icon ----

void GameDetailHandler::LoadIconImage(bool m_UseCache, bool m_Replace) {
    // Does nothing unless the row's object bears the icon name as its own name, so that name has
    // to be set before show is called.
    if (gameObject().name != thisGameName) return;
    auto* screen = EarnScreenManager::inst.need();
    if (!screen) return;
    vx::ImageLoadRequest request;
    request.url = screen->url + thisGameName;
    request.folder = m_FolderName;
    request.fileName = "." + thisGameName;
    request.oldFileName = thisGameName;
    // m_Replace counts only when m_UseCache is false: (true, true), as show and the retry pass it,
    // means UseCached, (false, true) means Replace and (false, false) means None.
    request.mode = m_UseCache ? vx::CacheMode::UseCached : m_Replace ? vx::CacheMode::Replace : vx::CacheMode::None;
    request.timeoutSeconds = kIconTimeout;
    if (!vx::isPlainFileName(thisGameName)) {
        // The name comes from the network: as a file name it could climb out of the cache folder.
        if (iconAttempts_ == 0) spdlog::warn("game entry {}: icon name \"{}\" is not a plain file name; not cached", myIndex, thisGameName);
        request.mode = vx::CacheMode::None;
        request.oldFileName.clear();
    }
    if (!loader_)
        loader_ = std::make_unique<vx::ImageLoader>(
            world(), vx::ImageCacheSettings{flow::osOf(world()).persistentDataPath(), kIconsPerFolder});
    ++iconAttempts_;
    // The callback holds a handle and not the bare pointer, so a picture that comes after the row
    // is gone is dropped.
    loader_->load(std::move(request), [self = vx::Handle<GameDetailHandler>(this)](int, std::shared_ptr<const vx::Texture> picture) {
        if (auto* entry = self.get()) entry->iconArrived(std::move(picture));
    });
}

void GameDetailHandler::clearIcon() {
    loader_.reset();  // abandons the download of the game shown before
    // Ends a retry still waiting for the earlier game, which would otherwise wake and load the new
    // game's icon a second time.
    stopAllRoutines();
    iconLoaded_ = false;
    iconAttempts_ = 0;
    nextRetry_ = 1;
    if (auto* icon = gameIcon.get()) {
        icon->sprite = blankSprite_;
        icon->color = blankColor_;
    }
}

void GameDetailHandler::iconArrived(std::shared_ptr<const vx::Texture> picture) {
    if (picture) {
        // Hands over a copy of the pointer before the sprite below takes it by move, so the screen
        // and the row share one texture.
        if (auto* screen = EarnScreenManager::inst.get()) screen->keepIcon(myIndex, picture);
        if (auto* icon = gameIcon.need("GameDetailHandler.gameIcon")) {
            icon->sprite = std::make_shared<vx::Sprite>(vx::Sprite{thisGameName, std::move(picture)});
            icon->color = glm::vec4(1.0f);
        }
        iconLoaded_ = true;
        return;
    }
    // Without a network no further try is scheduled from here; the row stays blank until a load is
    // started anew, as show does.
    auto* reachability = world().find<vx::Reachability>();
    if (!reachability || !reachability->reachable()) return;
    // A server that fails at once would otherwise be asked again every frame.
    startRoutine(retryIconAfter(nextRetry_));
    // The waits run 1, 2, 4, 8, 16, 32, then 60 in place of 64, and stay at 60 until clearIcon
    // sets them back to 1.
    nextRetry_ = std::min(nextRetry_ * 2, kLongestRetry);
}

vx::Routine GameDetailHandler::retryIconAfter(double seconds) {
    co_await vx::WaitSeconds{seconds};
    LoadIconImage(true, true);
}

// ---- states ----

void GameDetailHandler::SetUpShineEffect() { playShines(0); }

// Each row's shine starts its own position's seconds after the list came, so the highlight
// visits the rows one after another; a row reused for a later game joins that rhythm.
void GameDetailHandler::startShines(double due) {
    // Drops a start still pending for the row's earlier game. If the list came at 100 s, the row
    // at index 3 shown at 101.5 s has 1.5 s to wait; shown at 105 s its due time is -2, and the
    // shine plays as if begun 2 s ago.
    cancelInvoke("SetUpShineEffect");
    if (due <= 0) return playShines(-due);
    for (const auto* image : {&installBtnImage, &claimBtnImage, &openBtnImage})
        if (auto* object = image->get())
            if (auto* shine = object->getInChildren<vx::ShineEffect>()) {
                shine->playing = false;
                shine->position = 0;
            }
    invoke("SetUpShineEffect", due);
}

void GameDetailHandler::playShines(double from) {
    auto* screen = EarnScreenManager::inst.get();
    auto games = static_cast<float>(screen ? screen->gameName.size() : 0);
    // All three images are set going, not just the one in view, because a later change of state
    // swaps images without coming back here.
    for (const auto* image : {&installBtnImage, &claimBtnImage, &openBtnImage})
        if (auto* object = image->get())
            if (auto* shine = object->getInChildren<vx::ShineEffect>()) {
                shine->loopDelay = games;
                shine->play(from);
            }
}

void GameDetailHandler::SetUpButtonClickListner() {
    auto* button = gameInstallBtn.need("GameDetailHandler.gameInstallBtn");
    if (!button) return;
    // This method runs again on each show, claim and focus change; without the clearing, listeners
    // would pile up and one tap would act several times.
    button->onClick.removeAllListeners();
    auto self = vx::Handle<GameDetailHandler>(this);
    if (!flow::osOf(world()).seesInstalledApps()) {
        // No install can ever be seen, so none is paid for: the row is a link to the game's page.
        SetupButtonImage(nameOf(openBtnImage));
        button->onClick.addListener([self] {
            if (auto* entry = self.get()) entry->openStorePage();
        });
        return;
    }
    auto* screen = EarnScreenManager::inst.get();
    // The form is tested first, so text that is no package name is never looked up and cannot
    // reach the claim state. With no screen open the game counts as not installed.
    bool installed = hasPackageName() && screen && screen->TargetExists(gamePackageName);
    if (!installed) {
        SetupButtonImage(nameOf(installBtnImage));
        button->onClick.addListener([self] {
            if (auto* entry = self.get()) entry->openStorePage();
        });
    } else if (flow::prefsOf(world()).has(gamePackageName)) {
        // The key outlives the game's removal, so a game installed again goes straight to open and
        // is not paid for twice.
        SetupButtonImage(nameOf(openBtnImage));
        button->onClick.addListener([self] {
            if (auto* entry = self.get()) entry->OpenApplication(entry->gamePackageName);
        });
    } else {
        SetupButtonImage(nameOf(claimBtnImage));
        button->onClick.addListener([self] {
            if (auto* entry = self.get()) entry->ClaimedReward();
        });
    }
}

void GameDetailHandler::SetupButtonImage(std::string_view btnName) {
    const vx::Handle<vx::GameObject>* images[] = {&installBtnImage, &claimBtnImage, &openBtnImage};
    for (const auto* match : images) {
        // An empty handle is skipped before it is read. When no image bears the name, all three
        // stay as they were.
        if (!*match || match->get()->name != btnName) continue;
        for (const auto* image : images)
            if (auto* object = image->get()) object->setActive(image == match);
        return;
    }
}

void GameDetailHandler::openStorePage() {
    if (!hasPackageName()) {
        spdlog::info("game entry {}: no store page for \"{}\"", myIndex, gamePackageName);
        return;
    }
    // The id goes in unescaped, which holds because hasPackageName lets through only letters,
    // digits, '_' and dots.
    flow::osOf(world()).openUrl(std::string(kStoreAddress) + "/store/apps/details?id=" + gamePackageName);
}

void GameDetailHandler::ClaimedReward() {
    vx::Prefs& prefs = flow::prefsOf(world());
    // A second tap before the row turns to open must not pay again.
    bool claimedBefore = prefs.has(gamePackageName);
    // Marked and paid together: a game killed in between must not show the row claimed and unpaid.
    prefs.batch([&] {
        // The earlier claim has to be looked up before this write; looked up after it, the key
        // would always be there and nothing would be paid.
        prefs.setString(gamePackageName, std::string(prefkey::claimedValue));
        if (!claimedBefore) earn::payReward(rewardLabel(), "game entry " + gamePackageName);
    });
    invoke("SetUpButtonClickListner", kRefreshDelay);
}

std::string GameDetailHandler::rewardLabel() const {
    const auto* install = installBtnImage.get();
    // The amount is read from the install image even while claim is showing, so the claim pays
    // what the install state promised.
    const vx::Transform* labelAt = install ? install->transform().child(0) : nullptr;
    const auto* label = labelAt ? labelAt->gameObject().get<vx::Text>() : nullptr;
    return label ? label->text : std::string();
}

void GameDetailHandler::GiveCoinToUser(int coinValue) { earn::payGems(coinValue); }

void GameDetailHandler::OpenApplication(const std::string& packageName) {
    if (hasPackageName()) flow::osOf(world()).launchApp(packageName);
}

bool GameDetailHandler::hasPackageName() const {
    std::string_view id = gamePackageName;
    int parts = 0;
    for (std::size_t start = 0;; ++parts) {
        // For "com.foo" the first dot is at 3 and "com" passes; then no dot is found, substr runs
        // to the end, "foo" passes and the count is 2. "com" alone gives 1 and fails, and "a..b"
        // or "a." fails on an empty part.
        std::size_t dot = id.find('.', start);
        if (!isPackagePart(id.substr(start, dot - start))) return false;
        if (dot == std::string_view::npos) return parts + 1 >= 2;
        start = dot + 1;
    }
}

}  // namespace vx::game
