#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <system_error>

#include <SDL2/SDL.h>
#include <spdlog/spdlog.h>

#include "engine/desktop/desktop.h"
#include "engine/os/files.h"

extern char** environ;

namespace vx::desktop {
namespace {

// An environment variable, or the fallback when it is unset or empty (as the XDG rules say).
std::string environmentOr(const char* name, std::string fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::vector<std::filesystem::path> splitPaths(const std::string& list) {
    std::vector<std::filesystem::path> paths;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        std::string part = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Relative entries are invalid by the XDG rules and are ignored.
        if (!part.empty() && part.front() == '/') paths.emplace_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return paths;
}

std::filesystem::path downloadsFolder() {
    std::filesystem::path named = environmentOr("XDG_DOWNLOAD_DIR", "");
    if (named.is_absolute()) return named;
    std::filesystem::path home = environmentOr("HOME", "");
    std::error_code error;
    return std::filesystem::is_directory(home / "Downloads", error) ? home / "Downloads" : home;
}

}  // namespace

std::vector<std::filesystem::path> applicationFolders() {
    std::string home = environmentOr("HOME", "");
    std::filesystem::path dataHome = environmentOr("XDG_DATA_HOME", home.empty() ? "" : home + "/.local/share");
    std::vector<std::filesystem::path> roots;
    if (dataHome.is_absolute()) roots.push_back(dataHome);
    for (auto& dir : splitPaths(environmentOr("XDG_DATA_DIRS", "/usr/local/share/:/usr/share/"))) roots.push_back(dir);
    if (dataHome.is_absolute()) roots.push_back(dataHome / "flatpak/exports/share");
    roots.emplace_back("/var/lib/flatpak/exports/share");
    for (auto& root : roots) root /= "applications";
    return roots;
}

constexpr const char* kNoAppForLink = "No app can open this link";

bool DesktopOs::watchReplay(const std::filesystem::path& file) {
    if (!replaysShown_) return false;
    std::string program = "/proc/self/exe", flag = "--replay", path = file.string();
    char* argv[] = {program.data(), flag.data(), path.data(), nullptr};
    pid_t pid = 0;
    if (int error = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ); error != 0) {
        spdlog::error("could not play {} again: {}", path, std::generic_category().message(error));
        return false;
    }
    started_.push_back({pid, ""});
    spdlog::info("playing {} again in a window of its own", path);
    return true;
}

// The opener answers once it has handed the link on, or found nothing to take it (a mail link
// without a mail client), which can take a while: the frame looks for its answer.
bool DesktopOs::launch(std::string_view url) {
    std::string program = "xdg-open", link(url);
    char* argv[] = {program.data(), link.data(), nullptr};
    pid_t pid = 0;
    if (int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ); error != 0) {
        spdlog::error("could not open {}: no {} ({})", link, program, std::generic_category().message(error));
        feedback(kNoAppForLink);
        return false;
    }
    started_.push_back({pid, link});
    return true;
}

void DesktopOs::reportOpenerAnswers() {
    std::vector<std::string> unopened;
    std::erase_if(started_, [&unopened](const Started& program) {
        int status = 0;
        pid_t ended = waitpid(program.pid, &status, WNOHANG);
        if (ended == 0) return false;
        bool opened = ended == program.pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!program.link.empty() && !opened) unopened.push_back(program.link);
        return true;
    });
    // Told once the list is settled: the player's feedback may open another link.
    for (const auto& link : unopened) {
        spdlog::error("could not open {}: the desktop has no app for it", link);
        feedback(kNoAppForLink);
    }
}

void DesktopOs::share(std::string_view text, std::string_view title) {
    if (SDL_SetClipboardText(std::string(text).c_str()) != 0) {
        spdlog::error("could not copy the share message: {}", SDL_GetError());
        return;
    }
    spdlog::info("share '{}': message copied to the clipboard", title);
    feedback("Link copied to the clipboard");
}

void DesktopOs::shareWithFile(std::string_view text, std::string_view title, std::string_view fileName,
                              std::string_view bytes) {
    std::filesystem::path file = downloadsFolder() / std::filesystem::path(fileName).filename();
    std::string error;
    if (!writeAtomically(file, bytes, error)) {
        spdlog::error("could not save {}: {}", file.string(), error);
        share(text, title);
        return;
    }
    spdlog::info("share '{}': file saved as {}", title, file.string());
    if (SDL_SetClipboardText(std::string(text).c_str()) != 0) {
        spdlog::error("could not copy the share message: {}", SDL_GetError());
        feedback("Saved as " + file.string());
        return;
    }
    feedback("Copied to the clipboard, and saved as " + file.string());
}

bool DesktopOs::hasApp(std::string_view bundleId) {
    std::string entry = std::string(bundleId) + ".desktop";
    for (const auto& folder : applicationFolders()) {
        std::error_code error;
        if (std::filesystem::is_regular_file(folder / entry, error)) return true;
    }
    return false;
}

bool DesktopOs::startApp(std::string_view bundleId) {
    std::string program = "gtk-launch", id(bundleId);
    char* argv[] = {program.data(), id.data(), nullptr};
    pid_t pid = 0;
    if (int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ); error != 0) {
        spdlog::error("could not start {}: {} ({})", id, program, std::generic_category().message(error));
        return false;
    }
    // The launcher exits once the app is on its way; the frame reaps it.
    started_.push_back({pid, ""});
    spdlog::info("started {} through {}", id, program);
    return true;
}

}  // namespace vx::desktop
