// The headless web: an HttpClient whose answers are scripted (by the console's web commands or
// a test) instead of fetched. No thread and no socket: a transfer completes in the Phase::Input
// step of the first frame whose unscaled time has reached its start plus the delay, so a seed
// and a frame time fix when everything arrives. The time scale never holds it up.
//
// Two kinds of request, told apart by method:
//   POST  the promotion service: answered as answer()/fail()/hang() last said (default: fail
//         with "no network scripted"). A hanging request, or a delay longer than the
//         request's total time limit, ends at that limit with the transport error "timed out",
//         as the real client does; a scripted body over the request's cap is a transport error.
//   GET   an icon download: iconsOk(true) (the default) answers 200 with a small generated PNG,
//         iconsOk(false) fails with a transport error.
// Each request takes the script as it stands when the request starts ("from now on"); both kinds
// wait the same delay (default 0.3 s). Every request is recorded, in order, as it starts, even
// one refused for its scheme.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/http.h"

namespace vx {

class ScriptedHttpClient final : public HttpClient {
public:
    struct Record {
        std::string method;  // "GET", "POST"
        std::string url;
        std::string contentType;
        std::string body;
    };

    // Adds the Phase::Input system that completes what is due.
    explicit ScriptedHttpClient(World& world);
    ~ScriptedHttpClient() override;
    ScriptedHttpClient(const ScriptedHttpClient&) = delete;
    ScriptedHttpClient& operator=(const ScriptedHttpClient&) = delete;

    std::unique_ptr<HttpTransfer> start(HttpRequest request) override;
    int running() const override { return pending(); }

    // The service's script.
    void answer(int status, std::string body);
    void fail(std::string error);
    void hang();
    void setDelay(double seconds);  // negative counts as 0
    double delay() const { return delay_; }
    // The icons' script.
    void iconsOk(bool ok);

    const std::vector<Record>& requests() const { return requests_; }
    // Transfers started, not yet done and not abandoned.
    int pending() const;

    // The picture an icon download brings: a small PNG with a pattern of its own.
    static const std::string& iconPng();

    // Completes every transfer whose time has come; the world's system calls it.
    void completeDue();

private:
    class Transfer;
    enum class Mode { Answer, Fail, Hang };
    struct Outcome {
        Mode mode = Mode::Fail;
        int status = 0;
        std::string text;  // the body, or the transport error
    };
    struct Pending {
        Transfer* transfer;
        double due;
        Outcome outcome;
    };
    void forget(Transfer* transfer);

    World& world_;
    Outcome service_{Mode::Fail, 0, "no network scripted"};
    bool iconsOk_ = true;
    double delay_ = 0.3;
    std::vector<Record> requests_;
    std::vector<Pending> pending_;  // start order
    SystemHandle system_;
};

}  // namespace vx
