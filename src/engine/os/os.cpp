/*
 * Checks what the game asks of the system before a backend sees it, and supplies a backend that
 * only records. The public calls of Os validate a link or an app id and then pass it to protected
 * virtual functions, so a platform class implements those without repeating the checks. A refused
 * link or launch is logged and returns false. HeadlessOs answers the same calls from its own lists
 * and starts nothing.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/core/log.h"
#include "engine/os/os.h"

namespace vx {
namespace {

constexpr std::array<std::string_view, 5> kSchemes{"https", "http", "mailto", "sms", "whatsapp"};

bool sameLetters(std::string_view a, std::string_view b) {
    // The size check must come first: std::equal gets no end for b and would read past a shorter
    // one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, a UTF-8 byte above 0x7f is negative and would count as below 0x20;
        // as unsigned it passes.
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

// A refused link is logged as text on one line, whatever it holds.
std::string printable(std::string_view text) {
    std::string out(text);
    std::replace_if(out.begin(), out.end(), [](char c) { return hasControlCharacter({&c, 1}); }, '?');
    return out;
}

}  // namespace

std::filesystem::path programDataDirectory(std::string_view package) {
    std::error_code failed;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) return {};
    // A program at /opt/game/bin/play with package "demo" gives /opt/game/share/demo.
    return program.parent_path().parent_path() / "share" / package;
}

bool isOpenableUrl(std::string_view url) {
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || hasControlCharacter(url)) return false;
    std::string_view scheme = url.substr(0, colon);
    // Compared whole and without regard to case: "HTTPS" matches, "httpsx" does not.
    return std::any_of(kSchemes.begin(), kSchemes.end(), [&](std::string_view s) { return sameLetters(s, scheme); });
}

bool isAppId(std::string_view id) {
    if (id.empty() || id.size() > 255 || id.front() == '.' || id.front() == '-') return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    });
}

// The form check short-circuits, so hasApp() is not asked about a malformed id.
bool Os::isAppInstalled(std::string_view bundleId) { return isAppId(bundleId) && hasApp(bundleId); }

bool Os::launchApp(std::string_view bundleId) {
    // This also turns away ids of a bad form, which is why the log line goes through printable().
    if (!isAppInstalled(bundleId)) {
        spdlog::info("not starting \"{}\": no such app is installed", printable(bundleId));
        return false;
    }
    return startApp(bundleId);
}

bool Os::openUrl(std::string_view url) {
    if (!isOpenableUrl(url)) {
        spdlog::warn("Refused to open \"{}\": not a link the game opens", printable(url));
        return false;
    }
    return launch(url);
}

void HeadlessOs::share(std::string_view text, std::string_view title) {
    shares_.push_back({std::string(text), std::string(title), {}, {}});
}

void HeadlessOs::shareWithFile(std::string_view text, std::string_view title, std::string_view fileName,
                               std::string_view bytes) {
    shares_.push_back({std::string(text), std::string(title), std::string(fileName), std::string(bytes)});
}

bool HeadlessOs::hasApp(std::string_view bundleId) {
    // Recorded before the lookup, so queries for missing apps are listed too; launchApp() adds one
    // as well when the id is well formed.
    installQueries_.emplace_back(bundleId);
    return installed_.find(bundleId) != installed_.end();
}

void HeadlessOs::setInstalled(std::string bundleId, bool installed) {
    if (installed)
        installed_.insert(std::move(bundleId));
    else if (auto it = installed_.find(bundleId); it != installed_.end())
        installed_.erase(it);
}

bool HeadlessOs::startApp(std::string_view bundleId) {
    launched_.emplace_back(bundleId);
    return true;
}

bool HeadlessOs::launch(std::string_view url) {
    urls_.emplace_back(url);
    return true;
}

void Os::feedback(std::string_view message) {
    spdlog::info("feedback to the player: {}", message);
    // The listener is optional, and calling an empty std::function would throw.
    if (feedbackListener_) feedbackListener_(message);
}

bool HeadlessOs::watchReplay(const std::filesystem::path& file) {
    replaysWatched_.push_back(file);
    return true;
}

}  // namespace vx
