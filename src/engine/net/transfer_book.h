// The main thread's record of a real HttpClient's transfers, whatever carries them: each started
// transfer gets an id, a finished one is parked until the frame's Phase::Input step hands it to
// its owner, and a cancelled or abandoned one is forgotten at once and its backend told to stop.
// Main thread only: a backend that finishes transfers elsewhere brings its results over itself.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/http.h"

namespace vx {

// What a transfer brought: an empty error means status and body hold the response.
struct TransferResult {
    std::uint64_t id = 0;
    int status = 0;
    std::string body{};
    std::string error{};
};

// The transport error of a body that ran past its cap.
std::string bodyOverCapError(std::size_t cap);

class TransferBook {
public:
    // stop(id) ends the backend's work on a transfer that was cancelled or abandoned.
    explicit TransferBook(std::function<void(std::uint64_t id)> stop) : stop_(std::move(stop)) {}
    // Transfers still running then read as cancelled.
    ~TransferBook();
    TransferBook(const TransferBook&) = delete;
    TransferBook& operator=(const TransferBook&) = delete;

    struct Started {
        std::unique_ptr<HttpTransfer> transfer;
        std::uint64_t id = 0;  // 0: refused (not http or https), already done with its error
    };
    Started start(const HttpRequest& request);

    // Keeps a result for the next deliver(); one of a transfer no longer running is dropped then.
    // The reference holds until the next park() or deliver().
    TransferResult& park(TransferResult result) { return parked_.emplace_back(std::move(result)); }
    bool anyParked() const { return !parked_.empty(); }
    // Hands the parked results to their transfers.
    void deliver();
    int running() const { return static_cast<int>(live_.size()); }

private:
    class Transfer;

    std::function<void(std::uint64_t)> stop_;
    std::map<std::uint64_t, Transfer*> live_;
    std::vector<TransferResult> parked_;
    std::uint64_t nextId_ = 1;
};

}  // namespace vx
