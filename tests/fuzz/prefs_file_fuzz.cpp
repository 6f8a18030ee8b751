// The preference store opening a file: any bytes as the SQLite file. Whatever it holds, the store
// opens (moving a damaged file aside), reads every key, and takes a write.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

namespace fs = std::filesystem;

namespace {

// A folder of this process's own, emptied before each input.
const fs::path& folder() {
    static const fs::path dir = [] {
        const char* shm = "/dev/shm";
        fs::path base = fs::is_directory(shm) ? fs::path(shm) : fs::temp_directory_path();
        return base / ("velorix-fuzz-prefs-" + std::to_string(getpid()));
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vx::log::setTerminalLevel(spdlog::level::off);
    fs::remove_all(folder());
    fs::create_directories(folder());
    const fs::path file = folder() / "prefs.sqlite";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        vx::SqlitePrefs store(file);
        for (const auto& [key, value] : store.all()) {
            store.getInt(key);
            store.getString(key);
        }
        store.getInt("Gemescount");
        store.setInt("Gemescount", 1);
    }
    vx::log::takeRecorded();
    return 0;
}
