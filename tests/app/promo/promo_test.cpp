// velorix-promo's server in the test process on a loopback port: the answer of the wire format
// for each app (never listing the app to itself), its icons, the CORS headers, 400 with a JSON
// error for every malformed request, the body cap, one log line per request; and catalogues
// that do not hold together.
#include <algorithm>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/promo/server.h"
#include "engine/net/png.h"

namespace vx::app::promo {
namespace {

using Json = nlohmann::json;

struct Promo : ::testing::Test {
    std::vector<std::string> lines;
    std::mutex linesMutex;
    Server server{Catalogue::builtIn(), drawIcons(Catalogue::builtIn()), Settings{"127.0.0.1", 0},
                  [this](std::string_view line) {
                      std::lock_guard lock(linesMutex);
                      lines.emplace_back(line);
                  }};
    int port = server.bind();
    std::thread serving{[this] { server.serve(); }};
    httplib::Client client{"127.0.0.1", port};

    ~Promo() override {
        server.stop();
        serving.join();
    }
    std::size_t loggedLines() {
        std::lock_guard lock(linesMutex);
        return lines.size();
    }
    httplib::Result ask(const std::string& body, const std::string& type = "application/x-www-form-urlencoded") {
        return client.Post(std::string(kServicePath), body, type);
    }
};

TEST_F(Promo, AnswersEachAppWithItsListNeverItself) {
    auto res = ask("appId=com.velorix.game");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*");
    Json answer = Json::parse(res->body);
    EXPECT_EQ(answer["url"], server.address() + "/icons/");
    ASSERT_EQ(answer["list"].size(), 4u);
    for (const Json& game : answer["list"]) {
        EXPECT_EQ(game.size(), 4u);
        for (const char* member : {"nm", "ds", "ic", "id"}) EXPECT_TRUE(game[member].is_string()) << member;
        EXPECT_NE(game["id"], "com.velorix.game");
        auto icon = client.Get("/icons/" + game["ic"].get<std::string>());
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->status, 200);
        EXPECT_EQ(icon->get_header_value("Content-Type"), "image/png");
        auto png = decodePng(icon->body);
        ASSERT_TRUE(png.picture) << png.error;
        EXPECT_EQ(png.picture->width, 128);
    }
    // An app the catalogue does not name gets the default list, the game among it.
    Json other = Json::parse(ask("appId=com.example.other")->body);
    ASSERT_EQ(other["list"].size(), 5u);
    EXPECT_EQ(other["list"][0]["id"], "com.velorix.game");
    // A promoted game asking sees the others, not itself.
    Json drift = Json::parse(ask("appId=com.velorix.prismdrift")->body);
    EXPECT_EQ(drift["list"].size(), 4u);
    for (const Json& game : drift["list"]) EXPECT_NE(game["id"], "com.velorix.prismdrift");
}

TEST_F(Promo, MalformedRequestsGet400WithAShortJsonError) {
    struct Case {
        const char* what;
        std::string body;
        std::string type = "application/x-www-form-urlencoded";
    };
    for (const Case& c : std::vector<Case>{
             {"no appId", "other=1"},
             {"empty body", ""},
             {"empty appId", "appId="},
             {"appId twice", "appId=a.b&appId=c.d"},
             {"not a package name", "appId=a%0Ab"},
             {"a path for an appId", "appId=..%2F..%2Fetc"},
             {"JSON instead of a form", R"({"appId":"com.velorix.game"})", "application/json"},
         }) {
        SCOPED_TRACE(c.what);
        auto res = ask(c.body, c.type);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
        EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*");
        Json error = Json::parse(res->body);
        EXPECT_TRUE(error["error"].is_string());
    }
    auto big = ask("appId=" + std::string(8000, 'a'));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    auto missing = client.Get("/icons/..%2Fcatalogue.json");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST_F(Promo, PreflightAndOneLogLinePerRequest) {
    auto pre = client.Options(std::string(kServicePath));
    ASSERT_TRUE(pre);
    EXPECT_EQ(pre->status, 204);
    EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Methods"), "POST, GET, OPTIONS");
    EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Headers"), "Content-Type");
    std::size_t answerBytes = ask("appId=com.velorix.game")->body.size();
    client.Get("/icons/evil%0Aname");
    // The line is written once the answer has gone out, so it may trail the answer a little.
    for (int i = 0; i < 1000 && loggedLines() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard lock(linesMutex);
    ASSERT_EQ(lines.size(), 3u);
    // Lines of answers in flight on different threads may come in either order.
    std::string post = "127.0.0.1 POST /iApp/AdService/getGameAd.php 200 " + std::to_string(answerBytes) +
                       " appId=com.velorix.game";
    EXPECT_NE(std::find(lines.begin(), lines.end(), post), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "127.0.0.1 GET /icons/evil?name 404 24"), lines.end());
}

TEST(PromoCatalogue, RefusesCataloguesThatDoNotHoldTogether) {
    auto with = [](const std::string& games, const std::string& lists) {
        return R"({"games":[)" + games + R"(],"lists":{)" + lists + "}}";
    };
    std::string a = R"({"id":"a.a","nm":"A","ds":"d","ic":"a.png"})";
    EXPECT_NO_THROW(Catalogue::parse(with(a, R"("default":["a.a"])")));
    for (const std::string& text : {
             std::string("not json"),
             with(a, R"("other":["a.a"])"),                                           // no default list
             with(a, R"("default":["b.b"])"),                                         // unknown game
             with(a + "," + a, R"("default":[])"),                                    // the same id twice
             with(R"({"id":"a.a","nm":"A","ds":"d","ic":"../a.png"})", R"("default":[])"),  // a path
             with(R"({"id":"a.a","nm":"A","ic":"a.png"})", R"("default":[])"),        // no description
         })
        EXPECT_THROW(Catalogue::parse(text), CatalogueError) << text;
}

}  // namespace
}  // namespace vx::app::promo
