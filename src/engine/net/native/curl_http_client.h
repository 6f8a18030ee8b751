// The real HTTP client, on libcurl's multi interface. One worker thread owns the multi handle
// and every easy handle; the main thread only queues starts and cancels and, in the Phase::Input
// step of each frame, takes the transfers that finished. So neither name lookups, TLS handshakes
// nor a slow server ever hold up a frame.
//
// Each transfer: http or https only; a redirect is followed (up to 5 times) only by a GET and
// only to the same scheme, host and port, any other ends the transfer as a transport error, so
// a POST is never sent again and https never falls back to http; TLS peer and host verified, its own connect and total time limits, the body cap
// enforced while receiving (a longer body ends the transfer as a transport error at once, and so
// does a Content-Length over the cap), no cookies, no decompression (the cap counts the bytes
// that arrive). An abandoned or cancelled transfer is removed from the multi handle by the worker
// at once; nothing of it is delivered.
#pragma once

#include <memory>
#include <thread>

#include "engine/net/http.h"
#include "engine/net/transfer_book.h"

namespace vx {

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(World& world);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    std::unique_ptr<HttpTransfer> start(HttpRequest request) override;
    int running() const override;
    bool finishedInBackground() const override;
    // Easy handles the worker still holds: 0 soon after every transfer ended or was abandoned.
    int openHandles() const;

    // Hands finished transfers to their owners; the world's system calls it.
    void deliver();

    struct Core;

private:
    std::shared_ptr<Core> core_;
    TransferBook book_;  // after core_, which its stop call holds
    std::thread worker_;
    SystemHandle system_;
};

}  // namespace vx
