// The libcurl client against real servers on the loopback interface: what a form POST carries,
// responses of every status, redirects within the same origin, and each way a transfer must end
// as a transport error (refused, time limits, body caps, redirects elsewhere or of a POST, an
// unverified certificate, cancelling),
// with no handle left open afterwards. Every wait is bounded by short limits.
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include "engine/headless/headless.h"
#include "engine/net/native/curl_http_client.h"
#include "support/loopback_server.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

// Starts real transfers from a headless world and checks how each one ends. A test starts a
// transfer, steps frames until its handle is done, then reads the status, body or error. The
// network runs on real time beside the frames: handlers answer on the server's own threads, so
// tests wait against a steady clock and share only atomic counters with them. Routes are
// registered before the server starts, and many tests finish by checking that neither a transfer
// nor a handle remains.
struct Curl : ::testing::Test {
    HeadlessOptions realNetwork() {
        HeadlessOptions o;
        o.httpClient = [](World& w) { return std::make_unique<CurlHttpClient>(w); };
        return o;
    }
    test::LoopbackServer server;  // outlives the client, which closes its kept-alive connections first
    std::atomic<int> posts{0};
    Headless backend{realNetwork()};
    // The cast holds only because the factory above put a CurlHttpClient in the world. It needs
    // backend to be constructed first, so the order of these members matters.
    CurlHttpClient& client = static_cast<CurlHttpClient&>(*backend.world().find<HttpClient>());

    Curl() {
        auto& r = server.routes();
        r.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
            ++posts;
            res.set_content("type=" + req.get_header_value("Content-Type") + "\nbody=" + req.body +
                                "\nfields=" + std::to_string(req.params.size()),
                            "text/plain");
        });
        r.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html>no such page</html>", "text/html");
        });
        r.Get("/never", [this](const httplib::Request&, httplib::Response& res) {
            // Ten seconds outlasts every wait made on this route, so a transfer that ends sooner
            // was ended by the client and not by an answer.
            server.stall(10s);
            res.set_content("too late", "text/plain");
        });
        r.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(kIconCap + 1, 'x'), "application/octet-stream");
        });
        r.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            // Chunked, so no length is announced and the cap can only be found by counting what
            // arrives. The provider is called again until write reports false, once the client has
            // gone.
            res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
                std::string chunk(64 * 1024, 'y');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        r.Get("/redirect", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect(req.get_param_value("to"));
        });
        // A 307 keeps method and body, so a client that followed it would post the form to /form
        // and raise posts.
        r.Post("/moved", [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(server.url("/form"), 307); });
        r.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        r.Get("/fine", [](const httplib::Request&, httplib::Response& res) { res.set_content("fine", "text/plain"); });
        server.start();
    }

    // Frames (on real time) until the transfer is done, for at most a few seconds.
    void await(const HttpTransfer& t, std::chrono::milliseconds most = 5s) {
        auto end = std::chrono::steady_clock::now() + most;
        while (!t.done() && std::chrono::steady_clock::now() < end) {
            backend.step();
            std::this_thread::sleep_for(1ms);
        }
        // A fatal assertion leaves only this helper: after a timeout the calling test still goes
        // on.
        ASSERT_TRUE(t.done());
    }
    // Nothing left: no transfer waiting and, soon, no handle in the worker.
    void expectNothingRunning() {
        // Transfers must be gone at once, while the worker closes their handles a little later, so
        // those are polled for up to 2 seconds.
        EXPECT_EQ(client.running(), 0);
        auto end = std::chrono::steady_clock::now() + 2s;
        while (client.openHandles() > 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
        EXPECT_EQ(client.openHandles(), 0);
    }
    HttpRequest get(const std::string& path, HttpLimits limits = {2, 3, kServiceAnswerCap}) {
        return {HttpMethod::Get, server.url(path), {}, {}, limits};
    }
};

TEST_F(Curl, AFormPostCarriesOnlyItsFieldWithTheFormType) {
    auto t = client.start(formPost(server.url("/form"), {{"appId", "com.velorix.game"}}));
    await(*t);
    ASSERT_FALSE(t->failed()) << t->transportError();
    EXPECT_EQ(t->status(), 200);
    EXPECT_EQ(t->body(),
              "type=application/x-www-form-urlencoded; charset=UTF-8\nbody=appId=com.velorix.game\nfields=1");
    expectNothingRunning();
}

TEST_F(Curl, OtherStatusCodesStillBringTheirBody) {
    auto t = client.start(get("/missing"));
    await(*t);
    // A 404 is an answer and not a failure, so failed() stays false and the error page can be
    // read.
    ASSERT_FALSE(t->failed()) << t->transportError();
    EXPECT_EQ(t->status(), 404);
    EXPECT_EQ(t->body(), "<html>no such page</html>");
}

TEST_F(Curl, RedirectsAreFollowedOnlyByAGetWithinItsOrigin) {
    for (std::string target : {server.url("/fine"), std::string("/fine")}) {
        auto fine = client.start(get("/redirect?to=" + target));
        await(*fine);
        EXPECT_EQ(fine->body(), "fine") << target;
    }
    // Another port makes another origin. The counter shows whether a request got there even if the
    // client then dropped the answer.
    test::LoopbackServer other;
    std::atomic<int> elsewhere{0};
    other.routes().Get("/fine", [&](const httplib::Request&, httplib::Response& res) {
        ++elsewhere;
        res.set_content("elsewhere", "text/plain");
    });
    other.start();
    std::string port = std::to_string(server.port());
    // The first three each differ from the server's origin in one part: port, host name, scheme.
    // localhost reaches the same machine, yet the different name is enough to refuse it. The rest
    // leave HTTP altogether.
    for (std::string target : {other.url("/fine"), "http://localhost:" + port + "/fine",
                               "https://127.0.0.1:" + port + "/fine", std::string("file:///etc/passwd"),
                               std::string("ftp://127.0.0.1/x"), std::string("gopher://127.0.0.1/")}) {
        SCOPED_TRACE(target);
        auto t = client.start(get("/redirect?to=" + target));
        await(*t);
        EXPECT_TRUE(t->failed());
        EXPECT_TRUE(t->body().empty());
    }
    EXPECT_EQ(elsewhere, 0);
    // /loop stays within its origin, so that rule lets it pass and the count of redirects has to
    // end it.
    auto loop = client.start(get("/loop"));
    await(*loop);
    EXPECT_EQ(loop->transportError(), "more than 5 redirects");
    // A 307 would have the form sent again, even to its own host: never.
    auto moved = client.start(formPost(server.url("/moved"), {{"appId", "com.velorix.game"}}, {2, 3, kServiceAnswerCap}));
    await(*moved);
    EXPECT_TRUE(moved->failed());
    EXPECT_EQ(posts, 0);
    expectNothingRunning();
}

TEST_F(Curl, EveryFailureIsATransportErrorWithNothingLeftRunning) {
    // A port that was free a moment ago: nothing listens there.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the kernel for a free one; getsockname tells which it chose, and
    // closing the socket leaves the number unused.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(probe);
    std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";

    struct Case {
        const char* what;
        HttpRequest request;
    };
    for (Case& c : std::vector<Case>{
             {"refused connection", {HttpMethod::Post, refused, {}, {}, {2, 3, kServiceAnswerCap}}},
             {"server that never answers", get("/never", {1, 0.5, kServiceAnswerCap})},
             {"declared body over the cap", get("/big", {2, 3, kIconCap})},
             {"streamed body over the cap", get("/endless", {2, 3, kServiceAnswerCap})},
             {"other scheme", {HttpMethod::Get, "file:///etc/passwd"}},
             {"malformed address", {HttpMethod::Get, "http://[::1"}},
         }) {
        SCOPED_TRACE(c.what);
        auto begun = std::chrono::steady_clock::now();
        auto t = client.start(c.request);
        await(*t);
        EXPECT_TRUE(t->failed());
        EXPECT_FALSE(t->transportError().empty());
        // Zero even where the server had begun a 200 answer, as in the two cases over the cap: a
        // failed transfer shows no status.
        EXPECT_EQ(t->status(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - begun, 2.5s);
        expectNothingRunning();
    }
}

TEST_F(Curl, CancelledAndAbandonedTransfersEndAtOnce) {
    auto cancelled = client.start(get("/never", {2, 8, kServiceAnswerCap}));
    auto abandoned = client.start(get("/never", {2, 8, kServiceAnswerCap}));
    // Both connected and waiting for their answers.
    auto end = std::chrono::steady_clock::now() + 5s;
    // Cancelling earlier might only hit transfers still waiting to start; with both handlers
    // stalling, the requests have reached the server.
    while (server.stalling() < 2 && std::chrono::steady_clock::now() < end) {
        backend.step();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(server.stalling(), 2);
    cancelled->cancel();
    // Dropping the handle has to end the transfer as cancel does. No handle is left to ask, so
    // only the counts below can show it.
    abandoned.reset();
    EXPECT_TRUE(cancelled->failed());
    EXPECT_EQ(cancelled->transportError(), "cancelled");
    expectNothingRunning();
    // Later frames could still bring a result from the worker; it must not replace the reason
    // already given.
    backend.runFrames(3);
    EXPECT_EQ(cancelled->transportError(), "cancelled");
}

// A certificate that nobody vouches for: the handshake must be refused.
TEST_F(Curl, AnUnverifiedCertificateIsRefused) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same and the certificate's own key signs it, so no chain leads to
    // a trusted root. Signing comes last because the signature covers the fields set before.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    test::LoopbackServer tls(std::make_unique<httplib::SSLServer>(cert, key));
    tls.routes().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    tls.start("https");
    // The server's TLS context holds its own references by now, so the test can release its pair.
    X509_free(cert);
    EVP_PKEY_free(key);

    auto t = client.start({HttpMethod::Get, tls.url("/"), {}, {}, {2, 3, kServiceAnswerCap}});
    await(*t);
    EXPECT_TRUE(t->failed());
    EXPECT_TRUE(t->body().empty());
    expectNothingRunning();
}

}  // namespace
}  // namespace vx
