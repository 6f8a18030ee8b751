/*
 * Plays the part of a web server from a script, on the world's clock. start() records the request,
 * fixes its outcome and due time at once and puts it in pending_; completeDue() later takes out
 * what is due and completes it. A transfer and its client point at each other, so whichever goes
 * first cuts the link: cancel() through forget(), the client's destructor through orphan().
 */
#include "engine/net/scripted_http.h"

#include <algorithm>

#include "engine/net/png.h"

namespace vx {

class ScriptedHttpClient::Transfer final : public HttpTransfer {
public:
    explicit Transfer(ScriptedHttpClient& client) : client_(&client) {}
    ~Transfer() override { cancel(); }

    void cancel() override {
        // client_ is null once the transfer has completed or the client is gone; there is no
        // pending entry to remove then.
        if (client_) client_->forget(this);
        client_ = nullptr;
        finishWithError("cancelled");
    }
    void complete(const Outcome& outcome) {
        // Cleared before finishing: the entry has already left pending_ or was never in it, so a
        // later cancel() need not look for it.
        client_ = nullptr;
        if (outcome.mode == Mode::Answer) finish(outcome.status, outcome.text);
        else finishWithError(outcome.text);
    }
    void orphan() { client_ = nullptr; }

private:
    ScriptedHttpClient* client_;
};

ScriptedHttpClient::ScriptedHttpClient(World& world) : world_(world) {
    system_ = world.addSystem<&ScriptedHttpClient::completeDue>(SystemOrder::Transfers, *this);
}

ScriptedHttpClient::~ScriptedHttpClient() {
    for (auto& p : pending_) p.transfer->orphan();
}

std::unique_ptr<HttpTransfer> ScriptedHttpClient::start(HttpRequest request) {
    requests_.push_back({std::string(httpMethodName(request.method)), request.url, request.contentType, request.body});
    auto transfer = std::make_unique<Transfer>(*this);
    if (!isFetchableUrl(request.url)) {
        // Completed before the caller even receives it; neither the delay nor pending_ is
        // involved.
        transfer->complete({Mode::Fail, 0, "unsupported scheme in " + request.url});
        return transfer;
    }
    Outcome outcome = service_;
    if (request.method == HttpMethod::Get)
        outcome = iconsOk_ ? Outcome{Mode::Answer, 200, iconPng()} : Outcome{Mode::Fail, 0, "icon download failed"};
    if (outcome.mode == Mode::Answer && outcome.text.size() > request.limits.maxBodyBytes)
        outcome = {Mode::Fail, 0, "body over the limit of " + std::to_string(request.limits.maxBodyBytes) + " bytes"};
    // A scripted answer that takes longer than the transfer may is a time-out, as on a real network.
    double due = world_.unscaledTime() + delay_;
    // With a delay of 20 s and a total limit of 10 s, the transfer fails 10 s after its start.
    // This also replaces an error for an oversized body, which would not have arrived by then.
    if (outcome.mode != Mode::Hang && delay_ > request.limits.totalSeconds) {
        outcome = {Mode::Fail, 0, "timed out"};
        due = world_.unscaledTime() + request.limits.totalSeconds;
    }
    if (outcome.mode == Mode::Hang) {
        outcome = {Mode::Fail, 0, "timed out"};
        due = world_.unscaledTime() + request.limits.totalSeconds;
    }
    pending_.push_back({transfer.get(), due, std::move(outcome)});
    return transfer;
}

void ScriptedHttpClient::answer(int status, std::string body) {
    service_ = {Mode::Answer, status, std::move(body)};
}

void ScriptedHttpClient::fail(std::string error) {
    service_ = {Mode::Fail, 0, std::move(error)};
}

void ScriptedHttpClient::hang() {
    service_ = {Mode::Hang, 0, {}};
}

void ScriptedHttpClient::setDelay(double seconds) {
    delay_ = seconds > 0 ? seconds : 0;
}

void ScriptedHttpClient::iconsOk(bool ok) {
    iconsOk_ = ok;
}

int ScriptedHttpClient::pending() const {
    return static_cast<int>(pending_.size());
}

void ScriptedHttpClient::completeDue() {
    // The small margin absorbs rounding in summed frame times: a clock at 0.2999999999 still
    // completes what is due at 0.3.
    double now = world_.unscaledTime() + 1e-9;
    // Completing may start new transfers (a retry): those wait for a later frame.
    std::vector<Pending> due;
    // Entries not yet due stay in front and the due ones move behind them, both in start order.
    // They leave pending_ before any completes, because a completion that calls start() appends to
    // that vector.
    auto split = std::stable_partition(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.due > now; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(pending_.end()));
    pending_.erase(split, pending_.end());
    for (auto& p : due) p.transfer->complete(p.outcome);
}

void ScriptedHttpClient::forget(Transfer* transfer) {
    std::erase_if(pending_, [&](const Pending& p) { return p.transfer == transfer; });
}

const std::string& ScriptedHttpClient::iconPng() {
    // Encoded on the first call and kept for later ones.
    static const std::string png = [] {
        Texture picture{"scripted-icon", 16, 16, {}};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Cells of 4 by 4 pixels alternate: x 0, y 0 sums to 0 and gets 240, 120, 60; x 4,
                // y 0 sums to 1 and gets 40, 120, 220.
                bool check = ((x / 4) + (y / 4)) % 2 == 0;
                picture.rgba.insert(picture.rgba.end(), {static_cast<std::uint8_t>(check ? 240 : 40), 120,
                                                         static_cast<std::uint8_t>(check ? 60 : 220), 255});
            }
        return encodePng(picture);
    }();
    return png;
}

}  // namespace vx
