// One copy of the game on a data folder: the lock a running copy holds is seen by a second one,
// and goes with the process that held it, however it ended.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/prefs/prefs.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

TEST(DataFolderLock, ASecondCopySeesTheFolderHeldUntilTheFirstEnds) {
    const char* tmp = std::getenv("VX_TEST_TMP");
    fs::path dir = fs::path(tmp ? tmp : fs::temp_directory_path().string()) / "data-folder-lock";
    fs::remove_all(dir);
    fs::create_directories(dir);

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        DataFolderLock lock(dir);
        char held = lock.heldElsewhere() ? 'n' : 'y';
        if (write(ready[1], &held, 1) != 1) _exit(1);
        pause();  // until killed, as a game that crashes or is killed ends
        _exit(0);
    }
    close(ready[1]);
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    EXPECT_EQ(held, 'y') << "the first copy takes the folder";
    EXPECT_TRUE(DataFolderLock(dir).heldElsewhere()) << "the second sees it held";

    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    DataFolderLock next(dir);
    EXPECT_FALSE(next.heldElsewhere()) << "a killed copy leaves the folder free";
    EXPECT_TRUE(DataFolderLock(dir).heldElsewhere()) << "and the next copy holds it in turn";
}

}  // namespace
}  // namespace vx
