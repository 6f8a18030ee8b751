// The network as a browser tab has it. HTTP goes through the page's fetch(): the connect limit
// is the time to the response's headers, the total limit ends the fetch wherever it is, the body
// cap is kept while the body streams in (a Content-Length over it ends the fetch at once), and
// cancelling aborts the fetch. No cookies and no HTTP cache. The browser follows a GET's redirects
// (to http and https only) and one that ends in another origin is refused; a POST fails at a
// redirect. It verifies TLS and undoes any content coding, so the cap counts the bytes
// as decoded. What a fetch brought waits for the next frame's Phase::Input step. Reachability is
// the browser's navigator.onLine.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/net/http.h"
#include "engine/net/reachability.h"
#include "engine/net/transfer_book.h"

namespace vx {

class FetchHttpClient final : public HttpClient {
public:
    explicit FetchHttpClient(World& world);
    ~FetchHttpClient() override;
    FetchHttpClient(const FetchHttpClient&) = delete;
    FetchHttpClient& operator=(const FetchHttpClient&) = delete;

    std::unique_ptr<HttpTransfer> start(HttpRequest request) override;
    int running() const override { return book_.running(); }
    bool finishedInBackground() const override { return book_.anyParked(); }

    // The page's side reports a fetch that ended: a response (its status and body) or a
    // failure (its message). Returns where the page writes those `length` bytes.
    char* finished(std::uint64_t id, int status, bool failed, std::size_t length);

private:
    TransferBook book_;
    SystemHandle system_;
};

class BrowserReachability final : public Reachability {
public:
    bool reachable() override;
};

}  // namespace vx
