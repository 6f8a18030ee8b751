/*
 * Drives the game's music player through simulated frames and checks which track plays, how its
 * volume moves and what holds or stops it. The fixture reaches the home screen, swaps the real
 * music for three 6 s silent tracks, and the tests then start the music directly or by starting a
 * run. Time passes only as frames are stepped, so a test acts, steps past a track's length and
 * compares the clip, position or volume with what it noted before.
 */
#include <algorithm>
#include <memory>

#include "game/audio/audio_manager.h"
#include "game/playfield/field.h"

using namespace vx::game;

namespace {

// Short silent tracks named A, B and C, so a test hears several track changes in seconds.
std::shared_ptr<const vx::AudioClip> track(const char* name, double seconds) {
    // The sample count is the length times 1000, so 6 s gives 6000 zero samples.
    return std::make_shared<const vx::AudioClip>(name, 1000, std::vector<std::int16_t>(static_cast<std::size_t>(seconds * 1000)));
}

class MusicTest : public Field {
protected:
    AudioManager& audio() { return *AudioManager::inst.get(); }
    vx::AudioSource& music() { return *audio().backgroundMusic1.get(); }
    std::string clip() { return music().clip ? music().clip->name : ""; }

    void shortTracks() {
        game.reachHome();
        // List entries index this array: 0 is A, 1 is B, 2 is C.
        audio().Backgroungmusic = {track("A", 6), track("B", 6), track("C", 6)};
    }
    // The clips in the order they started, over `seconds`.
    std::vector<std::string> playedOver(double seconds) {
        // The clip already set is the first entry, so n entries mean n - 1 changes.
        std::vector<std::string> order{clip()};
        // Unscaled time keeps the span the same if the game's time scale changes.
        for (const double end = world().unscaledTime() + seconds; world().unscaledTime() < end;) {
            game.frames(1);
            if (clip() != order.back()) order.push_back(clip());
        }
        return order;
    }
};

TEST_F(MusicTest, TracksFollowTheOrderFromARandomPlaceAndWrapAround) {
    shortTracks();
    audio().list = {2, 0, 1};  // C, A, B: round and round that is A, B, C
    audio().PlayBackgroundMusic();
    std::vector<std::string> order = playedOver(6 * 5 + 1);
    // The start is random, so only the successions are checked. 31 s has room for five 6 s tracks.
    ASSERT_GE(order.size(), 5u);
    const std::string next[] = {"B", "C", "A"};  // after A, B, C
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_EQ(order[i], next[order[i - 1][0] - 'A']) << "after " << order[i - 1];
}

TEST_F(MusicTest, FadeOutReachesSilenceBeforeTheFadeInStarts) {
    shortTracks();
    audio().list = {0, 1, 2};
    audio().PlayBackgroundMusic();
    std::vector<float> volumes;
    for (int frame = 0; frame < 60 * 20; ++frame) {
        game.frames(1);
        volumes.push_back(music().volume);
    }
    // Every climb of the volume starts from silence: a fade-in never runs into a fade-out.
    int rises = 0;
    // Picks the first frame of each climb: up now, but not up the frame before. With 0.2, 0, 0.1
    // the last value starts a climb from 0 and passes; with 0.4, 0.3, 0.5 it starts from 0.3 and
    // fails.
    for (std::size_t i = 2; i < volumes.size(); ++i)
        if (volumes[i] > volumes[i - 1] && volumes[i - 1] <= volumes[i - 2]) {
            EXPECT_EQ(volumes[i - 1], 0.0f) << "frame " << i;
            ++rises;
        }
    EXPECT_GE(rises, 2);  // two track changes in 20 s of 6 s tracks
    EXPECT_EQ(*std::max_element(volumes.begin(), volumes.end()), 1.0f);
}

TEST_F(MusicTest, TheTrackHoldsWhilePausedOfferedAContinueOrUnderTheExitDialog) {
    shortTracks();
    game.click("StartButton");
    game.frames(1);
    ghostBall();
    const std::string playing = clip();
    struct Hold {
        const char* name;
        const char* begin;
        const char* end;
    };
    const Hold holds[] = {
        {"pause", "click PauseButton", "click PauseButton"},
        {"exit dialog", "key back", "key back"},
    };
    // Both holds run in the same game, so each must be released before the next begins.
    for (const Hold& h : holds) {
        game.run(h.begin);
        const double at = music().time();
        EXPECT_TRUE(music().isPaused()) << h.name;
        // 8 s outlasts a 6 s track, so a track that was not held would have ended by now.
        game.wait(8);
        EXPECT_EQ(clip(), playing) << h.name;
        EXPECT_EQ(music().time(), at) << h.name;
        game.run(h.end);
        EXPECT_TRUE(music().isPlaying()) << h.name;
    }
}

// Going home from a paused run leaves no hold behind: the next run's tracks still change.
TEST_F(MusicTest, ARunAfterGoingHomeFromAPauseStillChangesTracks) {
    shortTracks();
    game.click("StartButton");
    game.frames(1);
    game.run("click PauseButton\nkey back\nclick YesButton");
    ASSERT_TRUE(manager().startPanel);
    game.click("StartButton");
    game.frames(1);
    ghostBall();
    // Two entries mean at least one change, which 13 s leaves time for.
    EXPECT_GE(playedOver(6 * 2 + 1).size(), 2u);
}

TEST_F(MusicTest, TheContinueOfferHoldsTheTrackAndTheContinueResumesIt) {
    shortTracks();
    game.click("StartButton");
    game.frames(1);
    // With this score and these gems the mismatch brings the continue offer; the game over test
    // sets neither and gets the end panel.
    counters().score = 15;
    counters().setGemes(40);
    game.run("touch mismatch");
    ASSERT_TRUE(manager().continuepanel);
    const std::string playing = clip();
    const double at = music().time();
    game.wait(8);
    EXPECT_EQ(clip(), playing);
    EXPECT_EQ(music().time(), at);
    game.click("GemsButton");
    EXPECT_TRUE(music().isPlaying());
    EXPECT_EQ(clip(), playing);
}

TEST_F(MusicTest, AGameOverStopsTheMusicAndItsSequence) {
    shortTracks();
    game.click("StartButton");
    game.frames(1);
    game.run("touch mismatch");
    ASSERT_TRUE(manager().endPanel);
    game.wait(8);
    EXPECT_FALSE(music().isPlaying());
    // Stopped, not held: a paused source would also report that it is not playing.
    EXPECT_FALSE(music().isPaused());
}

TEST_F(MusicTest, WithSoundOffNothingStarts) {
    shortTracks();
    audio().soundIsOn = false;
    // A valid order, so the silence comes from the sound switch and not from a rejected list.
    audio().list = {0, 1, 2};
    audio().PlayBackgroundMusic();
    audio().ScoreSound();
    audio().DeathSound();
    game.frames(2);
    EXPECT_FALSE(music().isPlaying());
    EXPECT_FALSE(audio().scoreSound.get()->isPlaying());
    EXPECT_FALSE(audio().deathSound.get()->isPlaying());
}

TEST_F(MusicTest, AnOrderThatDoesNotCoverTheTracksPlaysNothing) {
    shortTracks();
    // Wrong twice over: two entries for three tracks, and 7 is outside 0 to 2.
    audio().list = {0, 7};
    game.expectLog("the music order does not cover the 3 tracks");
    audio().PlayBackgroundMusic();
    game.frames(2);
    EXPECT_FALSE(music().isPlaying());
}

}  // namespace
