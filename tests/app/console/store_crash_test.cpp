// velorix-sim on a store file, as a player's device runs it: killed right after each single
// write of a script that buys skins and claims rewards, the store it leaves always balances its
// books; and one copy at a time holds the store's folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/prefs/prefs.h"
#include "game/content/earn_screens.h"
#include "game/content/shop_screens.h"
#include "game/shop/shop_screen_manager.h"
#include "support/scratch.h"

// Runs the simulator as a child process and judges it from outside, by its wait status, its
// captured output and the store it leaves on disk. The first test starts the same script again and
// again, each copy with a later kill point and a folder of its own, and turns each store into
// totals and a list of faults. A store is opened for checking only after the process that wrote it
// has been waited for. The second test holds the folder first from this process and then from a
// live copy fed through a pipe, and starts a rival each time.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A file that does not exist yet reads as an empty string, which lets the second test poll for
// output before the copy has created it.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// velorix-sim started with these arguments, reading input (or nothing), its output in dir.
pid_t startSim(const std::vector<std::string>& args, const fs::path& dir, int input = -1) {
    std::vector<std::string> argv{VX_SIM_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // The pointers lead into the strings of argv, so argv must be complete before this loop and
    // stay unchanged until the spawn; a reallocation could leave them dangling.
    for (std::string& arg : argv) cargv.push_back(arg.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The duplicate made by dup2 stays open across exec even when the original is marked
    // close-on-exec. Without an input the copy reads /dev/null and meets the end of its input at
    // once, so it cannot wait on the terminal.
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&files, input, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, (dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, (dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting pid, so a failure is turned into -1
    // here for callers to test.
    if (posix_spawn(&pid, cargv[0], &files, nullptr, cargv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Returns the raw wait status, not the exit code: callers need WIFEXITED and WEXITSTATUS, or
// WIFSIGNALED and WTERMSIG, to read it.
int waitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// ---- the books ----

constexpr int kStartingGems = 1000;

// Buys every skin, one of them by video, then claims five installed games and two share rewards.
const char* const kPurchasesAndClaims = R"(ads interstitial fill off
log expect Load From server
wait 7.1
set gems 1000
click ShopButton
frames 2
click 1
click BuyButton
click 2
click BuyButton
click 3
click BuyButton
wait 2.1
click BuyButton
ads reward
ads close
frames 2
click 4
click BuyButton
click 5
click BuyButton
click 6
click BuyButton
click 8
click BuyButton
click 9
click BuyButton
key back
net online
os install com.example.g1
os install com.example.g2
os install com.example.g3
os install com.example.g4
os install com.example.g5
web answer 200 {"url":"http://icons.example/","list":[{"nm":"G1","ds":"1","ic":"g1.png","id":"com.example.g1"},{"nm":"G2","ds":"2","ic":"g2.png","id":"com.example.g2"},{"nm":"G3","ds":"3","ic":"g3.png","id":"com.example.g3"},{"nm":"G4","ds":"4","ic":"g4.png","id":"com.example.g4"},{"nm":"G5","ds":"5","ic":"g5.png","id":"com.example.g5"}]}
click EarnButton
wait 1.5
click g1.png
click g2.png
click g3.png
click g4.png
click g5.png
click SMS
app blur
app focus
click SMS
click Mail
app blur
app focus
click Mail
)";

// What a store holds in gems and what was paid for them, and every way it fails to add up.
struct Books {
    int gems = 0;
    int skinsBought = 0, gemsSpent = 0, gamesClaimed = 0, sharesClaimed = 0;
    // Empty when the store adds up; otherwise each fault is appended, so one failure message can
    // show several.
    std::string faults;

    // Skins unlocked without gems are not in skinsBought, so the video's unlock does not raise
    // this count.
    int actionsDone() const { return skinsBought + gamesClaimed + sharesClaimed; }
    std::string line() const {
        return std::to_string(gems) + " gems; " + std::to_string(skinsBought) + " skins for " + std::to_string(gemsSpent) +
               ", " + std::to_string(gamesClaimed) + " games and " + std::to_string(sharesClaimed) + " shares claimed";
    }
};

Books booksOf(const fs::path& file) {
    using vx::game::ShopScreenManager;
    Books books;
    vx::SqlitePrefs store(file);
    // A store with none of the keys below has nothing to contradict, so damage must be reported by
    // itself or an empty store could pass.
    if (!store.movedAside().empty()) books.faults += "the store was damaged; ";
    books.gems = store.getInt("Gemescount");
    // The script sets the gems to 1000 in one step, so before the key exists nothing counts as
    // paid in and the balance must be 0.
    int paidIn = store.has("Gemescount") ? kStartingGems : 0;

    std::string selected = store.getString("SelectedBall");
    // The two keys belong together: having just one of them, in either direction, is the fault.
    if (store.has("FristTimeOpen") != !selected.empty()) books.faults += "the first launch is half done; ";
    if (store.has("BallShopData")) {
        const auto& prices = vx::game::content::skinPrices();
        auto record = nlohmann::json::parse(store.getString("BallShopData"));
        for (const auto& [skin, state] : record.items()) {
            if (state != 1) continue;
            int price = prices.at(static_cast<std::size_t>(std::stoi(skin)));
            // Skin 0 and skins priced as a video cost no gems. Counting them would put the
            // sentinel price into gemsSpent and upset the balance.
            if (skin == "0" || price == ShopScreenManager::kVideoPrice) continue;
            ++books.skinsBought;
            books.gemsSpent += price;
        }
        // A selected skin that is missing from the record counts as locked too, through the
        // default of 0.
        if (record.value(selected, 0) != 1) books.faults += "the selected skin " + selected + " is locked; ";
    }
    for (const auto& [key, value] : store.all()) {
        if (value == vx::PrefValue(std::string("clamed"))) ++books.gamesClaimed;
        constexpr std::string_view date = "RewardCollectDate";
        if (key.size() > date.size() && key.ends_with(date)) {
            ++books.sharesClaimed;
            // The key's prefix names the button: SMSRewardCollectDate would give SMS, and SMSShare
            // must then be gone, or the same reward could be claimed again.
            std::string button = key.substr(0, key.size() - date.size());
            if (store.has(button + "Share")) books.faults += button + " was claimed and still offers its claim; ";
        }
    }
    // The balance is rebuilt from the other records and compared with the stored one. With only
    // the starting gems set it is 1000 + 0 + 0 - 0 = 1000; a price taken without its unlock, or a
    // reward marked without its gems, makes the two differ.
    int owed = paidIn + vx::game::content::kInstallReward * books.gamesClaimed +
               vx::game::content::kShareReward * books.sharesClaimed - books.gemsSpent;
    if (books.gems != owed) books.faults += "the books say " + std::to_string(owed) + " gems; ";
    return books;
}

TEST(StoreCrash, AtEveryWriteOfPurchasesAndClaimsTheBooksBalance) {
    const fs::path dir = vx::test::scratchFolder();
    const fs::path script = dir / "purchases_and_claims.vxs";
    // The temporary stream closes at the end of this statement, so the script is wholly on disk
    // before a copy opens it.
    std::ofstream(script) << kPurchasesAndClaims;

    // Kill points in waves of a few copies at once, each on a fresh store, until one copy runs the
    // script to its end: then every write has been a kill point.
    constexpr int kWave = 4;
    int writes = -1, lastDone = 0;
    // Waves start at 1, 5, 9 and so on. With 47 writes the last one starts at 45, and its copy 48
    // is the first to finish. The limit of 1000 ends the search if no copy ever does, leaving
    // writes at -1.
    for (int first = 1; writes < 0 && first < 1000; first += kWave) {
        std::vector<pid_t> copies;
        for (int n = first; n < first + kWave; ++n) {
            fs::path run = dir / std::to_string(n);
            fs::create_directories(run);
            // Coarse frames: the script waits for screens and adverts, never for play.
            copies.push_back(startSim({"--dt", "0.05", "--prefs", (run / "prefs.sqlite").string(),
                                       "--kill-after-writes", std::to_string(n), script.string()},
                                      run));
            ASSERT_GT(copies.back(), 0);
        }
        // Results are taken in order of kill point, whichever copy ends first, because lastDone
        // compares each store with the one before it.
        for (int n = first; n < first + kWave; ++n) {
            int status = waitFor(copies[static_cast<std::size_t>(n - first)]);
            fs::path run = dir / std::to_string(n);
            // Placed after the wait, so copies beyond the first finisher are still reaped though
            // their stores are not examined.
            if (writes >= 0) continue;
            if (WIFEXITED(status)) {
                ASSERT_EQ(WEXITSTATUS(status), 0) << readFile(run / "err.txt");
                // Copy n ended by itself because its nth write never came, so the script makes n -
                // 1 writes.
                writes = n - 1;
                continue;
            }
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "copy " << n << ": status " << status;
            Books books = booksOf(run / "prefs.sqlite");
            std::cout << "killed after write " << n << ": " << books.line() << "\n";
            EXPECT_EQ(books.faults, "") << "killed after write " << n << ": " << books.line();
            // Equal counts are allowed because an action can span several writes: a purchase takes
            // three, so neighbouring kill points may show the same number of actions.
            EXPECT_GE(books.actionsDone(), lastDone) << "killed after write " << n << ": an earlier action was lost";
            lastDone = books.actionsDone();
        }
    }
    // First launch 2, setting the gems 1, the shop's record 1, seven purchases 3 each, the video's
    // unlock 2, the catalogue 2, five claims 2 each, two shares 4 each.
    EXPECT_EQ(writes, 47) << "kill points";

    // The copy numbered writes + 1 is the one that ran to its end, so its folder holds the
    // finished store.
    Books end = booksOf(dir / std::to_string(writes + 1) / "prefs.sqlite");
    std::cout << "ran to its end: " << end.line() << "\n";
    EXPECT_EQ(end.faults, "");
    EXPECT_EQ(end.gems, 580);
    EXPECT_EQ(end.skinsBought, 7);
    EXPECT_EQ(end.gamesClaimed, 5);
    EXPECT_EQ(end.sharesClaimed, 2);
}

// ---- one copy on a store ----

TEST(StoreCrash, ASecondCopyOnAStoreIsRefusedAndTheFirstPlaysOn) {
    const fs::path dir = vx::test::scratchFolder();
    const fs::path store = dir / "data" / "prefs.sqlite";
    const std::vector<std::string> onStore{"--prefs", store.string()};
    const std::string refusal = "Velorix is already running with the data folder";

    {
        SCOPED_TRACE("the folder held as the desktop game holds its data folder");
        // The lock lives until the end of this block; it must be released before the first copy
        // starts below, or that copy would be refused as well.
        vx::DataFolderLock desktop(store.parent_path());
        ASSERT_FALSE(desktop.heldElsewhere());
        int status = waitFor(startSim(onStore, dir));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
        EXPECT_NE(readFile(dir / "err.txt").find(refusal), std::string::npos) << readFile(dir / "err.txt");
        EXPECT_FALSE(fs::exists(store)) << "the refused copy did not touch the store";
    }

    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);  // else the first copy would hold its own input open
    fs::create_directories(dir / "first");
    pid_t first = startSim(onStore, dir / "first", input[0]);
    ASSERT_GT(first, 0);
    // The copy has its own duplicate of the reading end, so this process keeps only the writing
    // end.
    close(input[0]);
    const std::string started = "frames 1\ndump\n";
    ASSERT_EQ(write(input[1], started.data(), started.size()), static_cast<ssize_t>(started.size()));
    // A full line of output shows that the first copy has opened its folder and is running, so the
    // rival cannot win the race for it. The wait is 1000 tries of 10 ms, about ten seconds.
    for (int tries = 0; readFile(dir / "first" / "out.txt").find('\n') == std::string::npos; ++tries) {
        ASSERT_LT(tries, 1000) << "the first copy never started";
        usleep(10000);
    }

    // This copy writes its output to dir, not dir/first, so the first copy's files stay intact.
    int status = waitFor(startSim(onStore, dir));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    EXPECT_NE(readFile(dir / "err.txt").find(refusal), std::string::npos) << readFile(dir / "err.txt");

    // Sent only after the rival has been refused, so the 33 gems read back below show that the
    // first copy still took input and saved.
    const std::string play = "set gems 33\n";
    ASSERT_EQ(write(input[1], play.data(), play.size()), static_cast<ssize_t>(play.size()));
    // Closing the last writing end gives the first copy the end of its input, which lets it
    // finish; without this the wait below would hang.
    close(input[1]);
    status = waitFor(first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(dir / "first" / "err.txt");
    EXPECT_EQ(vx::SqlitePrefs(store).getInt("Gemescount"), 33);
    status = waitFor(startSim(onStore, dir));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "once the first has ended " << readFile(dir / "err.txt");
}

}  // namespace
