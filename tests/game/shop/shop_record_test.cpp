// The shop's saved record against texts the game never writes: huge, deeply nested, repeated
// names. Reading costs one pass over a bounded text; what cannot be read is kept aside and the
// record rebuilt, as for any unreadable record.
#include <string>

#include <gtest/gtest.h>

#include "game/shop/shop_screen_manager.h"
#include "support/test_game.h"

using vx::game::ShopScreenManager;

namespace {

using Status = ShopScreenManager::BallSkinStatus;

// {"0":1,"1":0,...} with that many members, skin 3 unlocked.
std::string recordOfMembers(int count) {
    std::string text = "{";
    for (int i = 0; i < count; ++i)
        text += (i ? ",\"" : "\"") + std::to_string(i) + "\":" + (i == 0 || i == 3 ? "1" : "0");
    return text + "}";
}

// {"3":1,"5":[[[...]]]} nested that deep.
std::string recordNested(int depth) {
    return "{\"3\":1,\"5\":" + std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']') + "}";
}

// Opens the shop on a record of that text; the shop as it then stands.
ShopScreenManager& openShopOn(TestGame& game, const std::string& record) {
    game.reachHome();
    game.backend().prefs().setString("BallShopData", record);
    game.dump();  // the log from here on is the shop's
    game.run("click ShopButton\nframes 2");
    return *ShopScreenManager::inst.get();
}

TEST(ShopRecord, ARecordTooLargeOrTooDeepIsKeptAsideAndRebuilt) {
    struct Case {
        const char* name;
        std::string record;
        const char* why;
        bool keepsSkin3;  // a record of the right shape still tells which skins were unlocked
    };
    const Case cases[] = {
        {"100,000 members", recordOfMembers(100'000), "larger than 64 KiB", false},
        {"a million levels", recordNested(1'000'000), "larger than 64 KiB", false},
        {"30,000 levels", recordNested(30'000), "skin '5' is nested deeper than a record", true},
    };
    for (const Case& c : cases) {
        TestGame game;
        game.expectLog("the ball shop record could not be read");
        ShopScreenManager& shop = openShopOn(game, c.record);
        EXPECT_EQ(shop.ballSkinInfos.size(), 10u) << c.name;
        EXPECT_EQ(shop.isUnlocked("3"), c.keepsSkin3) << c.name;
        EXPECT_TRUE(shop.isUnlocked("0")) << c.name;
        vx::app::Json state = game.dump();
        EXPECT_EQ(state["prefs"]["BallShopDataBackup"].get<std::string>().size(), c.record.size()) << c.name;
        std::string line = std::string("[error] the ball shop record could not be read (") + c.why +
                           "); kept under 'BallShopDataBackup' and rebuilt";
        EXPECT_NE(std::find(state["log"].begin(), state["log"].end(), line), state["log"].end())
            << c.name << ": " << state["log"].dump();
    }
}

TEST(ShopRecord, ARecordJustUnderTheCapIsReadWhole) {
    std::string record = recordOfMembers(7'000);
    ASSERT_LT(record.size(), ShopScreenManager::kMaxRecordBytes);
    TestGame game;
    ShopScreenManager& shop = openShopOn(game, record);
    EXPECT_EQ(shop.ballSkinInfos.size(), 7'000u);
    EXPECT_TRUE(shop.isUnlocked("3"));
    EXPECT_FALSE(shop.isUnlocked("6999"));
    EXPECT_EQ(game.dump()["prefs"]["BallShopData"], record) << "read and saved as it was";
}

TEST(ShopRecord, ARepeatedNameKeepsItsFirstPlaceAndItsLastState) {
    ShopScreenManager::Record read = ShopScreenManager::readRecord(R"({"1":0,"0":1,"1":1,"2":7})");
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(ShopScreenManager::recordText(read.infos), R"({"1":1,"0":1,"2":7})");
}

}  // namespace
