// promo_load: a bounded load test of velorix-promo. CLIENTS threads, each on one kept-alive
// connection, send the earn screen's form POST (and every fifth time an icon GET) until
// REQUESTS requests have gone out in all; then it prints requests per second, the p50 and p99
// latencies and the failures (any transport error or status other than 200). Exit status 1
// when any request failed. bench/promo_load.sh runs it against a fresh velorix-promo and adds
// the service's peak memory.
// Usage: promo_load HOST PORT [REQUESTS=20000] [CLIENTS=50]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: promo_load HOST PORT [REQUESTS] [CLIENTS]\n");
        return 2;
    }
    std::string host = argv[1];
    int port = std::atoi(argv[2]);
    int requests = argc > 3 ? std::atoi(argv[3]) : 20000;
    int clients = argc > 4 ? std::atoi(argv[4]) : 50;
    if (port <= 0 || requests <= 0 || clients <= 0) return 2;

    using Clock = std::chrono::steady_clock;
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
                                      : client.Post("/iApp/AdService/getGameAd.php", "appId=com.velorix.game",
                                                    "application/x-www-form-urlencoded; charset=UTF-8");
                latencies[static_cast<std::size_t>(c)].push_back(std::chrono::duration<double, std::milli>(Clock::now() - begun).count());
                if (!res || res->status != 200) ++failures;
            }
        });
    for (auto& t : threads) t.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    auto percentile = [&](double p) { return all[std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()))]; };
    std::printf("%d requests from %d clients in %.2f s: %.0f requests/s, p50 %.2f ms, p99 %.2f ms, %d failed\n",
                static_cast<int>(all.size()), clients, seconds, all.size() / seconds, percentile(0.5), percentile(0.99),
                failures.load());
    return failures.load() == 0 ? 0 : 1;
}
