// A session recorded as it is played, then played again headless from the recording alone: it
// ends as recorded, a change names the frame where it drifted, the last and the best run are
// kept as files, and a file that is no recording this build can play is refused by name.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/console/console.h"
#include "app/console/playfield_console.h"
#include "app/wiring/replay_wiring.h"
#include "engine/prefs/prefs.h"
#include "support/scratch.h"

namespace {

using vx::Recording;

// A player's session on the console: a saved balance, a run played with keys and taps, paused
// and sent to the background, its game over, and a second run still going at the end.
constexpr const char* kSession = R"(ads interstitial fill off
wait 7.1
click StartButton
frames 5
key left
frames 40
key right
frames 25
key space
frames 30
key space
frames 20
app pause
frames 5
app resume
key space
frames 30
expect timeScale == 1
key right
wait 15
expect screens.endPanel == true
click RestartButton
wait 1.2
key left
wait 2
expect screens.gamepanel == true
)";

Recording playSession(const std::string& script, const std::filesystem::path& folder) {
    {
        vx::SqlitePrefs saved(folder / "prefs.sqlite");
        saved.setInt("Gemescount", 75);
        saved.setInt("HighScore", 9);
    }
    vx::HeadlessOptions options;
    options.seed = 11;
    options.prefsFile = folder / "prefs.sqlite";
    vx::app::ConsoleRun session(options);
    std::istringstream in(script);
    std::ostringstream out, err;
    EXPECT_EQ(session.run(in, out, err), 0) << err.str();
    session.world().makeCurrent();
    return vx::decodeRecording(session.world().find<vx::Recorder>()->snapshot());
}

TEST(Replay, APlayersSessionPlaysAgainAsRecorded) {
    Recording recording = playSession(kSession, vx::test::scratchFolder());
    EXPECT_EQ(recording.seed, 11u);
    EXPECT_TRUE(recording.lastRun()) << "the runs are marked";
    auto verdict = vx::app::verifyReplay(recording);
    EXPECT_TRUE(verdict.asRecorded) << verdict.report;
    EXPECT_NE(verdict.report.find("gems 75"), std::string::npos) << verdict.report;
}

TEST(Replay, AChangedInputIsNamedByTheFrameWhereTheReplayDrifts) {
    Recording recording = playSession(kSession, vx::test::scratchFolder());
    // The second run's first lane change goes the other way.
    auto& events = recording.events;
    auto restart = std::find_if(events.rbegin(), events.rend(), [](const vx::TimedEvent& e) {
        return std::holds_alternative<vx::replay::RunStart>(e.event);
    });
    ASSERT_NE(restart, events.rend());
    auto key = std::find_if(restart.base(), events.end(), [](const vx::TimedEvent& e) {
        return std::holds_alternative<vx::replay::KeyPress>(e.event);
    });
    ASSERT_NE(key, events.end());
    key->event = vx::replay::KeyPress{vx::Key::Right};
    auto verdict = vx::app::verifyReplay(recording);
    EXPECT_FALSE(verdict.asRecorded);
    long changed = key->frame;
    long checkAfter = (changed / vx::kCheckEvery + 1) * vx::kCheckEvery;
    EXPECT_NE(verdict.report.find("by frame " + std::to_string(checkAfter)), std::string::npos)
        << "the first check after frame " << changed << ": " << verdict.report;

    // A different end with every check holding: named after the last check.
    Recording ending = playSession(kSession, vx::test::scratchFolder());
    ending.outcome.gems += 1;
    verdict = vx::app::verifyReplay(ending);
    EXPECT_FALSE(verdict.asRecorded);
    EXPECT_NE(verdict.report.find("ends with score"), std::string::npos) << verdict.report;
}

TEST(ReplayFile, WhatThisBuildCannotPlayIsRefusedByName) {
    std::string good = vx::encodeRecording(playSession(kSession, vx::test::scratchFolder()));
    Recording newer = vx::decodeRecording(good);
    newer.format = vx::kReplayFormat + 1;
    newer.build = "9.9.9";
    std::string flipped = good;
    flipped[flipped.size() / 2] ^= 0x20;
    struct Case {
        std::string bytes;
        std::string says;
    };
    for (const Case& c : {Case{"PNG\x89 not a replay at all", "not a Velorix replay"},
                          Case{vx::encodeRecording(newer),
                               "recorded by Velorix 9.9.9 in replay format " + std::to_string(newer.format)},
                          Case{flipped, "damaged"}, Case{good.substr(0, good.size() - 9), "damaged"},
                          Case{good.substr(0, 10), "damaged"}, Case{"", "not a Velorix replay"}}) {
        try {
            vx::decodeRecording(c.bytes);
            ADD_FAILURE() << "played: " << c.says;
        } catch (const vx::ReplayError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(Recorder, KeepsTheLastRunAndTheBestRunInItsFolder) {
    auto folder = vx::test::scratchFolder();
    auto runs = [&](double seconds) {
        vx::HeadlessOptions options;
        options.recorder.folder = folder / "replays";
        vx::app::ConsoleRun session(options);
        vx::app::runAutoplay(session, seconds);
        session.world().sendApplicationQuit();
    };
    std::filesystem::create_directories(folder / "replays");
    std::ofstream(folder / "replays" / "best.vxr") << "left by something else";
    runs(200);
    Recording last = vx::readRecording(folder / "replays" / "last.vxr");
    Recording best = vx::readRecording(folder / "replays" / "best.vxr");
    ASSERT_TRUE(best.lastRunScore());
    EXPECT_TRUE(vx::app::verifyReplay(last).asRecorded);
    EXPECT_TRUE(vx::app::verifyReplay(best).asRecorded);
    EXPECT_GE(*best.lastRunScore(), last.lastRunScore().value_or(0));

    // A shorter session with lower scores leaves the best run where it is.
    runs(30);
    EXPECT_EQ(vx::readRecording(folder / "replays" / "best.vxr").frames, best.frames);
    EXPECT_LT(vx::readRecording(folder / "replays" / "last.vxr").frames, best.frames);
    for (const auto& entry : std::filesystem::directory_iterator(folder / "replays"))
        EXPECT_EQ(entry.path().extension(), vx::kReplayExtension) << "no part-written file is left";
}

}  // namespace

// WATCH on the game-over panel shows the run just played, on the home screen the best run; where
// the session keeps no runs the panel's does nothing at all, so that a replay of a session plays on
// as it did, and the home screen shows none.
TEST(Watch, TheGameOverPanelShowsTheLastRunAndTheHomeScreenTheBest) {
    constexpr const char* script = R"(ads interstitial fill off
wait 7.1
click StartButton
wait 15
expect screens.endPanel == true
wait 1
click WatchButton
click HomeButton
wait 1
click WatchButton
)";
    auto folder = vx::test::scratchFolder();
    for (bool kept : {true, false}) {
        vx::HeadlessOptions options;
        if (kept) options.recorder.folder = folder / "replays";
        vx::app::ConsoleRun session(options);
        std::istringstream in(script);
        std::ostringstream out, err;
        int status = session.run(in, out, err);
        const auto& watched = session.backend().os().replaysWatched();
        if (!kept) {
            EXPECT_TRUE(watched.empty());
            EXPECT_NE(err.str().find("line 10: click WatchButton: no such button is visible"), std::string::npos)
                << "no best run, no WATCH at home: " << err.str();
            continue;
        }
        EXPECT_EQ(status, 0) << err.str();
        ASSERT_EQ(watched.size(), 2u);
        EXPECT_EQ(watched[0], folder / "replays" / "last.vxr");
        EXPECT_EQ(watched[1], folder / "replays" / "best.vxr");
        Recording best = vx::readRecording(watched[1]);
        EXPECT_TRUE(best.lastRun() && best.lastRun()->second) << "the run is there to its end";
        EXPECT_TRUE(vx::app::verifyReplay(best).asRecorded);
    }
}
