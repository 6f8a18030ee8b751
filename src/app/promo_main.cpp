// velorix-promo: the studio's promotion service, which the earn-gems screen asks for the games
// it lists. Prints the address it listens on, then one line per request; SIGINT or SIGTERM
// ends it cleanly (status 0).
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <pthread.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "app/command_line.h"
#include "app/promo/server.h"
#include "engine/os/os.h"
#include "engine/os/version.h"

using namespace vx::app::promo;

namespace {

Catalogue loadCatalogue(const std::string& file) {
    if (file.empty()) return Catalogue::builtIn();
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CatalogueError("cannot read " + file);
    return Catalogue::parse(std::string{std::istreambuf_iterator<char>(in), {}});
}

// The icons as the build installs them, so an operator can see and replace them.
int writeIconFiles(const Icons& icons, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (const auto& [name, png] : icons) {
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(png.data(), std::streamsize(png.size()));
        if (!out.flush()) throw std::runtime_error("cannot write " + (folder / name).string());
    }
    return 0;
}

// One whole line in one write: the server's threads log at once, and a write of a line (well
// under the size the system writes whole to a pipe) is never split by another's.
void say(std::string_view text) {
    std::string line = std::string(text) + "\n";
    for (std::size_t done = 0; done < line.size();) {
        ssize_t wrote = ::write(STDOUT_FILENO, line.data() + done, line.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;  // nowhere to log to: the service still answers
        done += static_cast<std::size_t>(wrote);
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"velorix-promo: answers the earn-gems screen's requests with the studio's games and serves their icons."};
    cli.set_version_flag("--version", "velorix-promo " + std::string(vx::appVersion));
    Settings settings;
    std::string catalogueFile, iconsDir;
    cli.add_option("--bind", settings.bind, "address to listen on")->capture_default_str();
    cli.add_option("--port", settings.port, "port to listen on; 0 picks a free one")
        ->capture_default_str()
        ->check(CLI::Range(0, 65535));
    cli.add_option("--catalogue", catalogueFile,
                   "catalogue JSON file (default: ../share/velorix-promo/catalogue.json from the program's folder, "
                   "else the one built in)");
    cli.add_option("--icons", iconsDir,
                   "folder of the catalogue's icon files (default: ../share/velorix-promo/icons from the program's "
                   "folder, else drawn by the game's art)");
    std::string writeIcons;
    cli.add_option("--write-icons", writeIcons, "draw the catalogue's icons as files into this folder and exit");
    if (auto status = vx::app::parseCommandLine(cli, argc, argv)) return *status;
    // Installed, the service reads the catalogue and icons that came with it, which an operator
    // may edit; without them (or with options naming others) it falls back to the built-in ones.
    const std::filesystem::path installed = vx::programDataDirectory("velorix-promo");
    if (catalogueFile.empty() && std::filesystem::is_regular_file(installed / "catalogue.json"))
        catalogueFile = (installed / "catalogue.json").string();
    if (iconsDir.empty() && writeIcons.empty() && std::filesystem::is_directory(installed / "icons"))
        iconsDir = (installed / "icons").string();

    // The signals wait for a thread of their own, which stops the server from outside any handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);  // from main: the server ended by itself
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        Catalogue catalogue = loadCatalogue(catalogueFile);
        if (!writeIcons.empty()) return writeIconFiles(drawIcons(catalogue), writeIcons);
        Icons icons = iconsDir.empty() ? drawIcons(catalogue) : readIcons(catalogue, iconsDir);
        Server server(std::move(catalogue), std::move(icons), settings, say);
        server.bind();
        say("velorix-promo: listening on " + server.address());
        say("velorix-promo: catalogue " + (catalogueFile.empty() ? "built in" : catalogueFile) + ", icons " +
            (iconsDir.empty() ? "drawn" : iconsDir));
        std::atomic<bool> signalled{false};
        std::thread watcher([&] {
            int received = 0;
            sigwait(&signals, &received);
            if (received == SIGUSR1) return;
            signalled = true;
            say(std::string("velorix-promo: ") + (received == SIGINT ? "SIGINT" : "SIGTERM") + ", stopping");
            server.stop();
        });
        server.serve();
        if (!signalled) pthread_kill(watcher.native_handle(), SIGUSR1);
        watcher.join();
        if (!signalled) throw std::runtime_error("the server stopped listening");
        say("velorix-promo: stopped");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velorix-promo: %s\n", e.what());
        return 1;
    }
}
