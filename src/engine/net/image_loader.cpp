#include "engine/net/image_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/core/assert.h"
#include "engine/net/background.h"
#include "engine/net/http.h"
#include "engine/net/png.h"
#include "engine/os/files.h"
#include "engine/os/os.h"

namespace vx {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".png";
constexpr std::size_t kMaxNameBytes = 100;

// What a job on the worker brings back to the main thread.
struct Outcome {
    std::shared_ptr<const Texture> picture;  // none: download (or give up)
    std::vector<std::string> notes;          // log lines, written on the main thread
    bool changedFiles = false;               // a cache file was written, renamed or removed
};

bool isRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::regular;
}

bool standsThere(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Keeps the newest max pictures of the folder (regular *.png files; links and others are not
// the cache's to remove).
void evictOldest(const fs::path& folder, int max, std::vector<std::string>& notes) {
    struct Entry {
        fs::file_time_type time;
        fs::path path;
    };
    std::vector<Entry> pictures;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != kExtension || !isRegularFile(path)) continue;
        std::error_code timeError;
        auto time = fs::last_write_time(path, timeError);
        if (!timeError) pictures.push_back({time, path});
    }
    if (static_cast<int>(pictures.size()) <= max) return;
    std::sort(pictures.begin(), pictures.end(),
              [](const Entry& a, const Entry& b) { return a.time != b.time ? a.time < b.time : a.path < b.path; });
    for (std::size_t i = 0; i + static_cast<std::size_t>(std::max(max, 0)) < pictures.size(); ++i) {
        std::error_code removeError;
        fs::remove(pictures[i].path, removeError);
        notes.push_back("image cache: evicted " + pictures[i].path.filename().string());
    }
}

// The cache folder, created when missing; nothing when it is a link or not a folder.
std::optional<fs::path> cacheFolder(const fs::path& folder) {
    std::error_code ec;
    auto type = fs::symlink_status(folder, ec).type();
    if (type == fs::file_type::not_found) {
        fs::create_directories(folder, ec);
        type = fs::symlink_status(folder, ec).type();
    }
    if (type != fs::file_type::directory) return std::nullopt;
    return folder;
}

std::shared_ptr<const Texture> decoded(std::string_view bytes, const std::string& name, std::string& error) {
    DecodedPng png = decodePng(bytes);
    if (!png.picture) {
        error = png.error;
        return nullptr;
    }
    png.picture->name = name;
    return std::make_shared<const Texture>(std::move(*png.picture));
}

struct CachePaths {
    fs::path folder;
    fs::path file;
    fs::path oldFile;  // empty without an old name
};

// Step one, on the worker: the old-name move, then the cached picture if the mode uses it.
Outcome readCache(const CachePaths& paths, CacheMode mode, const std::string& name) {
    Outcome out;
    if (!paths.oldFile.empty() && isRegularFile(paths.oldFile) && !standsThere(paths.file)) {
        std::error_code ec;
        fs::rename(paths.oldFile, paths.file, ec);
        out.changedFiles = !ec;
        out.notes.push_back("image cache: moved " + paths.oldFile.filename().string() + " to " +
                            paths.file.filename().string() + (ec ? " failed: " + ec.message() : ""));
    }
    if (mode != CacheMode::UseCached || !standsThere(paths.file)) return out;
    std::string error = "not a regular file of at most 512 KiB";
    if (auto bytes = readSmallFile(paths.file, kIconCap)) out.picture = decoded(*bytes, name, error);
    if (!out.picture && isRegularFile(paths.file)) {
        std::error_code ec;
        out.changedFiles = fs::remove(paths.file, ec) || out.changedFiles;
        out.notes.push_back("image cache: removed unreadable " + paths.file.filename().string() + " (" + error + ")");
    }
    return out;
}

// Step two, on the worker: decode the download and, when caching, store it.
Outcome storeDownload(const std::string& bytes, const std::optional<CachePaths>& paths, int maxFiles,
                      const std::string& name, const std::string& url) {
    Outcome out;
    std::string error;
    out.picture = decoded(bytes, name, error);
    if (!out.picture) {
        out.notes.push_back("image loader: " + url + " is not a usable picture (" + error + ")");
        return out;
    }
    if (!paths) return out;
    auto folder = cacheFolder(paths->folder);
    if (!folder) {
        out.notes.push_back("image cache: " + paths->folder.string() + " is not a folder");
    } else if (!writeAtomically(paths->file, bytes, error)) {
        out.notes.push_back("image cache: " + error);
    } else {
        out.changedFiles = true;
        evictOldest(*folder, maxFiles, out.notes);
    }
    return out;
}

// On the main thread, once a job is back: its log lines, and word to the system of changed files.
void report(World& world, const Outcome& outcome) {
    for (const auto& note : outcome.notes) spdlog::info("{}", note);
    if (!outcome.changedFiles) return;
    if (auto* os = world.find<Os>()) os->persistentDataChanged();
}

}  // namespace

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || u < 0x20 || u == 0x7f;
    });
}

// The downloads of every loader of a world, polled once a frame after the HTTP client has
// delivered. A few run at a time, the rest wait their turn in order, so a long list neither
// opens a connection per row nor runs out of files. It also keeps the addresses whose download
// was no usable picture: those are neither fetched nor decoded again while the world lasts.
class ImageDownloads final : public Service {
public:
    static constexpr std::size_t kAtOnce = 4;

    struct Download {
        std::weak_ptr<void> owner;
        HttpRequest request;
        std::function<void(const HttpTransfer&)> finished;
        std::unique_ptr<HttpTransfer> transfer{};  // none while it waits its turn
    };

    ImageDownloads(World& world, HttpClient& http)
        : http_(http), system_(world.addSystem<&ImageDownloads::poll>(SystemOrder::ImageDownloads, *this)) {}

    void add(Download download) {
        downloads_.push_back(std::move(download));
        startWaiting();
    }
    void dropOrphans() {
        std::erase_if(downloads_, [](const Download& d) { return d.owner.expired(); });
    }
    void refuse(const std::string& url) { refused_.insert(url); }
    bool refused(const std::string& url) const { return refused_.contains(url); }

private:
    void poll() {
        dropOrphans();
        std::vector<Download> finished;
        auto split = std::stable_partition(downloads_.begin(), downloads_.end(),
                                           [](const Download& d) { return !d.transfer || !d.transfer->done(); });
        finished.assign(std::make_move_iterator(split), std::make_move_iterator(downloads_.end()));
        downloads_.erase(split, downloads_.end());
        for (auto& d : finished)
            if (!d.owner.expired()) d.finished(*d.transfer);
        startWaiting();
    }

    void startWaiting() {
        auto running = static_cast<std::size_t>(
            std::count_if(downloads_.begin(), downloads_.end(), [](const Download& d) { return d.transfer != nullptr; }));
        for (auto& d : downloads_) {
            if (running >= kAtOnce) break;
            if (d.transfer) continue;
            d.transfer = http_.start(d.request);
            ++running;
        }
    }

    HttpClient& http_;
    std::vector<Download> downloads_;
    std::set<std::string> refused_;
    SystemHandle system_;
};

struct ImageLoader::Shared {
    World& world;
    ImageCacheSettings settings;
    int loading = 0;
};

namespace {

template <class S>
S& serviceWith(World& world, auto make) {
    if (S* found = world.find<S>()) return *found;
    return world.provide<S>(make());
}

}  // namespace

ImageLoader::ImageLoader(World& world, ImageCacheSettings settings)
    : shared_(std::make_shared<Shared>(Shared{world, std::move(settings)})) {}

ImageLoader::~ImageLoader() {
    World& world = shared_->world;
    shared_.reset();
    if (auto* downloads = world.find<ImageDownloads>()) downloads->dropOrphans();
}

int ImageLoader::loading() const {
    return shared_->loading;
}

void ImageLoader::load(ImageLoadRequest request, ImageCompletion completion) {
    World& world = shared_->world;
    // The backend decides where the files and the decoding run (a thread or the frame).
    auto* found = world.find<BackgroundJobs>();
    if (!VX_ASSERT(found, "image loader: the backend gave no background jobs; " + request.url + " is not loaded"))
        return;
    auto& jobs = *found;

    std::optional<CachePaths> paths;
    const auto& root = shared_->settings.cacheRoot;
    if (request.mode != CacheMode::None && !root.empty() && isPlainFileName(request.folder) &&
        isPlainFileName(request.fileName + std::string(kExtension))) {
        fs::path folder = root / request.folder;
        paths = CachePaths{folder, folder / (request.fileName + std::string(kExtension)), {}};
        if (!request.oldFileName.empty() && isPlainFileName(request.oldFileName + std::string(kExtension)))
            paths->oldFile = folder / (request.oldFileName + std::string(kExtension));
    } else if (request.mode != CacheMode::None) {
        spdlog::info("image loader: no cache for folder \"{}\" and file \"{}\"", request.folder, request.fileName);
    }

    ++shared_->loading;
    std::weak_ptr<Shared> weak = shared_;
    auto settle = std::make_shared<ImageCompletion>(
        [weak, completion = std::move(completion)](int index, std::shared_ptr<const Texture> picture) {
            auto shared = weak.lock();
            if (!shared) return;
            --shared->loading;
            completion(index, std::move(picture));
        });
    int maxFiles = shared_->settings.maxFilesPerFolder;

    // Once the cache has had its say: the picture it had, or a download.
    auto afterCache = [weak, &world, &jobs, request, paths, settle, maxFiles](Outcome cached) {
        report(world, cached);
        if (weak.expired()) return;
        if (cached.picture) return (*settle)(request.index, std::move(cached.picture));
        auto* http = world.find<HttpClient>();
        if (!VX_ASSERT(http, "image loader: no HTTP client for " + request.url)) return (*settle)(request.index, nullptr);
        auto& downloads = serviceWith<ImageDownloads>(world, [&] { return std::make_unique<ImageDownloads>(world, *http); });
        if (downloads.refused(request.url)) {
            spdlog::info("image loader: {} was no usable picture before; not fetched again", request.url);
            return (*settle)(request.index, nullptr);
        }
        HttpLimits limits{request.timeoutSeconds, request.timeoutSeconds, kIconCap};
        auto finished = [&world, &jobs, &downloads, request, paths, settle, maxFiles](const HttpTransfer& t) {
            if (t.failed() || t.status() != 200) {
                spdlog::info("image loader: {} failed: {}", request.url,
                             t.failed() ? t.transportError() : "status " + std::to_string(t.status()));
                return (*settle)(request.index, nullptr);
            }
            std::optional<CachePaths> store = request.mode == CacheMode::None ? std::nullopt : paths;
            jobs.post([&world, &downloads, bytes = t.body(), store, maxFiles, request, settle]() -> BackgroundJobs::Completion {
                auto out = std::make_shared<Outcome>(storeDownload(bytes, store, maxFiles, request.fileName, request.url));
                return [&world, &downloads, out, settle, index = request.index, url = request.url] {
                    report(world, *out);
                    if (!out->picture) downloads.refuse(url);
                    (*settle)(index, std::move(out->picture));
                };
            });
        };
        downloads.add({weak, {HttpMethod::Get, request.url, "", "", limits}, std::move(finished)});
    };

    // Even without a cache the first step is a job, so the completion never runs inside load().
    jobs.post([paths, mode = request.mode, name = request.fileName, afterCache]() -> BackgroundJobs::Completion {
        auto out = std::make_shared<Outcome>(paths ? readCache(*paths, mode, name) : Outcome{});
        return [out, afterCache] { afterCache(std::move(*out)); };
    });
}

}  // namespace vx
