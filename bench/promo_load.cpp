// promo_load: a bounded load test of velorix-promo (or of any server giving the same answers) on
// loopback, in four parts, one line of figures each:
//   load   CLIENTS threads, each on one kept-alive connection, send the earn screen's form POST
//          (and every fifth time an icon GET) until REQUESTS requests have gone out in all:
//          requests per second, p50 and p99 latencies, failures.
//   slow   SLOW connections trickle the start of a request, a byte every 3 s, and reconnect
//          when cut off, while a good client asks 6 times on fresh connections.
//   idle   IDLE connections open and silent while a good client asks 6 times.
//   burst  200 clients connect and ask at once.
//   head   one request of 3,000,000 header lines: what it is answered.
// Every connection goes to HOST:PORT only, every part ends by itself within seconds. Exit
// status 1 when a load request failed or a good client went unanswered.
// Usage: promo_load HOST PORT [REQUESTS=20000] [CLIENTS=50] [SLOW=300] [IDLE=200]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kForm = "appId=com.velorix.game";
const std::string kRequest = "POST /iApp/AdService/getGameAd.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 22\r\n"
                             "Connection: close\r\n\r\n" + kForm;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A plain TCP connection, for what an HTTP client library will not do: trickle, idle, flood.
class Connection {
public:
    Connection(const std::string& host, int port) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, host.c_str(), &to.sin_addr);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) close();
    }
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open() const { return fd_ >= 0; }
    bool send(std::string_view bytes) {
        return open() && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Whether the server has ended the connection; reads what it sent.
    bool cutOff() {
        pollfd p{fd_, POLLIN, 0};
        char scratch[4096];
        if (open() && poll(&p, 1, 0) == 1 && recv(fd_, scratch, sizeof scratch, 0) <= 0) close();
        return !open();
    }
    // The status line of the answer, read until the server closes or the time is up.
    std::string statusLine(Clock::time_point until) {
        std::string all;
        char chunk[4096];
        pollfd p{fd_, POLLIN, 0};
        while (open() && all.find("\r\n") == std::string::npos) {
            int wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
            ssize_t got = wait > 0 && poll(&p, 1, wait) == 1 ? recv(fd_, chunk, sizeof chunk, 0) : -1;
            if (got <= 0) break;
            all.append(chunk, static_cast<std::size_t>(got));
        }
        return all.substr(0, all.find("\r\n"));
    }

private:
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = socket(AF_INET, SOCK_STREAM, 0);
};

// One form POST on a fresh connection: its latency when answered 200 within 5 s.
std::optional<double> askOnce(const std::string& host, int port) {
    auto start = Clock::now();
    Connection c(host, port);
    if (!c.send(kRequest) || c.statusLine(start + 5s).rfind("HTTP/1.1 200", 0) != 0) return std::nullopt;
    return millisSince(start);
}

struct GoodClient {
    int answered = 0;
    double slowest = 0;
    void ask(const std::string& host, int port) {
        if (auto ms = askOnce(host, port)) {
            ++answered;
            slowest = std::max(slowest, *ms);
        }
    }
    void print(const char* what) const {
        std::printf("%s: a good client answered %d of 6, slowest %.1f ms\n", what, answered, slowest);
    }
};

// Connections opened a millisecond apart, so that each reaches the server: opened at once, those
// beyond a short listen queue would seem open to the client and never be (the burst tests that).
std::vector<std::unique_ptr<Connection>> openPaced(const std::string& host, int port, int count) {
    std::vector<std::unique_ptr<Connection>> all;
    for (int i = 0; i < count; ++i) {
        all.push_back(std::make_unique<Connection>(host, port));
        std::this_thread::sleep_for(1ms);
    }
    return all;
}

bool load(const std::string& host, int port, int requests, int clients) {
    std::atomic<int> next{0}, failures{0};
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            httplib::Client client(host, port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_connection_timeout(5);
            client.set_read_timeout(10);
            for (int i; (i = next++) < requests;) {
                auto begun = Clock::now();
                auto res = i % 5 == 4 ? client.Get("/icons/orbithop")
                                      : client.Post("/iApp/AdService/getGameAd.php", kForm, "application/x-www-form-urlencoded; charset=UTF-8");
                latencies[static_cast<std::size_t>(c)].push_back(millisSince(begun));
                if (!res || res->status != 200) ++failures;
            }
        });
    for (auto& t : threads) t.join();
    double seconds = millisSince(start) / 1000;
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    auto percentile = [&](double p) { return all[std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()))]; };
    std::printf("load: %d requests from %d clients in %.2f s: %.0f requests/s, p50 %.2f ms, p99 %.2f ms, %d failed\n",
                static_cast<int>(all.size()), clients, seconds, all.size() / seconds, percentile(0.5), percentile(0.99),
                failures.load());
    return failures == 0;
}

bool slow(const std::string& host, int port, int count) {
    const std::string start = "POST /iApp/AdService/getGameAd.php HTTP/1.1\r\nX-Slow: ";
    std::vector<std::unique_ptr<Connection>> slow = openPaced(host, port, count);
    std::atomic<bool> trickling{true};
    std::atomic<int> cut{0};
    std::thread trickle([&] {
        for (std::size_t byte = 0; trickling; ++byte) {
            for (auto& s : slow) {
                if (s->cutOff()) {
                    ++cut;
                    s = std::make_unique<Connection>(host, port);
                }
                s->send(std::string_view(start).substr(std::min(byte, start.size() - 1), 1));
            }
            for (int i = 0; i < 30 && trickling; ++i) std::this_thread::sleep_for(100ms);
        }
    });
    GoodClient good;
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(1300ms);
        good.ask(host, port);
    }
    trickling = false;
    trickle.join();
    std::printf("slow: %d connections trickling a header byte every 3 s, %d cut off and reopened; ", count, cut.load());
    good.print("slow");
    return good.answered == 6;
}

bool idle(const std::string& host, int port, int count) {
    std::vector<std::unique_ptr<Connection>> idle = openPaced(host, port, count);
    GoodClient good;
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(200ms);
        good.ask(host, port);
    }
    std::printf("idle: %d silent connections; ", count);
    good.print("idle");
    return good.answered == 6;
}

bool burst(const std::string& host, int port) {
    std::vector<std::optional<double>> results(200);
    std::vector<std::thread> threads;
    for (auto& result : results) threads.emplace_back([&] { result = askOnce(host, port); });
    for (auto& t : threads) t.join();
    int answered = 0;
    double slowest = 0;
    for (const auto& r : results)
        if (r) ++answered, slowest = std::max(slowest, *r);
    std::printf("burst: %d new connections at once: %d answered, slowest %.1f ms\n", int(results.size()), answered, slowest);
    return answered == int(results.size());
}

void hugeHead(const std::string& host, int port) {
    Connection c(host, port);
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        std::string lines;
        for (int i = 0; i < 10000; ++i) lines += "X-Line: a\r\n";
        c.send("POST /iApp/AdService/getGameAd.php HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n");
        for (int i = 0; i < 300 && sending && c.send(lines); ++i) {}
        if (sending) c.send("Content-Length: 22\r\n\r\n" + kForm);
    });
    auto start = Clock::now();
    std::string status = c.statusLine(start + 30s);
    sending = false;
    sender.join();
    std::printf("head: a request of 3,000,000 header lines: %s after %.0f ms\n",
                status.empty() ? "no answer" : ("\"" + status + "\"").c_str(), millisSince(start));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: promo_load HOST PORT [REQUESTS] [CLIENTS] [SLOW] [IDLE]\n");
        return 2;
    }
    std::string host = argv[1];
    int port = std::atoi(argv[2]);
    auto number = [&](int i, int fallback) { return argc > i ? std::atoi(argv[i]) : fallback; };
    int requests = number(3, 20000), clients = number(4, 50), slowCount = number(5, 300), idleCount = number(6, 200);
    if (port <= 0 || requests <= 0 || clients <= 0 || slowCount < 0 || idleCount < 0) return 2;

    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each part's line as it ends, into a file too
    bool ok = load(host, port, requests, clients);
    ok &= slow(host, port, slowCount);
    ok &= idle(host, port, idleCount);
    ok &= burst(host, port);
    hugeHead(host, port);
    return ok ? 0 : 1;
}
