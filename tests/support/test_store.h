// A preference file of the running test's own, in an emptied folder under VX_TEST_TMP (or the
// system's temporary folder), for tests of what outlasts a relaunch on a real store.
#pragma once

#include <filesystem>

#include "support/scratch.h"

inline std::filesystem::path freshStoreFile() { return vx::test::scratchFolder() / "prefs.sqlite"; }
