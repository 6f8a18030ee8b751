/*
 * Keeps track of transfers from start to end for a backend that does the actual fetching. A
 * started transfer sits in live_ under its id while the caller owns the object, so live_ holds
 * plain pointers. Whichever comes first, a result handed over by deliver() or a cancel(), takes
 * the entry out.
 */
#include "engine/net/transfer_book.h"

namespace vx {

std::string bodyOverCapError(std::size_t cap) {
    return "body over the limit of " + std::to_string(cap) + " bytes";
}

class TransferBook::Transfer final : public HttpTransfer {
public:
    Transfer(TransferBook& book, std::uint64_t id) : book_(book), id_(id) {}
    ~Transfer() override { cancel(); }

    void cancel() override {
        // A finished transfer returns here without touching book_, which may already be gone when
        // the owner destroys the transfer.
        if (done()) return;
        book_.live_.erase(id_);
        book_.stop_(id_);
        finishWithError("cancelled");
    }
    void complete(TransferResult& result) {
        if (result.error.empty()) finish(result.status, std::move(result.body));
        else finishWithError(std::move(result.error));
    }
    void refuse(std::string error) { finishWithError(std::move(error)); }

private:
    TransferBook& book_;  // outlives every transfer still running: ~TransferBook ends them
    std::uint64_t id_;
};

TransferBook::~TransferBook() {
    for (auto& [id, transfer] : live_) transfer->refuse("cancelled");
}

TransferBook::Started TransferBook::start(const HttpRequest& request) {
    std::uint64_t id = nextId_++;
    auto transfer = std::make_unique<Transfer>(*this, id);
    if (!isFetchableUrl(request.url)) {
        transfer->refuse("unsupported scheme in " + request.url);
        return {std::move(transfer), 0};
    }
    live_[id] = transfer.get();
    return {std::move(transfer), id};
}

void TransferBook::deliver() {
    std::vector<TransferResult> results;
    // Taking the list out first means a result parked while a transfer completes waits for the
    // next call instead of growing the vector under this loop.
    results.swap(parked_);
    for (auto& result : results) {
        auto it = live_.find(result.id);
        if (it == live_.end()) continue;  // abandoned meanwhile
        Transfer* transfer = it->second;
        live_.erase(it);
        transfer->complete(result);
    }
}

}  // namespace vx
