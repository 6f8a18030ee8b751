// The image loader: a picture from a URL, through a file cache. The caller names a cache folder
// and a file name under the loader's cache root (the loader adds ".png"); the cache mode says
// whether a cached file is used, replaced by a fresh download, or left alone. The completion
// runs on the main thread with the picture, or with none when anything failed; the loader makes
// exactly one attempt (no retries) within the time-out. Nothing waits on the main thread: the
// download goes through the world's HttpClient, files and decoding through BackgroundJobs.
// The world's loaders download a few pictures at a time (the rest wait their turn, in order),
// and an address whose download was no usable picture is neither fetched nor decoded again
// while the world lasts: its loads complete with none.
//
// Cache rules:
//   - a folder or file name that is not one plain name (empty, "." or "..", a '/', '\', NUL or
//     control byte, over 100 bytes) is never used as a path: that load runs without the cache.
//   - a cached file is read only when it is a regular file (a symbolic link counts as absent);
//     one that is not a picture within the PNG limits is deleted and counts as a miss.
//   - a download is written to a temporary file in the same folder and renamed over the cache
//     file, so a reader never sees half a file and a link planted at that name is replaced,
//     never followed. Files get the process's usual permissions.
//   - after a write, the folder keeps at most maxFilesPerFolder pictures: the oldest go first.
//   - oldFileName, when given: a regular file under that older name is first renamed to the
//     file name, unless a file already stands there.
//   - whenever a load changed the cache's files, the world's Os hears of it on the main thread
//     (persistentDataChanged), so a system whose storage is a copy keeps the change.
// Destroying the loader abandons its loads: no completion runs after that.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/scene.h"
#include "engine/render/texture.h"

namespace vx {

enum class CacheMode { UseCached, Replace, None };

struct ImageCacheSettings {
    std::filesystem::path cacheRoot{};
    int maxFilesPerFolder = 10;
};

struct ImageLoadRequest {
    int index = 0;  // handed back to the completion
    std::string url{};
    std::string fileName{};
    std::string folder{};
    CacheMode mode = CacheMode::UseCached;
    double timeoutSeconds = 10;
    std::string oldFileName{};
};

using ImageCompletion = std::function<void(int index, std::shared_ptr<const Texture> picture)>;

// True for a name that may stand as one file or folder name under the cache root.
bool isPlainFileName(std::string_view name);

class ImageLoader {
public:
    ImageLoader(World& world, ImageCacheSettings settings);
    ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    void load(ImageLoadRequest request, ImageCompletion completion);
    // Loads started whose completion has not run yet.
    int loading() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace vx
