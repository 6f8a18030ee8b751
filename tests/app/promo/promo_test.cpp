// velorix-promo's server in the test process on a loopback port: the answer of the wire format
// for each app (never listing the app to itself), its icons, the CORS headers, 400 with a JSON
// error for every malformed request, the body cap, one log line per request, heads that are
// ambiguous or too large, slow and idle clients; and catalogues that do not hold together.
#include <algorithm>
#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/promo/server.h"
#include "engine/net/png.h"

namespace vx::app::promo {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// A plain TCP connection to the server, for what an HTTP client library will not send.
struct Socket {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    explicit Socket(int port) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    }
    ~Socket() { close(fd); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool send(std::string_view bytes) const {
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Whether the server has ended the connection (end of stream or reset), waiting at most `wait`.
    bool closedByServer(std::chrono::milliseconds wait) const {
        pollfd p{fd, POLLIN, 0};
        char scratch[4096];
        while (poll(&p, 1, static_cast<int>(wait.count())) == 1) {
            if (recv(fd, scratch, sizeof scratch, 0) <= 0) return true;
        }
        return false;
    }
    // Everything the server sends until it closes, within a few seconds.
    std::string readAll() const {
        std::string all;
        char chunk[4096];
        pollfd p{fd, POLLIN, 0};
        for (ssize_t got; poll(&p, 1, 5000) == 1 && (got = recv(fd, chunk, sizeof chunk, 0)) > 0;) all.append(chunk, std::size_t(got));
        return all;
    }
};

struct Promo : ::testing::Test {
    std::vector<std::string> lines;
    std::mutex linesMutex;
    // A short request time limit, so a test sees slow clients cut off.
    Server server{Catalogue::builtIn(), drawIcons(Catalogue::builtIn()), Settings{"127.0.0.1", 0, 4096, 4, 2s},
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
        return client.Post(std::string(game::settings::promotionServicePath), body, type);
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
    auto pre = client.Options(std::string(game::settings::promotionServicePath));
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

TEST_F(Promo, AmbiguousOrOversizedHeadsAreRefusedAndTheConnectionClosed) {
    const std::string form = "POST /iApp/AdService/getGameAd.php HTTP/1.1\r\nHost: x\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\n";
    const std::string body = "appId=com.velorix.game";
    std::string manyFields;
    for (int i = 0; i < 101; ++i) manyFields += "X-" + std::to_string(i) + ": a\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    for (const Case& c : std::vector<Case>{
             {"two lengths", form + "Content-Length: 22\r\nContent-Length: 5\r\n\r\n" + body, 400},
             {"the same length twice", form + "Content-Length: 22\r\nContent-Length: 22\r\n\r\n" + body, 400},
             {"a list of lengths", form + "Content-Length: 22, 22\r\n\r\n" + body, 400},
             {"a length beside chunks", form + "Content-Length: 22\r\nTransfer-Encoding: chunked\r\n\r\n16\r\n" + body + "\r\n0\r\n\r\n", 400},
             {"a line without a colon", form + "Content-Length 22\r\n\r\n" + body, 400},
             {"not HTTP", "hello\r\n\r\n", 400},
             {"101 header lines", form + manyFields + "Content-Length: 22\r\n\r\n" + body, 431},
             {"a 20 KB header line", form + "Cookie: " + std::string(20000, 'a') + "\r\nContent-Length: 22\r\n\r\n" + body, 431},
             {"a head of 100,000 short lines", form + [] {
                  std::string head;
                  for (int i = 0; i < 100000; ++i) head += "a:\r\n";
                  return head;
              }() + "\r\n", 431},
         }) {
        SCOPED_TRACE(c.what);
        Socket socket(port);
        socket.send(c.request);
        std::string answer = socket.readAll();
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status));
        EXPECT_NE(answer.find("Connection: close"), std::string::npos);
        EXPECT_NE(answer.find("Access-Control-Allow-Origin: *"), std::string::npos);
        EXPECT_NE(answer.find("{\"error\":"), std::string::npos);
    }
    // The first of these, unambiguous and within the bounds, is answered.
    Socket socket(port);
    socket.send(form + "Content-Length: 22\r\nConnection: close\r\n\r\n" + body);
    EXPECT_EQ(socket.readAll().substr(0, 15), "HTTP/1.1 200 OK");
}

// Slow clients trickle the start of a request; idle ones connect and send nothing. A good client
// is still answered, and each of them is cut off at the request time limit, though the slow ones
// never stop sending.
TEST_F(Promo, AGoodClientIsAnsweredWhileSlowAndIdleClientsAreCutOff) {
    std::vector<std::unique_ptr<Socket>> slow, idle;
    for (int i = 0; i < 200; ++i) slow.push_back(std::make_unique<Socket>(port));
    for (int i = 0; i < 50; ++i) idle.push_back(std::make_unique<Socket>(port));
    const std::string start = "POST /iApp/AdService/getGameAd.php HTTP/1.1\r\nX-Slow: ";
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        for (std::size_t byte = 0; trickling; ++byte) {
            for (auto& s : slow) s->send(std::string_view(start).substr(std::min(byte, start.size() - 1), 1));
            std::this_thread::sleep_for(100ms);
        }
    });
    auto begun = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        httplib::Client good("127.0.0.1", port);
        good.set_read_timeout(5);
        auto res = good.Post(std::string(game::settings::promotionServicePath), "appId=com.velorix.game", "application/x-www-form-urlencoded");
        ASSERT_TRUE(res) << "request " << i;
        EXPECT_EQ(res->status, 200);
    }
    // Cut off at 2 s after connecting; a few seconds more leave room for a loaded machine.
    auto deadline = begun + 6s;
    auto left = [&] { return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())); };
    int open = 0;
    for (auto* group : {&slow, &idle})
        for (auto& s : *group) open += !s->closedByServer(left());
    trickling = false;
    trickle.join();
    EXPECT_EQ(open, 0);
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
