// A run shared from the game-over screen: the message carries a link to the web game whose
// fragment holds the run's recording, and the file goes with it; the link plays the run again
// as recorded, and one cut short or changed is refused rather than played. A page plays it on
// real time from a second before the run, paused or at double speed as the player steers.
#include <sstream>

#include <gtest/gtest.h>

#include "app/console/console.h"
#include "app/wiring/replay_wiring.h"
#include "engine/headless/headless.h"
#include "engine/os/os.h"
#include "support/scratch.h"

namespace {

// A run to its game over (no continue: no gems, no video), then the game-over share.
constexpr const char* kRunToItsShare = R"(ads rewarded fill off
wait 7.1
click StartButton
wait 1
key left
wait 20
expect screens.endPanel == true
frames 2
click ShareButton
)";

vx::HeadlessOs::Share shareOfARun() {
    vx::HeadlessOptions options;
    options.seed = 4;
    options.recorder.folder = vx::test::scratchFolder() / "replays";
    vx::app::ConsoleRun session(options);
    std::istringstream in(kRunToItsShare);
    std::ostringstream out, err;
    EXPECT_EQ(session.run(in, out, err), 0) << err.str();
    auto& shares = dynamic_cast<vx::HeadlessOs&>(*session.world().find<vx::Os>()).shares();
    return shares.empty() ? vx::HeadlessOs::Share{} : shares.back();
}

std::string fragmentOf(const std::string& message) {
    auto at = message.find(vx::kReplayFragment);
    return at == std::string::npos ? std::string() : message.substr(at, message.find_first_of(" \n", at) - at);
}

TEST(ReplayLink, TheGameOverShareCarriesTheRunThatPlaysAgainAsRecorded) {
    auto share = shareOfARun();
    std::string fragment = fragmentOf(share.text);
    ASSERT_FALSE(fragment.empty()) << share.text;
    EXPECT_NE(share.text.find(std::string(vx::webGameUrl) + fragment), std::string::npos) << "a link to the web game";
    EXPECT_EQ(fragment.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 8),
              std::string::npos)
        << "nothing in it an address would escape";
    auto linked = vx::recordingInFragment(fragment);
    ASSERT_TRUE(linked);
    EXPECT_EQ(*linked, share.fileBytes) << "the link and the file hold the same run";
    EXPECT_NE(share.fileName.find(vx::kReplayExtension), std::string::npos) << share.fileName;
    vx::Recording run = vx::decodeRecording(*linked);
    ASSERT_TRUE(run.lastRunScore());
    EXPECT_EQ(share.fileName, "Velorix run, " + std::to_string(*run.lastRunScore()) + " points.vxr");
    auto verdict = vx::app::verifyReplay(run);
    EXPECT_TRUE(verdict.asRecorded) << verdict.report;
    EXPECT_LT(fragment.size(), run.frames / 2) << "compressed: far fewer characters than frames";
}

TEST(ReplayLink, OneCutShortOrChangedIsRefused) {
    std::string fragment = fragmentOf(shareOfARun().text);
    ASSERT_GT(fragment.size(), 40u);
    std::string changed = fragment;
    changed[changed.size() / 2] = changed[changed.size() / 2] == 'A' ? 'B' : 'A';
    // A link that unpacks into more than a recording can be is refused before it takes memory.
    std::string huge = vx::replayLink("", std::string(4u << 20, 'x'));
    for (const std::string& bad : {fragment.substr(0, fragment.size() - 12), changed, fragment + "%20",
                                   std::string(vx::kReplayFragment), huge}) {
        try {
            auto bytes = vx::recordingInFragment(bad);
            ASSERT_TRUE(bytes) << bad;
            vx::decodeRecording(*bytes);
            ADD_FAILURE() << "played: " << bad.substr(0, 80);
        } catch (const vx::ReplayError& e) {
            EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
        }
    }
    for (const char* other : {"", "#", "#seed=3", "#replay"}) EXPECT_FALSE(vx::recordingInFragment(other)) << other;
}

TEST(RealTimeReplay, GoesByAtOnceToTheRunThenPlaysAsRealTimeOwesItAndAsThePlayerSteers) {
    vx::Recording run = vx::decodeRecording(shareOfARun().fileBytes);
    vx::HeadlessOptions options;
    options.replaying = std::make_shared<vx::Recording>(run);
    vx::Headless backend(options);
    vx::app::loadReplayedGame(backend.world(), run);
    vx::RealTimeReplay replay(backend.world(), run);
    double played = 0;
    auto frame = [&](double step) {
        backend.world().step(step);
        played += step;
    };
    auto playFor = [&](double seconds) {
        double before = played;
        replay.advance(seconds, frame);
        return played - before;
    };
    playFor(0);
    EXPECT_EQ(replay.player().frame(), run.lastRun()->first - 60) << "a second before the run";
    EXPECT_NEAR(playFor(0.5), 0.5, 1.5 / 60);
    EXPECT_EQ(replay.mark(), "REPLAY");
    replay.steer(vx::Key::Space);
    EXPECT_EQ(playFor(1), 0);
    EXPECT_EQ(replay.mark(), "REPLAY  PAUSED");
    replay.steer(vx::Key::Space);
    replay.steer(vx::Key::Right);
    EXPECT_NEAR(playFor(0.5), 1.0, 1.5 / 60) << "a frame owed or ahead at most";
    EXPECT_EQ(replay.mark(), "REPLAY  x2");
    while (!replay.player().finished()) playFor(0.1);
    EXPECT_EQ(replay.mark(), "REPLAY  END");
    EXPECT_TRUE(replay.player().outcomeMatches());
}

}  // namespace
