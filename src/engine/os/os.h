// The operating system as the game sees it: opening links, the share sheet, the installed-app
// check and starting an installed app, the application's identity and quitting. Main thread only; every call returns at once
// (what the system then does, a browser opening say, happens outside the game).
#pragma once

#include <filesystem>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include <set>

#include "engine/core/scene.h"
#include "engine/os/version.h"

namespace vx {

struct AppIdentity {
    std::string applicationIdentifier = "com.velorix.game";
    std::string productName = "Velorix";
    std::string version{appVersion};
};

// The folder of a package's data installed with its program: share/PACKAGE beside the bin
// folder of the running program (found from its own path, not the working folder), so an
// installed copy and the build tree, which stages the same layout, each find theirs. Empty
// where the system does not say where the program is.
std::filesystem::path programDataDirectory(std::string_view package);

// The link schemes the game opens: web pages, mail, text messages and the chat app.
bool isOpenableUrl(std::string_view url);

// An application identifier the system may be asked about ("com.studio.game"): letters,
// digits, '.', '_' and '-', at most 255 bytes, not starting with '.' or '-'. Identifiers come
// from the network, and one of any other form could name a path or an option instead of an app.
bool isAppId(std::string_view id);

class Os : public Service {
public:
    explicit Os(AppIdentity identity = {}) : identity_(std::move(identity)) {}

    // Opens the link when its scheme is one the game uses (https, http, mailto, sms, whatsapp);
    // anything else is refused with a log line. False when refused or the system could not open it.
    bool openUrl(std::string_view url);
    virtual void share(std::string_view text, std::string_view title) = 0;
    // Shares the message and gives the player the file as well, where the system keeps files
    // for the player (the desktop: the downloads folder, the place told in its feedback); a
    // system without such a place shares the message alone.
    virtual void shareWithFile(std::string_view text, std::string_view title, std::string_view /*fileName*/,
                               std::string_view /*bytes*/) {
        share(text, title);
    }
    // Whether an app with this identifier is installed and can be started; false for anything
    // that is not an app identifier, without asking the system.
    bool isAppInstalled(std::string_view bundleId);
    // Whether the system tells the game which apps are installed at all (a web page never
    // learns of one): where it does not, no install can be seen, now or later.
    virtual bool seesInstalledApps() const { return true; }
    // Starts the installed app; false (with a log line) when it is not installed or did not start.
    bool launchApp(std::string_view bundleId);

    std::string applicationIdentifier() const { return identity_.applicationIdentifier; }
    std::string productName() const { return identity_.productName; }
    std::string version() const { return identity_.version; }
    // The app's persistent data folder (cached downloads live there); empty when it has none.
    const std::filesystem::path& persistentDataPath() const { return dataPath_; }
    void setPersistentDataPath(std::filesystem::path path) { dataPath_ = std::move(path); }
    // Files under persistentDataPath() were written, renamed or removed: a system whose storage
    // is a copy (the browser's) keeps the change soon. Nothing to do where files are files.
    virtual void persistentDataChanged() {}

    // Tells the player how a request the system took went ("Link copied to the clipboard"), in the
    // game's own way: the game sets the listener; without one the message is only logged.
    void setFeedbackListener(std::function<void(std::string_view)> listener) { feedbackListener_ = std::move(listener); }

    // Shows the player a recorded session (a replay file) beside the game; false where the
    // system has no way to.
    virtual bool watchReplay(const std::filesystem::path& file) {
        (void)file;
        return false;
    }

    // The backend ends the frame loop once a quit was asked for.
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

protected:
    // Called with links that passed the scheme check only.
    virtual bool launch(std::string_view url) = 0;
    // Called with app identifiers only (isAppId).
    virtual bool hasApp(std::string_view bundleId) = 0;
    virtual bool startApp(std::string_view bundleId) = 0;
    void feedback(std::string_view message);

private:
    AppIdentity identity_;
    std::filesystem::path dataPath_;
    std::function<void(std::string_view)> feedbackListener_;
    bool quitRequested_ = false;
};

// Records what the game asked of the system, in order, for tests and the console's dump.
class HeadlessOs final : public Os {
public:
    struct Share {
        std::string text;
        std::string title;
        std::string fileName;  // and fileBytes: the file given with it, if any
        std::string fileBytes;
    };
    using Os::Os;

    void share(std::string_view text, std::string_view title) override;
    void shareWithFile(std::string_view text, std::string_view title, std::string_view fileName,
                       std::string_view bytes) override;
    bool watchReplay(const std::filesystem::path& file) override;
    const std::vector<std::filesystem::path>& replaysWatched() const { return replaysWatched_; }
    void setInstalled(std::string bundleId, bool installed);
    // As a web page's system: it tells of no installed app.
    void hideInstalledApps() { seesApps_ = false; }
    bool seesInstalledApps() const override { return seesApps_; }

    const std::vector<std::string>& urls() const { return urls_; }
    const std::vector<Share>& shares() const { return shares_; }
    const std::vector<std::string>& installQueries() const { return installQueries_; }
    // The apps started, in order.
    const std::vector<std::string>& launched() const { return launched_; }

protected:
    bool launch(std::string_view url) override;
    bool hasApp(std::string_view bundleId) override;
    bool startApp(std::string_view bundleId) override;

private:
    std::vector<std::filesystem::path> replaysWatched_;
    std::vector<std::string> urls_;
    std::vector<Share> shares_;
    std::vector<std::string> installQueries_;
    std::vector<std::string> launched_;
    std::set<std::string, std::less<>> installed_;
    bool seesApps_ = true;
};

}  // namespace vx
