// The shop across launches on a real SQLite store: what one launch buys and chooses, the next
// shows on the ball and in the grid; a record recovered once stays recovered.
#include <filesystem>

#include <gtest/gtest.h>

#include "support/test_game.h"

namespace {

namespace fs = std::filesystem;

// A store file of this test's own, in an empty folder.
fs::path storeFile() {
    const char* root = std::getenv("VX_TEST_TMP");
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::path(root ? root : fs::temp_directory_path().string()) / "shop" / test->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir / "prefs.sqlite";
}

vx::HeadlessOptions launchOn(const fs::path& file) {
    vx::HeadlessOptions options;
    options.prefsFile = file;
    return options;
}

TEST(ShopRelaunch, TheSkinBoughtAndChosenIsOnTheBallAfterARelaunch) {
    const fs::path file = storeFile();
    {
        TestGame game(launchOn(file));
        game.reachHome();
        game.run(R"(
            set gems 25
            click ShopButton
            frames 2
            click 1
            click BuyButton
            expect player.skin == "1"
            expect gems == 5
        )");
    }
    TestGame game(launchOn(file));
    game.reachHome();
    game.run(R"(
        expect player.skin == "1"
        expect prefs.SelectedBall == "1"
        expect gems == 5
        click ShopButton
        frames 2
        expect prefs.BallShopData == "{\"0\":1,\"1\":1,\"2\":0,\"3\":0,\"4\":0,\"5\":0,\"6\":0,\"7\":0,\"8\":0,\"9\":0}"
        expect shop.buttons.1 == {"badge": false, "marker": true, "check": true}
        expect shop.buttons.0 == {"badge": false, "marker": false, "check": false}
        expect shop.buyLabel == "Play"
    )");
}

TEST(ShopRelaunch, ARecoveredRecordIsSavedSoTheNextLaunchReadsItQuietly) {
    const fs::path file = storeFile();
    {
        TestGame game(launchOn(file));
        game.reachHome();
        game.expectLog("the ball shop record could not be read (not JSON)");
        game.run(R"(
            pref str BallShopData {"0":1,"4":1,
            pref str SelectedBall 4
            click ShopButton
            frames 2
            expect prefs.BallShopDataBackup == "{\"0\":1,\"4\":1,"
        )");
    }
    TestGame game(launchOn(file));
    game.reachHome();
    game.dump();  // from here on the log holds only what the shop writes
    game.run("click ShopButton\nframes 2");
    const vx::app::Json state = game.dump();
    for (const auto& line : state["log"])
        EXPECT_EQ(line.get<std::string>().find("could not be read"), std::string::npos) << line;
    game.run(R"(
        expect player.skin == "4"
        expect shop.ballSkinInfos.4 == 1
        expect shop.buttons.4 == {"badge": false, "marker": true, "check": true}
        expect prefs.BallShopDataBackup == "{\"0\":1,\"4\":1,"
    )");
}

}  // namespace
