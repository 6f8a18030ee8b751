// The image loader against the scripted web, with a real cache folder: cached pictures without
// network, downloads stored under their name, the per-folder limit, hostile cache files and
// names, links that are never followed, the old-name move, and loads abandoned with the loader.

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/headless/headless.h"
#include "engine/net/background.h"
#include "engine/net/image_loader.h"
#include "engine/net/png.h"
#include "support/scratch.h"

namespace vx {
namespace {
namespace fs = std::filesystem;

// Puts files into a scratch cache, runs loads against a scripted web, and compares the picture,
// the number of requests and the files left on disk. The helpers make the cached files, either
// good PNGs or ones patched byte by byte so that they must be refused. Picture sizes tell the
// sources apart: the scripted icon is 16 wide, the good pictures put in the cache are smaller. The
// fixture steps frames until the loader is idle, and the last test does the same with a real
// worker thread.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string picturePng(int width, int height) {
    Texture t{"t", width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), 200)};
    return encodePng(t);
}

std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char b : bytes) {
        crc ^= b;
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when the bit shifted out is 1.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A well-formed PNG whose header claims width x height (its data is a 1x1 picture's).
std::string pngClaiming(std::uint32_t width, std::uint32_t height) {
    std::string png = picturePng(1, 1);
    auto put = [&](std::size_t at, std::uint32_t v) {
        // Highest byte first, as PNG stores its numbers: 1025 becomes 00 00 04 01.
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
    };
    // Eight bytes of signature, then IHDR's length and type of four each, put the width at 16 and
    // the height at 20. The 13 bytes of data end at 29, where the checksum stands. It is made anew
    // so that the decoder meets the claimed size and not a bad header checksum.
    put(16, width);
    put(20, height);
    put(29, crc32(std::string_view(png).substr(12, 17)));  // type and data of IHDR
    return png;
}

// The same PNG with a wrong checksum on its picture data (the IDAT chunk's CRC).
std::string withWrongDataChecksum(std::string png) {
    const std::size_t type = png.find("IDAT");
    std::uint32_t length = 0;
    for (std::size_t i = type - 4; i < type; ++i) length = (length << 8) | static_cast<unsigned char>(png[i]);
    // The length stands in the four bytes before the type. With a length of 20 the checksum starts
    // at type + 24, and flipping a bit there leaves the data itself intact.
    png[type + 4 + length] ^= 0x01;
    return png;
}

struct Loader : ::testing::Test {
    // The cache one level inside the test's scratch folder: a name that escaped it would land in
    // the scratch folder, which every run starts empty.
    fs::path scratch = test::scratchFolder();
    fs::path root = scratch / "cache";
    Headless backend;
    fs::path folder = root / "Crossvane";
    // Declared after backend, so it is destroyed first, while the world it works with still
    // exists.
    ImageLoader loader{backend.world(), {root, 10}};
    int completions = 0;
    std::shared_ptr<const Texture> picture;

    Loader() {
        fs::create_directories(root);
        backend.web().setDelay(0);
    }

    ImageLoadRequest request(std::string name, CacheMode mode = CacheMode::UseCached) {
        // The file name gets a leading dot and the old name is the bare one. The loader adds .png
        // to both, so "a" stands for .a.png and a.png.
        return {0, "https://promo.test/icons/" + name, "." + name, "Crossvane", mode, 10, name};
    }
    // Runs one load to its end, in ten frames at most. Each load must complete exactly once, also
    // when it brings no picture; the callback then sets picture to null, so no earlier result
    // shows through. The counter is cleared for the next load.
    void load(const ImageLoadRequest& r) {
        loader.load(r, [this](int, std::shared_ptr<const Texture> p) {
            ++completions;
            picture = std::move(p);
        });
        for (int i = 0; i < 10 && loader.loading() > 0; ++i) backend.step();
        ASSERT_EQ(loader.loading(), 0);
        ASSERT_EQ(completions, 1);
        completions = 0;
    }
    std::size_t downloads() { return backend.web().requests().size(); }
};

TEST_F(Loader, ReadsACachedPictureWithoutNetwork) {
    writeFile(folder / ".a.png", picturePng(3, 2));
    load(request("a"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 3);
    EXPECT_EQ(picture->height, 2);
    EXPECT_EQ(downloads(), 0u);
}

TEST_F(Loader, StoresADownloadUnderItsNameAndReplacesOnRequest) {
    load(request("a"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(downloads(), 1u);
    EXPECT_EQ(readFile(folder / ".a.png"), ScriptedHttpClient::iconPng());
    EXPECT_EQ(backend.web().requests()[0].url, "https://promo.test/icons/a");
    EXPECT_EQ(backend.web().requests()[0].method, "GET");

    load(request("a"));  // now from the cache
    EXPECT_EQ(downloads(), 1u);
    // This picture differs from the scripted icon: had Replace been content with the cache, these
    // bytes would still be there.
    writeFile(folder / ".a.png", picturePng(2, 2));
    load(request("a", CacheMode::Replace));
    EXPECT_EQ(downloads(), 2u);
    EXPECT_EQ(readFile(folder / ".a.png"), ScriptedHttpClient::iconPng());

    load(request("b", CacheMode::None));
    EXPECT_TRUE(picture);
    EXPECT_FALSE(fs::exists(folder / ".b.png"));
}

TEST_F(Loader, KeepsTheNewestTenFilesOfAFolder) {
    auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 10; ++i) {
        fs::path p = folder / (".old" + std::to_string(i) + ".png");
        writeFile(p, picturePng(1, 1));
        // Ages are set by hand since files written in a row could share a time: .old0 is 20 hours
        // old, .old9 is 11. The download makes eleven pictures, so .old0 alone must go.
        fs::last_write_time(p, now - std::chrono::hours(20 - i));
    }
    writeFile(folder / "notes.txt", "not a picture of the cache");
    load(request("new"));
    EXPECT_TRUE(fs::exists(folder / ".new.png"));
    EXPECT_FALSE(fs::exists(folder / ".old0.png"));
    EXPECT_TRUE(fs::exists(folder / ".old1.png"));
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    int pngs = 0;
    for (const auto& e : fs::directory_iterator(folder)) pngs += e.path().extension() == ".png";
    EXPECT_EQ(pngs, 10);
}

TEST_F(Loader, AnUnreadableCacheFileIsAMissAndIsReplaced) {
    std::string good = picturePng(4, 4);
    struct Case {
        const char* what;
        std::string bytes;
    };
    for (const Case& c : std::vector<Case>{
             {"truncated", good.substr(0, good.size() / 2)},
             {"wrong checksum on its picture data", withWrongDataChecksum(good)},
             {"declares 30000 x 30000", pngClaiming(30000, 30000)},
             {"declares 1025 wide", pngClaiming(1025, 1)},
             {"text named .png", "<html>not found</html>"},
             {"empty", ""},
             {"over 512 KiB", std::string(600 * 1024, 'x')},
         }) {
        SCOPED_TRACE(c.what);
        // Requests add up over the cases, and each load leaves a good file that the next case
        // overwrites, so the check is for one request more than before.
        std::size_t before = downloads();
        writeFile(folder / ".a.png", c.bytes);
        load(request("a"));
        EXPECT_EQ(downloads(), before + 1);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, 16);
        EXPECT_EQ(readFile(folder / ".a.png"), ScriptedHttpClient::iconPng());
    }
}

TEST_F(Loader, ABadDownloadOrAFailedOneBringsNoPicture) {
    backend.web().iconsOk(false);
    load(request("a"));
    // load has already checked that the callback ran, so a failure is reported as a null picture
    // and not by silence.
    EXPECT_FALSE(picture);
    EXPECT_FALSE(fs::exists(folder / ".a.png"));
}

TEST_F(Loader, APlantedLinkIsReplacedNeverFollowed) {
    fs::path outside = root / "precious.txt";
    writeFile(outside, "keep me");
    fs::create_directories(folder);
    fs::create_symlink(outside, folder / ".a.png");
    load(request("a"));
    ASSERT_TRUE(picture);
    // Writing the download through the link would have overwritten this file.
    EXPECT_EQ(readFile(outside), "keep me");
    EXPECT_FALSE(fs::is_symlink(folder / ".a.png"));
    EXPECT_EQ(readFile(folder / ".a.png"), ScriptedHttpClient::iconPng());

    // A link in place of the folder: no cache at all, the picture still comes.
    fs::path elsewhere = root / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, root / "Linked");
    auto r = request("b");
    r.folder = "Linked";
    load(r);
    EXPECT_TRUE(picture);
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(Loader, MovesAnOldNameFileToTheHiddenName) {
    writeFile(folder / "a.png", picturePng(5, 5));
    load(request("a"));
    ASSERT_TRUE(picture);
    // Five wide is the old file's picture; a download would be 16.
    EXPECT_EQ(picture->width, 5);
    EXPECT_EQ(downloads(), 0u);
    EXPECT_FALSE(fs::exists(folder / "a.png"));
    EXPECT_TRUE(fs::exists(folder / ".a.png"));

    // With both names present the hidden one wins and the old one stays where it is.
    writeFile(folder / "a.png", picturePng(6, 6));
    load(request("a"));
    EXPECT_EQ(picture->width, 5);
    EXPECT_TRUE(fs::exists(folder / "a.png"));
}

TEST_F(Loader, NamesThatAreNotPlainNeverBecomePaths) {
    // ".." as a file name is harmless: the loader's name for it is "...png".
    std::vector<std::string> names{"../escape", "a/b", "a\\b", std::string("a\0b", 3), "a\nb", std::string(120, 'n')};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto r = request("x");
        r.fileName = name;
        r.oldFileName = name;
        load(r);
        EXPECT_TRUE(picture);
    }
    // As folder names, ".." would be the scratch folder and "." the cache root itself, so these
    // two join the list only now.
    names.insert(names.end(), {"..", "."});
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto r = request("x");
        r.folder = name;
        load(r);
        EXPECT_TRUE(picture);
    }
    // Empty means that a refused name doesn't even leave a folder behind; the loop below looks one
    // level up for a file that got out.
    EXPECT_TRUE(fs::is_empty(root));
    for (const auto& entry : fs::directory_iterator(scratch)) EXPECT_EQ(entry.path(), root);
}

TEST_F(Loader, ADestroyedLoaderCompletesNothing) {
    backend.web().setDelay(1);
    auto early = std::make_unique<ImageLoader>(backend.world(), ImageCacheSettings{root, 10});
    bool called = false;
    early->load(request("a"), [&](int, std::shared_ptr<const Texture>) { called = true; });
    // Two frames get the request sent while the delay still holds back its answer, so the loader
    // is destroyed in the middle of a download.
    backend.runFrames(2);
    EXPECT_EQ(backend.web().pending(), 1);
    early.reset();
    EXPECT_EQ(backend.web().pending(), 0);
    backend.runSeconds(2);
    EXPECT_FALSE(called);
}

TEST(LoaderThread, DecodesAndStoresOnTheWorkerThread) {
    fs::path root = test::scratchFolder();
    Headless backend;
    // Provided before the loader is built, so its decoding and storing go to a real thread.
    backend.world().provide(std::make_unique<BackgroundJobs>(backend.world(), BackgroundJobs::Mode::Thread));
    backend.web().setDelay(0);
    ImageLoader loader(backend.world(), {root, 10});
    std::shared_ptr<const Texture> picture;
    loader.load({7, "https://promo.test/a.png", ".a", "Crossvane", CacheMode::UseCached, 10, ""},
                [&](int index, std::shared_ptr<const Texture> p) {
                    EXPECT_EQ(index, 7);
                    picture = std::move(p);
                });
    // The worker runs on real time, which frames don't wait for. Each turn sleeps at least 1 ms,
    // so it gets 2 seconds or more before the test gives up.
    for (int i = 0; i < 2000 && loader.loading() > 0; ++i) {
        backend.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(picture);
    EXPECT_TRUE(fs::exists(root / "Crossvane" / ".a.png"));
}

}  // namespace
}  // namespace vx
