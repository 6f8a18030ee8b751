/*
 * Runs HTTP transfers on one background thread and brings their results back to the main thread.
 * start() registers a request in book_ and posts a Start command; the worker opens a curl handle
 * for it, drives it beside the others, and either sends it on after a permitted redirect or turns
 * it into a Result. deliver() later swaps the results out and passes them through book_. Commands,
 * results and the stopping flag share one mutex. Destruction stops and joins the worker before the
 * multi handle is freed.
 */
#include "engine/net/native/curl_http_client.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

#include <curl/curl.h>


namespace vx {
namespace {

constexpr long kMaxRedirects = 5;

// Rounds to the nearest millisecond: 0.0126 s gives 13. Zero or a negative time becomes 1 ms,
// because curl reads a timeout of 0 as its default or as no limit at all.
long milliseconds(double seconds) {
    return seconds > 0 ? static_cast<long>(seconds * 1000 + 0.5) : 1;
}

// Scheme, host and port of an address, lower case, the port filled in from the scheme; empty
// when curl cannot read the address.
std::string originOf(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
    std::string origin;
    for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* text = nullptr;
        if (curl_url_get(parsed.get(), part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK) return {};
        origin += text;
        origin += ' ';
        curl_free(text);
    }
    std::transform(origin.begin(), origin.end(), origin.begin(), [](unsigned char c) { return std::tolower(c); });
    return origin;
}

}  // namespace

// Shared by the main thread and the worker. The main thread posts commands and takes results
// under the mutex; the worker alone touches curl.
struct CurlHttpClient::Core {
    struct Start {
        std::uint64_t id;
        HttpRequest request;
    };
    struct Cancel {
        std::uint64_t id;
    };
    using Result = TransferResult;
    // One transfer as the worker holds it.
    struct Easy {
        std::uint64_t id = 0;
        CURL* handle = nullptr;
        std::string url;
        bool post = false;
        int redirects = 0;
        std::string refusal;  // why a redirect was not followed
        // curl keeps this pointer and does not copy the list, so it has to live until the easy
        // handle is cleaned up.
        curl_slist* headers = nullptr;
        std::string body;
        std::size_t cap = 0;
        // Tells the write error caused by the cap from other write errors, so that finished() can
        // name the limit.
        bool overCap = false;
        char error[CURL_ERROR_SIZE] = {};
    };

    std::mutex mutex;
    std::vector<std::variant<Start, Cancel>> commands;
    std::vector<Result> results;
    bool stopping = false;
    // Set before the worker starts and cleared after it is joined, so it needs no lock. In
    // between, the main thread uses it only for curl_multi_wakeup, which curl allows from another
    // thread.
    CURLM* multi = nullptr;
    // Atomic because openHandles() reads it from outside the worker without taking the mutex.
    std::atomic<int> handles{0};

    void post(std::variant<Start, Cancel> command) {
        {
            std::lock_guard lock(mutex);
            commands.push_back(std::move(command));
        }
        // A wakeup sent while the worker is not in curl_multi_poll makes its next poll return at
        // once, so a command posted between the swap and the sleep is not left waiting.
        curl_multi_wakeup(multi);
    }

    // The worker's loop: apply commands, let curl work, collect what finished, sleep until a
    // socket or a command needs attention.
    void run() {
        // Owns the open transfers by id. curl holds raw pointers to each Easy (private data, write
        // target, error buffer), so they live behind unique_ptr, where their address stays fixed.
        std::map<std::uint64_t, std::unique_ptr<Easy>> easies;
        for (;;) {
            std::vector<std::variant<Start, Cancel>> todo;
            {
                std::lock_guard lock(mutex);
                // Stopping is checked before the swap: commands still queued at that point are
                // dropped.
                if (stopping) break;
                todo.swap(commands);
            }
            for (auto& command : todo) {
                if (auto* start = std::get_if<Start>(&command)) {
                    auto easy = open(start->id, std::move(start->request));
                    if (easy) easies[start->id] = std::move(easy);
                } else {
                    auto it = easies.find(std::get<Cancel>(command).id);
                    // An id that is not found belongs to a transfer that already finished or never
                    // opened, and its cancel does nothing. Commands run in posting order, so a
                    // start and its cancel in one batch open the handle and then close it.
                    if (it != easies.end()) {
                        close(*it->second);
                        easies.erase(it);
                    }
                }
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Easy* easy = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &easy);
                // True means the same handle is back in the multi for the next address, so it must
                // not be closed here.
                if (followedRedirect(*easy, msg->data.result)) continue;
                Result result = finished(*easy, msg->data.result);
                {
                    std::lock_guard lock(mutex);
                    results.push_back(std::move(result));
                }
                // The id is copied first, since erasing the map entry frees the Easy it is stored
                // in. The curl message is not read after close() either, because removing the
                // handle invalidates it.
                std::uint64_t id = easy->id;
                close(*easy);
                easies.erase(id);
            }
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Transfers still open at shutdown are closed without a result.
        for (auto& [id, easy] : easies) close(*easy);
    }

    // Builds and starts one transfer. When curl gives no handle, it queues an error result itself
    // and returns null, so the id still gets an answer though run() stores nothing.
    std::unique_ptr<Easy> open(std::uint64_t id, HttpRequest request) {
        auto easy = std::make_unique<Easy>();
        easy->id = id;
        easy->cap = request.limits.maxBodyBytes;
        easy->url = request.url;
        easy->post = request.method == HttpMethod::Post;
        CURL* h = curl_easy_init();
        if (!h) {
            std::lock_guard lock(mutex);
            results.push_back({id, 0, {}, "out of memory"});
            return nullptr;
        }
        easy->handle = h;
        curl_easy_setopt(h, CURLOPT_PRIVATE, easy.get());
        curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        // Keeps curl from using signals for its timeouts, which would not suit a program with
        // several threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(request.limits.connectSeconds));
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, milliseconds(request.limits.totalSeconds));
        // Refuses a body whose declared length is over the cap before it is received; write()
        // catches those that declare no length.
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(easy->cap));
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, easy->error);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Core::write);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, easy.get());
        if (request.method == HttpMethod::Post) {
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            // The size must be set before COPYPOSTFIELDS, which copies that many bytes; otherwise
            // curl would measure the body as a C string and cut it at a NUL. The copy is needed
            // because the request is gone when open() returns.
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
            // curl's own default type and a 100-continue wait are both left out.
            easy->headers = curl_slist_append(easy->headers, "Expect:");
            if (!request.contentType.empty())
                easy->headers = curl_slist_append(easy->headers, ("Content-Type: " + request.contentType).c_str());
            curl_easy_setopt(h, CURLOPT_HTTPHEADER, easy->headers);
        }
        curl_multi_add_handle(multi, h);
        ++handles;
        return easy;
    }

    // Keeps the body within its cap: one byte more ends the transfer with a write error.
    static size_t write(char* data, size_t size, size_t count, void* user) {
        auto* easy = static_cast<Easy*>(user);
        size_t bytes = size * count;
        // With a cap of 100 and 90 bytes held, 10 more are accepted and 11 are refused whole.
        if (easy->body.size() + bytes > easy->cap) {
            easy->overCap = true;
            return 0;
        }
        easy->body.append(data, bytes);
        return bytes;
    }

    // A redirect is followed only by a GET, to the same scheme, host and port, at most
    // kMaxRedirects times: true when the transfer goes on at the new address. Any other
    // redirect ends the transfer with its refusal; a POST is never sent again.
    bool followedRedirect(Easy& easy, CURLcode code) {
        long status = 0;
        char* location = nullptr;
        curl_easy_getinfo(easy.handle, CURLINFO_RESPONSE_CODE, &status);
        // Redirects are not followed by curl itself here, so it reports the address it would have
        // gone to, already made absolute.
        curl_easy_getinfo(easy.handle, CURLINFO_REDIRECT_URL, &location);
        // A 3xx answer without a Location, such as 304, is no redirect and goes to the caller as
        // an ordinary answer.
        if (code != CURLE_OK || status < 300 || status > 399 || !location) return false;
        std::string target = location;
        if (easy.post) easy.refusal = "redirect of a POST refused: " + target;
        else if (originOf(target).empty() || originOf(target) != originOf(easy.url))
            easy.refusal = "redirect to another scheme, host or port refused: " + target;
        else if (++easy.redirects > kMaxRedirects)
            easy.refusal = "more than " + std::to_string(kMaxRedirects) + " redirects";
        if (!easy.refusal.empty()) return false;
        // A handle has to leave the multi and be added again to run a second time. The body is
        // cleared as well, or the redirect's own page would stand in front of the final answer.
        curl_multi_remove_handle(multi, easy.handle);
        easy.url = std::move(target);
        easy.body.clear();
        curl_easy_setopt(easy.handle, CURLOPT_URL, easy.url.c_str());
        curl_multi_add_handle(multi, easy.handle);
        return true;
    }

    // The refusal is tested first, because curl reports a refused redirect as a success. Errors
    // carry status 0 and no body; an HTTP status such as 404 is no error here and keeps its body.
    static Result finished(Easy& easy, CURLcode code) {
        if (!easy.refusal.empty()) return {easy.id, 0, {}, easy.refusal};
        if (easy.overCap || code == CURLE_FILESIZE_EXCEEDED) return {easy.id, 0, {}, bodyOverCapError(easy.cap)};
        if (code != CURLE_OK) {
            std::string text = curl_easy_strerror(code);
            if (easy.error[0]) text += std::string(": ") + easy.error;
            return {easy.id, 0, {}, text};
        }
        long status = 0;
        curl_easy_getinfo(easy.handle, CURLINFO_RESPONSE_CODE, &status);
        return {easy.id, static_cast<int>(status), std::move(easy.body), {}};
    }

    // Used for finished, cancelled and shut-down transfers alike. The order matters: out of the
    // multi, then cleanup, then the header list the handle was still pointing to.
    void close(Easy& easy) {
        curl_multi_remove_handle(multi, easy.handle);
        curl_easy_cleanup(easy.handle);
        curl_slist_free_all(easy.headers);
        --handles;
    }
};

namespace {

// Global curl setup runs once per process, however many clients are made. The multi handle exists
// before the thread that uses it; the thread's own shared_ptr keeps the Core alive while it runs.
std::thread startWorker(const std::shared_ptr<CurlHttpClient::Core>& core) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    core->multi = curl_multi_init();
    return std::thread([core] { core->run(); });
}

}  // namespace

CurlHttpClient::CurlHttpClient(World& world)
    : core_(std::make_shared<Core>()),
      book_([core = core_](std::uint64_t id) { core->post(Core::Cancel{id}); }) {
    worker_ = startWorker(core_);
    system_ = world.addSystem<&CurlHttpClient::deliver>(SystemOrder::Transfers, *this);
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard lock(core_->mutex);
        core_->stopping = true;
    }
    curl_multi_wakeup(core_->multi);
    worker_.join();
    // Only after the join: until its loop ends, the worker still removes handles from the multi.
    curl_multi_cleanup(core_->multi);
    core_->multi = nullptr;
    // book_ goes next: transfers that outlive the client read as cancelled.
}

std::unique_ptr<HttpTransfer> CurlHttpClient::start(HttpRequest request) {
    auto started = book_.start(request);
    // With id 0 nothing is posted, and the caller just gets the transfer the book returned. The
    // request is moved only after the book has read it.
    if (started.id) core_->post(Core::Start{started.id, std::move(request)});
    return std::move(started.transfer);
}

int CurlHttpClient::running() const {
    return book_.running();
}

// True from the moment the worker queues a result until the next deliver() takes it.
bool CurlHttpClient::finishedInBackground() const {
    std::lock_guard lock(core_->mutex);
    return !core_->results.empty();
}

int CurlHttpClient::openHandles() const {
    return core_->handles.load();
}

void CurlHttpClient::deliver() {
    std::vector<Core::Result> results;
    {
        std::lock_guard lock(core_->mutex);
        // Swapping keeps the lock short, so the worker is not held up while the results are handed
        // on. The whole batch is parked before the book delivers.
        results.swap(core_->results);
    }
    for (auto& result : results) book_.park(std::move(result));
    book_.deliver();
}

}  // namespace vx
