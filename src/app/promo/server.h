// velorix-promo's HTTP server (cpp-httplib). Routes:
//   POST /iApp/AdService/getGameAd.php   form with appId -> the catalogue's answer for that app
//   GET  /icons/NAME                     the icon PNG of that name
//   OPTIONS on either                    the CORS preflight
// Every answer carries the CORS headers, so the web build may ask from another origin. A request
// that is not a form, or whose appId is missing, repeated or not a package name, gets 400 with
// {"error": "..."}; a body over the cap gets 413 before it is read. One log line per request.
// Read and keep-alive time limits keep a slow client from holding a thread for long.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/promo/catalogue.h"
#include "app/promo/icons.h"

namespace httplib {
class Server;
}

namespace vx::app::promo {

inline constexpr std::string_view kServicePath = "/iApp/AdService/getGameAd.php";

struct Settings {
    std::string bind = "127.0.0.1";
    int port = 8080;  // 0: any free port
    std::size_t maxRequestBytes = 4096;
    int threads = 64;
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

private:
    void addRoutes();

    Catalogue catalogue_;
    Icons icons_;
    Settings settings_;
    std::function<void(std::string_view)> log_;
    std::unique_ptr<httplib::Server> http_;
    int port_ = 0;
};

// Whether text can be an app's package name: 1 to 255 bytes of letters, digits, '.', '_', '-'.
bool isPackageName(std::string_view text);

}  // namespace vx::app::promo
