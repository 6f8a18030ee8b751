// The fetch client in a browser page, for fetch_test.mjs: the page starts transfers, steps
// frames of a headless world that has the fetch client as its HttpClient, and reads what each
// transfer brought.
#include <memory>
#include <string>
#include <vector>

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include "engine/headless/headless.h"
#include "engine/net/web/browser_network.h"

namespace {

std::unique_ptr<vx::Headless> backend;
vx::FetchHttpClient* client = nullptr;
std::vector<std::unique_ptr<vx::HttpTransfer>> transfers;

}  // namespace

extern "C" {

// The index of the new transfer.
EMSCRIPTEN_KEEPALIVE int check_start(const char* method, const char* url, const char* body, double connectSeconds,
                                     double totalSeconds, double maxBodyBytes) {
    vx::HttpRequest request;
    request.method = std::string(method) == "POST" ? vx::HttpMethod::Post : vx::HttpMethod::Get;
    request.url = url;
    request.body = body;
    if (!request.body.empty()) request.contentType = vx::kFormContentType;
    request.limits = {connectSeconds, totalSeconds, static_cast<std::size_t>(maxBodyBytes)};
    transfers.push_back(client->start(std::move(request)));
    return static_cast<int>(transfers.size()) - 1;
}

EMSCRIPTEN_KEEPALIVE void check_step() { backend->step(); }

EMSCRIPTEN_KEEPALIVE void check_cancel(int index) { transfers.at(index)->cancel(); }

EMSCRIPTEN_KEEPALIVE void check_abandon(int index) { transfers.at(index).reset(); }

// {"done", "status", "body", "error"} of the transfer; null once abandoned.
EMSCRIPTEN_KEEPALIVE const char* check_transfer(int index) {
    static std::string answer;
    const auto& t = transfers.at(index);
    answer = t ? nlohmann::json{{"done", t->done()}, {"status", t->status()}, {"body", t->body()},
                                {"error", t->transportError()}}.dump()
               : "null";
    return answer.c_str();
}

// {"running", "waiting"}: transfers running, and whether one has finished and waits for a frame.
EMSCRIPTEN_KEEPALIVE const char* check_client() {
    static std::string answer;
    answer = nlohmann::json{{"running", client->running()}, {"waiting", client->finishedInBackground()}}.dump();
    return answer.c_str();
}
}

int main() {
    vx::HeadlessOptions options;
    options.httpClient = [](vx::World& world) {
        auto made = std::make_unique<vx::FetchHttpClient>(world);
        client = made.get();
        return made;
    };
    backend = std::make_unique<vx::Headless>(options);
    return 0;
}
