// The earn screen against the real promotion service on the loopback interface, over the real
// HTTP client: it lists the service's games with their icons, and the icons land in the cache
// folder under their hidden names, from where the next opening reads them with no network.
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "app/promo/server.h"
#include "engine/net/native/curl_http_client.h"
#include "game/content/settings.h"
#include "support/test_game.h"

namespace vx::app::promo {
namespace {

namespace fs = std::filesystem;

struct EarnAgainstPromo : ::testing::Test {
    Server server{Catalogue::builtIn(), drawIcons(Catalogue::builtIn()), Settings{"127.0.0.1", 0},
                  [](std::string_view) {}};
    int port = server.bind();
    std::thread serving{[this] { server.serve(); }};
    fs::path dataDir;

    EarnAgainstPromo() {
        const char* root = std::getenv("VX_TEST_TMP");
        dataDir = fs::path(root ? root : fs::temp_directory_path().string()) / "earn-promo";
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
    }
    ~EarnAgainstPromo() override {
        server.stop();
        serving.join();
    }
    game::GameSettings settings() {
        game::GameSettings s;
        s.promotionServiceUrl = game::settings::promotionServiceAt(server.address());
        return s;
    }
    HeadlessOptions options() {
        HeadlessOptions o;
        o.dataDir = dataDir;
        o.prefsFile = dataDir / "prefs.sqlite";
        o.httpClient = [](World& world) { return std::make_unique<CurlHttpClient>(world); };
        return o;
    }
};

// Frames, with the real network given real time, until every entry shows its icon (10 s at most).
Json waitForIcons(TestGame& game, std::size_t entries) {
    for (int i = 0; i < 1000; ++i) {
        Json earn = game.dump()["earn"];
        bool all = earn.is_object() && earn["entries"].size() == entries;
        for (const Json& entry : earn.is_object() ? earn["entries"] : Json::array()) all = all && entry["icon"] == "loaded";
        if (all) return earn;
        game.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return game.dump()["earn"];
}

TEST_F(EarnAgainstPromo, ListsTheServicesGamesWithTheirIconsAndCachesThem) {
    Json answer = Json::parse(Catalogue::builtIn().answerFor("com.velorix.game", server.iconsUrl()));
    std::size_t count = answer["list"].size();
    ASSERT_GT(count, 0u);
    {
        TestGame game(options(), settings());
        game.reachHome();
        game.run("log expect Load From server\nnet online\nclick EarnButton");
        Json earn = waitForIcons(game, count);
        EXPECT_EQ(earn["state"], "Listed");
        ASSERT_EQ(earn["entries"].size(), count);
        EXPECT_EQ(earn["url"], server.iconsUrl());
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(earn["entries"][i]["title"], answer["list"][i]["nm"]);
            EXPECT_EQ(earn["entries"][i]["name"], answer["list"][i]["ic"]);
            EXPECT_EQ(earn["entries"][i]["icon"], "loaded");
            fs::path cached = dataDir / "Crossvane" / ("." + answer["list"][i]["ic"].get<std::string>() + ".png");
            EXPECT_TRUE(fs::is_regular_file(cached)) << cached;
        }
        EXPECT_EQ(game.backend().prefs().getString("OpenDate"), "01/06/2026");
    }
    // The same day, with the service gone: the list and the icons come from the store and the cache.
    server.stop();
    TestGame game(options(), settings());
    game.reachHome();
    game.run("log expect Load local\nnet online\nclick EarnButton");
    Json earn = waitForIcons(game, count);
    EXPECT_EQ(earn["state"], "Listed");
    ASSERT_EQ(earn["entries"].size(), count);
    for (const Json& entry : earn["entries"]) EXPECT_EQ(entry["icon"], "loaded");
}

}  // namespace
}  // namespace vx::app::promo
