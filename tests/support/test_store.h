// A preference file of the running test's own, in an emptied folder under VX_TEST_TMP (or the
// system's temporary folder), for tests of what outlasts a relaunch on a real store.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <gtest/gtest.h>

inline std::filesystem::path freshStoreFile(std::string_view suite) {
    const char* root = std::getenv("VX_TEST_TMP");
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir =
        std::filesystem::path(root ? root : std::filesystem::temp_directory_path().string()) / suite / test->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir / "prefs.sqlite";
}
