#include "app/promo/server.h"

#include <chrono>
#include <stdexcept>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace vx::app::promo {
namespace {

void jsonError(httplib::Response& res, int status, std::string_view message) {
    res.status = status;
    res.set_content(nlohmann::json{{"error", message}}.dump(), "application/json");
}

// A request's path as a log line may show it: control bytes become '?', and a long one is cut.
std::string printable(std::string_view text) {
    std::string out(text.substr(0, 200));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return text.size() > 200 ? out + "..." : out;
}

bool isForm(const httplib::Request& req) {
    std::string type = req.get_header_value("Content-Type");
    return type.rfind("application/x-www-form-urlencoded", 0) == 0;
}

}  // namespace

bool isPackageName(std::string_view text) {
    if (text.empty() || text.size() > 255) return false;
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
    return true;
}

Server::Server(Catalogue catalogue, Icons icons, Settings settings, std::function<void(std::string_view)> log)
    : catalogue_(std::move(catalogue)), icons_(std::move(icons)), settings_(std::move(settings)),
      log_(std::move(log)), http_(std::make_unique<httplib::Server>()) {
    int threads = settings_.threads;
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    http_->set_payload_max_length(settings_.maxRequestBytes);
    // An answer's head and body go out in two writes; without this, Nagle holds the second back
    // for the client's delayed acknowledgement, some 40 ms a request.
    http_->set_tcp_nodelay(true);
    http_->set_read_timeout(std::chrono::seconds(5));
    http_->set_write_timeout(std::chrono::seconds(5));
    http_->set_keep_alive_timeout(2);
    http_->set_keep_alive_max_count(100);
    http_->set_default_headers({{"Access-Control-Allow-Origin", "*"},
                                {"Access-Control-Allow-Methods", "POST, GET, OPTIONS"},
                                {"Access-Control-Allow-Headers", "Content-Type"},
                                {"Access-Control-Max-Age", "86400"}});
    http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        std::string line = req.remote_addr + " " + printable(req.method) + " " + printable(req.path) + " " + std::to_string(res.status) +
                           " " + std::to_string(res.body.size());
        if (auto it = req.params.find("appId"); it != req.params.end() && isPackageName(it->second))
            line += " appId=" + it->second;
        log_(line);
    });
    addRoutes();
}

Server::~Server() = default;

void Server::addRoutes() {
    std::string service(kServicePath);
    http_->Post(service, [this](const httplib::Request& req, httplib::Response& res) {
        if (!isForm(req)) return jsonError(res, 400, "expected a form (application/x-www-form-urlencoded)");
        if (!req.get_param_value_count("appId")) return jsonError(res, 400, "appId is missing");
        if (req.get_param_value_count("appId") > 1) return jsonError(res, 400, "appId is given more than once");
        std::string appId = req.get_param_value("appId");
        if (!isPackageName(appId)) return jsonError(res, 400, "appId is not a package name");
        res.set_content(catalogue_.answerFor(appId, iconsUrl()), "application/json");
    });
    http_->Get(R"(/icons/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        auto it = icons_.find(req.matches[1].str());
        if (it == icons_.end()) return jsonError(res, 404, "no such icon");
        res.set_header("Cache-Control", "public, max-age=86400");
        res.set_content(it->second, "image/png");
    });
    http_->Options(R"(.*)", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    // Everything else, and a method a route does not take.
    http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) {
            const char* message = res.status == 413 ? "request body too large" : res.status == 404 ? "not found" : "bad request";
            jsonError(res, res.status, message);
        }
    });
}

int Server::bind() {
    port_ = settings_.port == 0 ? http_->bind_to_any_port(settings_.bind)
                                : (http_->bind_to_port(settings_.bind, settings_.port) ? settings_.port : -1);
    if (port_ <= 0) throw std::runtime_error("cannot listen on " + settings_.bind + ":" + std::to_string(settings_.port));
    return port_;
}

void Server::serve() {
    http_->listen_after_bind();
}

void Server::stop() {
    http_->stop();
}

std::string Server::address() const {
    std::string host = settings_.bind;
    if (host == "0.0.0.0" || host.empty()) host = "127.0.0.1";
    else if (host == "::") host = "[::1]";
    else if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(port_);
}

std::string Server::iconsUrl() const {
    return catalogue_.iconsUrl() ? *catalogue_.iconsUrl() : address() + "/icons/";
}

}  // namespace vx::app::promo
