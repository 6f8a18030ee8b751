// The desktop's installed-app check and app start: desktop entries in the XDG applications
// folders, and the launcher program given the id as its one argument; links through the
// opener, and the player told when nothing can open one.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "engine/desktop/desktop.h"

namespace vx::desktop {
namespace {

namespace fs = std::filesystem;

// Points HOME, the XDG folders and PATH into a fresh folder for one test, and back after it.
class DesktopApps : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("VX_TEST_TMP");
        // ctest runs the tests of this file at once: a folder each.
        root_ = fs::path(tmp ? tmp : fs::temp_directory_path().string()) / "desktop-apps" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "PATH"})
            saved_.emplace_back(name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
        setenv("HOME", (root_ / "home").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        setenv("XDG_DATA_DIRS", ((root_ / "system").string() + ":relative/ignored:" + (root_ / "local").string()).c_str(), 1);
        setenv("PATH", ((root_ / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    void entry(const fs::path& folder, const std::string& id) {
        fs::create_directories(folder);
        std::ofstream(folder / (id + ".desktop")) << "[Desktop Entry]\nType=Application\nName=" << id << "\n";
    }
    // A program in the test's own bin folder that runs this shell script.
    void program(const std::string& name, const std::string& script) {
        std::ofstream(root_ / "bin" / name) << "#!/bin/sh\n" << script << "\n";
        fs::permissions(root_ / "bin" / name, fs::perms::owner_all);
    }
    fs::path root_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(DesktopApps, LooksInTheUserSystemAndFlatpakFolders) {
    EXPECT_EQ(applicationFolders(),
              (std::vector<fs::path>{root_ / "home/.local/share/applications", root_ / "system/applications",
                                     root_ / "local/applications", root_ / "home/.local/share/flatpak/exports/share/applications",
                                     "/var/lib/flatpak/exports/share/applications"}));
    DesktopOs os;
    entry(root_ / "home/.local/share/applications", "com.example.user");
    entry(root_ / "local/applications", "com.example.system");
    entry(root_ / "home/.local/share/flatpak/exports/share/applications", "com.example.flat");
    fs::create_directories(root_ / "system/applications/com.example.folder.desktop");  // not a file
    for (const char* id : {"com.example.user", "com.example.system", "com.example.flat"})
        EXPECT_TRUE(os.isAppInstalled(id)) << id;
    EXPECT_FALSE(os.isAppInstalled("com.example.folder"));
    EXPECT_FALSE(os.isAppInstalled("com.example.none"));
    // A name that climbs out of the folder is never looked up.
    entry(root_ / "home/.local/share", "planted");
    EXPECT_FALSE(os.isAppInstalled("../planted"));
}

TEST_F(DesktopApps, StartsTheAppThroughTheLauncherWithTheIdAsItsOneArgument) {
    fs::path record = root_ / "launched.txt";
    {
        std::ofstream launcher(root_ / "bin/gtk-launch");
        launcher << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << record.string() << ".part'\nmv '" << record.string()
                 << ".part' '" << record.string() << "'\n";
    }
    fs::permissions(root_ / "bin/gtk-launch", fs::perms::owner_all);
    entry(root_ / "local/applications", "com.example.game");
    DesktopOs os;
    EXPECT_FALSE(os.launchApp("com.example.other"));
    ASSERT_TRUE(os.launchApp("com.example.game"));
    for (int i = 0; i < 200 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seen, "1|com.example.game");
    // The frame reaps the launcher once it has ended.
    for (int i = 0; i < 300 && os.programsRunning() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        os.reportOpenerAnswers();
    }
    EXPECT_EQ(os.programsRunning(), 0);
}

TEST_F(DesktopApps, AMissingLauncherIsAFailedStart) {
    setenv("PATH", (root_ / "bin").c_str(), 1);
    entry(root_ / "local/applications", "com.example.game");
    EXPECT_FALSE(DesktopOs().launchApp("com.example.game"));
}

// The opener's answer comes later, on the frame after it gave up: one feedback line per link
// nothing could open, none for a link it opened, and at once when there is no opener at all.
TEST_F(DesktopApps, ALinkNothingCanOpenIsToldToThePlayer) {
    fs::path record = root_ / "opened.txt";
    program("xdg-open", "printf '%s|%s\\n' \"$#\" \"$1\" >> '" + record.string() + "'\n"
                        "case \"$1\" in mailto:*) exit 3 ;; esac");
    DesktopOs os;
    std::vector<std::string> told;
    os.setFeedbackListener([&](std::string_view message) { told.emplace_back(message); });
    ASSERT_TRUE(os.openUrl("https://example.com/a b"));
    ASSERT_TRUE(os.openUrl("mailto:studio@example.com?subject=Hi"));
    EXPECT_EQ(os.programsRunning(), 2);
    for (int i = 0; i < 300 && os.programsRunning() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        os.reportOpenerAnswers();
    }
    EXPECT_EQ(os.programsRunning(), 0);
    EXPECT_EQ(told, std::vector<std::string>{"No app can open this link"});
    std::ifstream in(record);
    std::set<std::string> seen;
    for (std::string line; std::getline(in, line);) seen.insert(line);
    EXPECT_EQ(seen, (std::set<std::string>{"1|https://example.com/a b", "1|mailto:studio@example.com?subject=Hi"}));

    setenv("PATH", (root_ / "empty").c_str(), 1);
    EXPECT_FALSE(os.openUrl("https://example.com/"));
    EXPECT_EQ(told.size(), 2u);
}

}  // namespace
}  // namespace vx::desktop
