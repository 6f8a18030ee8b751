// The earn screen against hostile promotion services on loopback, with the real HTTP client:
// a 100 MB body, JSON nested 100,000 levels deep, a body dripped a byte a second, invalid UTF-8
// and text after a NUL byte. Each ends Empty (a transport error) or Stuck (an unprocessable
// answer), with nothing stored as the day's answer, and no frame ever waits on the network. A
// slow answer within the time limits is listed.
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "engine/net/native/curl_http_client.h"
#include "game/content/settings.h"
#include "support/loopback_server.h"
#include "support/test_game.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Case {
    const char* name;
    std::string endState;
};

vx::HeadlessOptions realNetwork() {
    vx::HeadlessOptions options;
    options.httpClient = [](vx::World& w) { return std::make_unique<vx::CurlHttpClient>(w); };
    return options;
}

// The game's settings with its promotion service at `path` of the server.
vx::game::GameSettings serviceAt(const vx::test::LoopbackServer& server, const std::string& path) {
    vx::game::GameSettings settings;
    settings.promotionServiceUrl = server.url(path);
    return settings;
}

// Opens the earn screen and plays frames at the game's rate until the request is over (25 s at
// most), keeping the longest frame.
void openEarn(TestGame& game, Clock::duration& longestFrame) {
    game.reachHome();
    game.run("net online\nclick EarnButton");
    auto& http = *game.world().find<vx::HttpClient>();
    auto end = Clock::now() + 25s;
    while ((http.running() > 0 || game.dump()["earn"]["state"] == "Loading") && Clock::now() < end) {
        auto before = Clock::now();
        game.session().frame();
        longestFrame = std::max(longestFrame, Clock::now() - before);
        std::this_thread::sleep_until(before + 16ms);
    }
}

TEST(HostileService, EveryAnswerEndsEmptyOrStuckAndNoFrameWaits) {
    vx::test::LoopbackServer server;
    auto& r = server.routes();
    r.Post("/huge/iApp/AdService/getGameAd.php", [](const httplib::Request&, httplib::Response& res) {
        auto sent = std::make_shared<std::size_t>(0);
        res.set_chunked_content_provider("application/json", [sent](size_t, httplib::DataSink& sink) {
            static const std::string chunk(64 * 1024, ' ');
            if (*sent >= 100u * 1024 * 1024) {
                sink.done();
                return true;
            }
            *sent += chunk.size();
            return sink.write(chunk.data(), chunk.size());
        });
    });
    r.Post("/deep/iApp/AdService/getGameAd.php", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(100000, '[') + std::string(100000, ']'), "application/json");
    });
    r.Post("/drip/iApp/AdService/getGameAd.php", [&server](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [&server](size_t, httplib::DataSink& sink) {
            return sink.write("{", 1) && server.stall(1s);
        });
    });
    r.Post("/utf8/iApp/AdService/getGameAd.php", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"url\":\"http://127.0.0.1/\",\"list\":[{\"nm\":\"\xff\xfe\xc0\",\"ds\":\"d\",\"ic\":\"a\",\"id\":\"b.c\"}]}",
                        "application/json");
    });
    r.Post("/nul/iApp/AdService/getGameAd.php", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(R"({"url":"http://127.0.0.1/","list":[]})") + '\0' + "junk", "application/json");
    });
    server.start();

    Clock::duration longestFrame{};
    for (Case c : {Case{"huge", "Empty"}, Case{"deep", "Stuck"}, Case{"drip", "Empty"}, Case{"utf8", "Stuck"},
                   Case{"nul", "Stuck"}}) {
        SCOPED_TRACE(c.name);
        TestGame game(realNetwork(), serviceAt(server, std::string("/") + c.name + "/iApp/AdService/getGameAd.php"));
        game.expectLog("Load From server");
        game.expectLog("promotion answer is not JSON");
        // The game's own limit of 20 s in all ends the drip.
        openEarn(game, longestFrame);
        auto& http = *game.world().find<vx::HttpClient>();
        auto dump = game.dump();
        EXPECT_EQ(dump["earn"]["state"], c.endState);
        EXPECT_EQ(dump["earn"]["entries"].size(), 0u);
        EXPECT_FALSE(dump["prefs"].contains("OpenDate"));
        EXPECT_EQ(http.running(), 0);
    }
    // A frame that waited on the network would take a second or more (the drip) or the whole
    // answer's time; a quarter second leaves room for a loaded machine.
    EXPECT_LT(longestFrame, 250ms);
    ::testing::Test::RecordProperty("longest_frame_us",
                                    std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(longestFrame).count()));
}

// A service that takes 3 s to answer is slow, not gone: well within the game's time limits.
TEST(HostileService, ASlowAnswerWithinTheTimeLimitsIsListed) {
    vx::test::LoopbackServer server;
    server.routes().Post("/slow/iApp/AdService/getGameAd.php", [&server](const httplib::Request&, httplib::Response& res) {
        server.stall(3s);
        res.set_content(R"({"url":"http://127.0.0.1:9/","list":[{"nm":"Slow Game","ds":"d","ic":"slow","id":"com.slow.game"}]})",
                        "application/json");
    });
    server.start();
    TestGame game(realNetwork(), serviceAt(server, "/slow/iApp/AdService/getGameAd.php"));
    game.expectLog("Load From server");
    Clock::duration longestFrame{};
    openEarn(game, longestFrame);
    auto dump = game.dump();
    EXPECT_EQ(dump["earn"]["state"], "Listed");
    EXPECT_EQ(dump["earn"]["entries"].size(), 1u);
}

}  // namespace
