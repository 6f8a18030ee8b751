// HTTP: transfers started from the main thread and polled once a frame. Nothing here blocks:
// start() returns at once, the transfer goes on in the background, and what it brought becomes
// visible in the Phase::Input step of a later frame (never half-way through a frame).
//
// Contract every client keeps, whatever its backend:
//   - http and https only; TLS peers are verified. A redirect is followed only by a GET and
//     only to the same scheme, host and port; any other redirect ends the transfer as a
//     transport error, so a POST is never sent again and https never turns into http.
//   - each transfer has its own limits: seconds to connect, seconds in all, bytes of body.
//     Running past any of them ends the transfer as a transport error.
//   - done() turns true once; then either transportError() is non-empty (no usable response:
//     refused, timed out, over the cap, cancelled, bad scheme...) or status() and body() hold
//     the response, whatever its status code.
//   - cancel() or destroying the HttpTransfer ends the transfer at once: its connection is
//     closed and nothing of it arrives afterwards. A cancelled transfer reads as done with the
//     transport error "cancelled".
// Main thread only, apart from what each client does inside.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/scene.h"

namespace vx {

// The caps of the game's two kinds of download.
inline constexpr std::size_t kServiceAnswerCap = 1024 * 1024;  // the promotion service's JSON
inline constexpr std::size_t kIconCap = 512 * 1024;             // one icon PNG

enum class HttpMethod { Get, Post };
std::string_view httpMethodName(HttpMethod method);  // "GET", "POST"

struct HttpLimits {
    double connectSeconds = 10;
    double totalSeconds = 20;
    std::size_t maxBodyBytes = kServiceAnswerCap;
};

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url{};
    std::string contentType{};  // sent as Content-Type when there is a body
    std::string body{};
    HttpLimits limits{};
};

inline constexpr std::string_view kFormContentType = "application/x-www-form-urlencoded; charset=UTF-8";

// name=value pairs joined by '&', each side percent-encoded from its UTF-8 bytes (a space is
// "+", unreserved characters stay as they are).
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields);
// A form POST of those fields: the body above with kFormContentType.
HttpRequest formPost(std::string url, const std::vector<std::pair<std::string, std::string>>& fields,
                     HttpLimits limits = {});

// One transfer as its starter sees it. Move it around by its unique_ptr; drop it to abandon it.
class HttpTransfer {
public:
    virtual ~HttpTransfer() = default;
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    bool done() const { return done_; }
    int status() const { return status_; }  // 0 without a response
    const std::string& body() const { return body_; }
    const std::string& transportError() const { return transportError_; }
    bool failed() const { return done_ && !transportError_.empty(); }
    // Ends the transfer now, if it is still running; a no-op once done.
    virtual void cancel() = 0;

protected:
    HttpTransfer() = default;
    // The client calls these on the main thread, once.
    void finish(int status, std::string body);
    void finishWithError(std::string error);

private:
    bool done_ = false;
    int status_ = 0;
    std::string body_;
    std::string transportError_;
};

class HttpClient : public Service {
public:
    // Starts the transfer; a request the client refuses (bad scheme, malformed URL) comes back
    // already done with its transport error.
    virtual std::unique_ptr<HttpTransfer> start(HttpRequest request) = 0;
    // Transfers started and neither done nor abandoned: tests check that nothing is left running.
    virtual int running() const = 0;
    // Whether a transfer has finished in the background and waits for the next frame to deliver
    // it. A client on the frame clock (the scripted web) has nothing in the background: false.
    virtual bool finishedInBackground() const { return false; }
};

// Whether a URL's scheme is one a client may fetch: "http" or "https", case-insensitively.
bool isFetchableUrl(std::string_view url);

}  // namespace vx
