// velorix-promo's HTTP server (Boost.Beast on Asio: a few threads serve every connection, so slow
// or idle clients hold no thread). Routes:
//   POST /iApp/AdService/getGameAd.php   form with appId -> the catalogue's answer for that app
//   GET  /icons/NAME                     the icon PNG of that name
//   OPTIONS on either                    the CORS preflight
// Every answer carries the CORS headers, so the web build may ask from another origin. A request
// that is not a form, or whose appId is missing, repeated or not a package name, gets 400 with
// {"error": "..."}; a body over the cap gets 413 before it is read. One log line per request.
// Each request has a total time limit from the wait for it to its answer's last byte; its head
// is bounded in bytes and fields (431 beyond), and a head whose length could be read two ways
// (two Content-Length headers, a line without a colon) gets 400.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/promo/catalogue.h"
#include "app/promo/icons.h"
#include "game/content/settings.h"

namespace vx::app::promo {

struct Settings {
    std::string bind = "127.0.0.1";
    int port = 8080;  // 0: any free port
    std::size_t maxRequestBytes = 4096;  // of a request's body
    int threads = 8;  // event loops
    // A client that has not sent its whole request in this time is cut off.
    std::chrono::milliseconds requestTime{5000};
};

// A request's head (request line and header lines) fits both limits, or gets 431.
inline constexpr std::size_t kMaxHeadBytes = 16 * 1024;
inline constexpr std::size_t kMaxHeaderFields = 100;

// What the routes answer to one request.
struct Answer {
    int status = 200;
    std::string type;  // Content-Type
    std::string body;
    bool cached = false;  // an icon: Cache-Control for a day
    std::string appId;    // the form's appId, for the log line, when it is a package name
};

class Server {
public:
    Server(Catalogue catalogue, Icons icons, Settings settings, std::function<void(std::string_view)> log);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds the address; returns the port, or throws std::runtime_error when it cannot.
    int bind();
    // Serves until stop(); call after bind().
    void serve();
    // From any thread, a signal watcher's say.
    void stop();

    // http://HOST:PORT, the address the service listens on (a wildcard bind reads as 127.0.0.1).
    std::string address() const;
    // The "url" of every answer: the catalogue's iconsUrl, else address() + "/icons/".
    std::string iconsUrl() const;

    // The routes: the answer to a request (METHOD, target as sent, Content-Type, body).
    Answer answer(std::string_view method, std::string_view target, std::string_view type, std::string_view body) const;

    const Settings& settings() const { return settings_; }
    void log(std::string_view line) const { log_(line); }

private:
    struct Network;
    void accept();

    Catalogue catalogue_;
    Icons icons_;
    Settings settings_;
    std::function<void(std::string_view)> log_;
    std::unique_ptr<Network> network_;
    int port_ = 0;
};

// Whether text can be an app's package name: 1 to 255 bytes of letters, digits, '.', '_', '-'.
bool isPackageName(std::string_view text);

}  // namespace vx::app::promo
