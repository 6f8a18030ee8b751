/*
 * Accepts HTTP connections, reads each request within fixed limits and writes back what
 * Server::answer() decides. After bind(), serve() starts one thread per event loop, and accept()
 * hands each new socket to the next loop in turn. A Connection then goes through readHead(),
 * onHead(), readBody(), respond() and write(), and back to readHead() if it is kept open. Refusals
 * leave that path through refuse(), which answers and closes. Connections share the Server by
 * const reference, and answer() only reads its state, so it takes no lock.
 */
#include "app/promo/server.h"

#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

namespace vx::app::promo {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Params = std::multimap<std::string, std::string>;

Answer jsonError(int status, std::string_view message) {
    return {status, "application/json", nlohmann::json{{"error", message}}.dump(), false, ""};
}

// A request's path as a log line may show it: control bytes become '?', and a long one is cut.
std::string printable(std::string_view text) {
    std::string out(text.substr(0, 200));
    // The path is decoded before it gets here, so an escaped newline would otherwise start a log
    // line of its own.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return text.size() > 200 ? out + "..." : out;
}

// Returns -1 for anything but a hex digit. The cast is needed because tolower() is undefined for
// negative char values.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// %XX escapes decoded; in a form, '+' too stands for a space.
std::string decode(std::string_view text, bool form) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A broken or cut-off escape is kept as it stands: "a%2" and "%zz" come out unchanged,
        // while "%2F" gives 2 * 16 + 15 = 47, a slash. The output is not decoded again, so "%252F"
        // ends as "%2F".
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += form && text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// Appends to params and keeps repeated keys, which lets answer() count them. "a=1&&b" adds a as
// "1" and b as an empty string; the empty field between is dropped.
void addFormFields(std::string_view text, Params& params) {
    while (!text.empty()) {
        std::string_view field = text.substr(0, text.find('&'));
        // The last field has no '&' after it, so size() + 1 would go past the end, which
        // remove_prefix() does not allow.
        text.remove_prefix(std::min(text.size(), field.size() + 1));
        std::size_t equals = field.find('=');
        // Splitting comes before decoding, so an escaped '&' or '=' stays part of the key or
        // value.
        std::string key = decode(field.substr(0, equals), true);
        if (!key.empty()) params.emplace(key, equals == field.npos ? "" : decode(field.substr(equals + 1), true));
    }
}

// Copies nothing: the result is valid only as long as the text it was made from.
std::string_view view(beast::string_view text) {
    return {text.data(), text.size()};
}

bool isForm(std::string_view type) {
    // A prefix match lets parameters such as a charset follow the type.
    return type.rfind("application/x-www-form-urlencoded", 0) == 0;
}

bool isKnownMethod(std::string_view method) {
    for (std::string_view known : {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"})
        if (method == known) return true;
    return false;
}

}  // namespace

bool isPackageName(std::string_view text) {
    if (text.empty() || text.size() > 255) return false;
    // No space or control byte passes, so write() can put appId into the log line as it is.
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
    return true;
}

// Needs no socket, and every outcome, refusals included, is returned as an Answer.
Answer Server::answer(std::string_view method, std::string_view target, std::string_view type, std::string_view body) const {
    std::size_t question = target.find('?');
    std::string path = decode(target.substr(0, question), false);
    Params params;
    // Query and body fields go into the same map, so an appId in both counts as given twice and
    // gets 400.
    if (question != target.npos) addFormFields(target.substr(question + 1), params);

    // Answered before the path is looked at, so any target gets 204.
    if (method == "OPTIONS") return {204, "", "", false, ""};
    if (method == "POST" && path == game::settings::promotionServicePath) {
        if (!isForm(type)) return jsonError(400, "expected a form (application/x-www-form-urlencoded)");
        addFormFields(body, params);
        auto count = params.count("appId");
        if (!count) return jsonError(400, "appId is missing");
        if (count > 1) return jsonError(400, "appId is given more than once");
        const std::string& appId = params.find("appId")->second;
        if (!isPackageName(appId)) return jsonError(400, "appId is not a package name");
        return {200, "application/json", catalogue_.answerFor(appId, iconsUrl()), false, appId};
    }
    constexpr std::string_view icons = "/icons/";
    // The path is already decoded, so an escaped slash in the name counts as a slash here and ends
    // in the 404 below.
    if ((method == "GET" || method == "HEAD") && path.rfind(icons, 0) == 0 && path.size() > icons.size() &&
        path.find('/', icons.size()) == path.npos) {
        // The name is only a key into the map filled at start; no request leads to a file being
        // opened.
        auto it = icons_.find(path.substr(icons.size()));
        if (it == icons_.end()) return jsonError(404, "no such icon");
        return {200, "image/png", it->second, true, ""};
    }
    return isKnownMethod(method) ? jsonError(404, "not found") : jsonError(400, "bad request");
}

// One client's connection: requests read one after the other, each under the request time limit
// from the wait for it until its answer is written; memory bounded by the head and body caps.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    // The buffer's maximum is one head plus one body, which bounds what a client can make it hold.
    // If the peer has already gone, remote_ stays empty and the first read reports the fault.
    Connection(const Server& server, tcp::socket socket)
        : server_(server), stream_(std::move(socket)), buffer_(kMaxHeadBytes + server.settings().maxRequestBytes) {
        beast::error_code ec;
        auto peer = stream_.socket().remote_endpoint(ec);
        if (!ec) remote_ = peer.address().to_string();
        stream_.socket().set_option(tcp::no_delay(true), ec);
    }

    void readHead() {
        // A parser handles one message only, so each request gets a new one. buffer_ is kept, as
        // it may already hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(kMaxHeadBytes));
        parser_->body_limit(server_.settings().maxRequestBytes);
        // Set once per request and not renewed by later steps, so a client sending a byte at a
        // time gains no extra time.
        stream_.expires_after(server_.settings().requestTime);
        // The handler's shared pointer is what keeps the Connection alive. Once no operation is
        // pending, the object is destroyed and its socket closes.
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHead(ec); });
    }

private:
    // Everything that can be judged from the head is refused here, before the body is waited for.
    void onHead(beast::error_code ec) {
        if (ec) return failed(ec);
        const auto& head = parser_->get();
        if (static_cast<std::size_t>(std::distance(head.begin(), head.end())) > kMaxHeaderFields)
            return refuse(jsonError(431, "too many header lines"));
        // Two lengths (or a list of them), or a length beside chunks: a proxy in front may read
        // the body otherwise.
        auto lengths = head.count(http::field::content_length);
        if (lengths > 1 || (lengths && (head.count(http::field::transfer_encoding) ||
                                        view(head[http::field::content_length]).find(',') != std::string_view::npos)))
            return refuse(jsonError(400, "ambiguous body length"));
        // Such a client holds its body back until it gets the interim answer, so reading straight
        // on could leave both sides waiting. With no body to come, is_done() is true and the step
        // is skipped.
        if (!parser_->is_done() && beast::iequals(head[http::field::expect], "100-continue")) {
            continue_ = {http::status::continue_, head.version()};
            return http::async_write(stream_, continue_, [self = shared_from_this()](beast::error_code sent, std::size_t) {
                sent ? self->failed(sent) : self->readBody();
            });
        }
        readBody();
    }

    // Goes on with the same parser, so body bytes that arrived along with the head are taken from
    // buffer_ first.
    void readBody() {
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { ec ? self->failed(ec) : self->respond(); });
    }

    void respond() {
        const auto& req = parser_->get();
        // The views point into the parser's request, which stays in place until readHead()
        // replaces it after the answer is written.
        write(server_.answer(view(req.method_string()), view(req.target()), view(req[http::field::content_type]), req.body()),
              req.keep_alive());
    }

    // A transport fault ends the connection quietly; a request that cannot be read is answered.
    void failed(beast::error_code ec) {
        if (ec == http::error::header_limit) return refuse(jsonError(431, "request head too large"));
        if (ec == http::error::body_limit) return refuse(jsonError(413, "request body too large"));
        // The remaining errors of Beast's HTTP category mean malformed input and get 400. A client
        // that closed between requests or midway through one gets no answer, nor does a timeout or
        // socket error, which belongs to another category.
        if (ec.category() == http::make_error_code(http::error::end_of_stream).category() && ec != http::error::end_of_stream &&
            ec != http::error::partial_message)
            return refuse(jsonError(400, "bad request"));
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    }

    void refuse(Answer answer) {
        // The connection is not kept open, because an unread body may follow and the next
        // request's start would be unknown.
        write(std::move(answer), false);
    }

    void write(Answer answer, bool keepAlive) {
        // After a refusal the request may be only partly parsed; the method and target are
        // whatever was read by then.
        const auto& req = parser_->get();
        bool head = req.method() == http::verb::head;
        res_ = http::response<http::string_body>(static_cast<http::status>(answer.status), req.version());
        res_.set("Access-Control-Allow-Origin", "*");
        res_.set("Access-Control-Allow-Methods", "POST, GET, OPTIONS");
        res_.set("Access-Control-Allow-Headers", "Content-Type");
        res_.set("Access-Control-Max-Age", "86400");
        if (!answer.type.empty()) res_.set(http::field::content_type, answer.type);
        if (answer.cached) res_.set(http::field::cache_control, "public, max-age=86400");
        res_.body() = std::move(answer.body);
        // Sets Content-Length from the body, so it must come after the body is filled and before a
        // HEAD answer's body is cleared.
        res_.prepare_payload();
        res_.keep_alive(keepAlive);
        std::string_view target = view(req.target());
        // Built now, while the request and the full body are at hand, so a HEAD line shows the
        // icon's size. The query is left out of the line.
        logLine_ = remote_ + " " + printable(view(req.method_string())) + " " + printable(decode(target.substr(0, target.find('?')), false)) +
                   " " + std::to_string(answer.status) + " " + std::to_string(res_.body().size());
        if (!answer.appId.empty()) logLine_ += " appId=" + answer.appId;
        if (head) res_.body().clear();  // the length stays that of the icon
        // The line is logged once the write has ended, whether or not it succeeded. On an error
        // nothing further is started, and the connection closes.
        http::async_write(stream_, res_, [self = shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
            self->server_.log(self->logLine_);
            if (ec) return;
            keepAlive ? self->readHead() : self->linger();
        });
    }

    // After the last answer, what the client still sends is read and dropped for a moment: closing
    // with unread bytes would reset the connection and could lose the answer on its way.
    void linger() {
        beast::error_code ignored;
        // Only the sending side is closed, so the client sees the end of the answer while its own
        // bytes can still be received.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        // One second for the whole drain: drain() does not renew it, so a client that keeps
        // sending is cut off as well.
        stream_.expires_after(std::chrono::seconds(1));
        drain();
    }

    void drain() {
        stream_.async_read_some(asio::buffer(drain_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            // The client's close or the timeout arrives as an error; the chain then stops and the
            // Connection is released.
            if (!ec) self->drain();
        });
    }

    const Server& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;  // a head and a body at most
    std::optional<http::request_parser<http::string_body>> parser_;
    // Both responses are members because async_write() uses the message until its handler runs.
    http::response<http::empty_body> continue_;
    http::response<http::string_body> res_;
    std::array<char, 4096> drain_;
    std::string remote_, logLine_;
};

// An event loop for each thread, each connection on one of them: its reads, writes and time
// limit never run at once, and the threads share no queue.
struct Server::Network {
    using Guard = asio::executor_work_guard<asio::io_context::executor_type>;
    // At least one loop is made even for a thread count of zero or less, since the acceptor and
    // the timer live on the first.
    explicit Network(int threads) : loops(static_cast<std::size_t>(std::max(1, threads))) {
        for (auto& loop : loops) guards.emplace_back(loop.get_executor());
    }
    // Declared first so that it is destroyed last: the guards, acceptor and timer all refer to
    // these loops.
    std::vector<asio::io_context> loops;
    std::vector<Guard> guards;  // the loops run until stop(), with or without clients
    tcp::acceptor acceptor{loops.front()};
    asio::steady_timer retry{loops.front()};
    // Needs no lock: accept() runs once before the threads start, and after that only in handlers
    // on the first loop.
    std::size_t next = 0;
};

// network_ reads settings_.threads, the member, as the parameter has been moved from by then. This
// depends on settings_ being declared before network_.
Server::Server(Catalogue catalogue, Icons icons, Settings settings, std::function<void(std::string_view)> log)
    : catalogue_(std::move(catalogue)), icons_(std::move(icons)), settings_(std::move(settings)),
      log_(std::move(log)), network_(std::make_unique<Network>(settings_.threads)) {}

// Defined here, where Network is a complete type, as the unique_ptr needs that to delete it.
Server::~Server() = default;

int Server::bind() {
    auto& acceptor = network_->acceptor;
    beast::error_code ec;
    // A name may resolve to several addresses; they are tried in order and the first that can be
    // listened on wins. If resolving fails, found is empty and the throw at the end is reached.
    auto found = tcp::resolver(network_->loops.front()).resolve(settings_.bind, std::to_string(settings_.port), tcp::resolver::passive, ec);
    for (const auto& entry : found) {
        // A failed attempt may have left the acceptor open, and opening it again would then be an
        // error.
        acceptor.close(ec);
        acceptor.open(entry.endpoint().protocol(), ec);
        if (ec) continue;
        // Lets a restarted service bind while connections of the previous run are still in
        // TIME_WAIT.
        acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        acceptor.bind(entry.endpoint(), ec);
        // A burst of new clients waits in the kernel's queue, not refused.
        if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (!ec) {
            // Asked of the socket, because with port 0 the system has picked the number. address()
            // needs it, so it gives a usable result only after bind().
            port_ = acceptor.local_endpoint().port();
            return port_;
        }
    }
    acceptor.close(ec);
    throw std::runtime_error("cannot listen on " + settings_.bind + ":" + std::to_string(settings_.port));
}

void Server::accept() {
    auto& net = *network_;
    // With three loops, successive calls use 0, 1, 2, 0. The socket is created on the chosen loop,
    // while the handler below runs on the acceptor's.
    auto& loop = net.loops[net.next++ % net.loops.size()];
    net.acceptor.async_accept(loop, [this](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted) return;
        if (!ec) {
            std::make_shared<Connection>(*this, std::move(socket))->readHead();
            // One accept is pending at a time, and each handler starts the next.
            return accept();
        }
        // Out of file descriptors, most likely: the queued clients wait until some close.
        network_->retry.expires_after(std::chrono::milliseconds(50));
        // Trying again at once would keep the first loop spinning for as long as accepting fails.
        network_->retry.async_wait([this](beast::error_code) { accept(); });
    });
}

void Server::serve() {
    // Queued before any loop runs. The calling thread then only waits, until stop() makes every
    // run() return.
    accept();
    std::vector<std::thread> threads;
    for (auto& loop : network_->loops) threads.emplace_back([&loop] { loop.run(); });
    for (auto& thread : threads) thread.join();
}

void Server::stop() {
    // Stopping does not wait for requests in progress: their handlers no longer run, and
    // unfinished answers are dropped. A loop stopped before its run() returns from it at once, so
    // an early stop() is not lost.
    for (auto& loop : network_->loops) loop.stop();
}

std::string Server::address() const {
    // A wildcard is no address a client can connect to, so loopback stands in for it. IPv6 hosts
    // need brackets to keep their colons apart from the port's.
    std::string host = settings_.bind;
    if (host == "0.0.0.0" || host.empty()) host = "127.0.0.1";
    else if (host == "::") host = "[::1]";
    else if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(port_);
}

std::string Server::iconsUrl() const {
    // The fallback ends in the same prefix that answer() serves icons under, so the two must
    // change together.
    return catalogue_.iconsUrl() ? *catalogue_.iconsUrl() : address() + "/icons/";
}

}  // namespace vx::app::promo
