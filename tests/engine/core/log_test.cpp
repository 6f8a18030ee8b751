// Log lines are cut at a few KiB before any output sees them: a 5 MB key in a message (a damaged
// shop record once held one) must neither fill the log file past its rotation cap nor the recorder.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include "engine/core/log.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

TEST(Log, AHugeLineIsCutWithANoteOfHowMuchWasCut) {
    log::init();
    log::takeRecorded();
    const char* root = std::getenv("VX_TEST_TMP");
    fs::path dir = fs::path(root ? root : fs::temp_directory_path().string()) / "log";
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>((dir / "velorix.log").string(), 1 << 20, 3);
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.push_back(file);

    const std::string key(5'000'000, 'k');
    spdlog::error("skin '{}' has no whole-number state", key);
    spdlog::info("the next line is whole");
    sinks.pop_back();
    file->flush();

    std::vector<std::string> lines = log::takeRecorded();
    ASSERT_EQ(lines.size(), 2u);
    // "skin '" and 5,000,000 bytes of key and "' has no whole-number state": 5,000,033 bytes.
    const std::string note = "... (" + std::to_string(5'000'033 - log::kMaxLineBytes) + " more bytes cut)";
    EXPECT_EQ(lines[0].size(), std::string("[error] ").size() + log::kMaxLineBytes + note.size());
    EXPECT_TRUE(lines[0].starts_with("[error] skin 'kkk"));
    EXPECT_TRUE(lines[0].ends_with("kkk" + note)) << lines[0].substr(lines[0].size() - 40);
    EXPECT_EQ(lines[1], "[info] the next line is whole");
    EXPECT_LT(fs::file_size(dir / "velorix.log"), 2 * log::kMaxLineBytes);
}

TEST(Log, ACutNeverSplitsACharacter) {
    std::string line = std::string(log::kMaxLineBytes - 1, 'a') + "\xe2\x9c\x93" + "tail";
    EXPECT_EQ(log::cutLine(line), std::string(log::kMaxLineBytes - 1, 'a') + "... (7 more bytes cut)");
    EXPECT_EQ(log::cutLine("short"), "short");
}

}  // namespace
}  // namespace vx
