// Audio model: playback on unscaled time, pause, resume, stop, clip end, deactivation; clips
// whose samples are made on need.
#include <atomic>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "engine/audio/audio.h"

namespace vx {
namespace {

constexpr double kFrame = 1.0 / 60.0;

std::shared_ptr<const AudioClip> silence(const char* name, double seconds) {
    return std::make_shared<const AudioClip>(name, 1000, std::vector<std::int16_t>(static_cast<std::size_t>(seconds * 1000)));
}

struct AudioTest : ::testing::Test {
    World world;
    AudioSource& music = world.create("music").add<AudioSource>();
    AudioTest() { music.clip = silence("track", 2.0); }
    void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) world.step(dt);
    }
};

TEST_F(AudioTest, PlaybackKeepsItsClockAtTimeScaleZero) {
    world.setTimeScale(0);
    music.play();
    frames(30);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_NEAR(music.time(), 0.5, 1e-9);
}

TEST_F(AudioTest, PauseHoldsThePositionResumeGoesOnStopRewinds) {
    music.play();
    frames(30);
    music.pause();
    EXPECT_FALSE(music.isPlaying());
    EXPECT_TRUE(music.isPaused());
    frames(30);
    EXPECT_NEAR(music.time(), 0.5, 1e-9);
    music.unPause();
    frames(30);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_NEAR(music.time(), 1.0, 1e-9);

    music.stop();
    EXPECT_FALSE(music.isPlaying());
    EXPECT_FALSE(music.isPaused());
    EXPECT_EQ(music.time(), 0.0);
    music.pause();
    music.unPause();  // neither starts a stopped source
    frames(5);
    EXPECT_FALSE(music.isPlaying());
    EXPECT_EQ(music.time(), 0.0);
}

TEST_F(AudioTest, ClipEndStopsAOneShotAndWrapsALoop) {
    music.play();
    frames(119);
    EXPECT_TRUE(music.isPlaying());
    frames(1);
    EXPECT_FALSE(music.isPlaying());
    EXPECT_EQ(music.time(), 0.0);

    music.loop = true;
    music.play();
    frames(150);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_NEAR(music.time(), 0.5, 1e-6);
}

TEST_F(AudioTest, DeactivatingTheObjectStopsTheSource) {
    music.play();
    frames(10);
    music.gameObject().setActive(false);
    EXPECT_FALSE(music.isPlaying());
    music.gameObject().setActive(true);
    frames(10);
    EXPECT_FALSE(music.isPlaying());
    EXPECT_EQ(music.time(), 0.0);
}

TEST_F(AudioTest, BackendSeesRestartsAndTheGlobalVolume) {
    std::uint64_t before = music.playId();
    music.play();
    std::uint64_t played = music.playId();
    EXPECT_NE(played, before);
    music.setTime(1.5);
    EXPECT_NE(music.playId(), played);
    EXPECT_EQ(music.time(), 1.5);
    music.setTime(9);  // past the end: clamped, and the source ends on its next frame
    EXPECT_EQ(music.time(), 2.0);
    frames(1);
    EXPECT_FALSE(music.isPlaying());

    music.volume = 0.5f;
    Audio& audio = world.service<Audio>();
    EXPECT_EQ(music.audibleVolume(), 0.5f);
    audio.volume = 0;  // an advert is showing
    EXPECT_EQ(music.audibleVolume(), 0.0f);
    EXPECT_EQ(audio.sources(), std::vector<AudioSource*>{&music});
}

TEST(AudioClip, SamplesToComeAreMadeOnceOnFirstNeedWhicheverThreadAsks) {
    std::atomic<int> made = 0;
    const AudioClip clip("Later", 1000, 500, [&] {
        ++made;
        return std::vector<std::int16_t>(500, 7);
    });
    EXPECT_DOUBLE_EQ(clip.length(), 0.5);  // known before the samples are made
    EXPECT_FALSE(clip.ready());
    EXPECT_EQ(made, 0);
    std::thread worker([&] { clip.samples(); });
    const std::vector<std::int16_t>& samples = clip.samples();
    worker.join();
    EXPECT_TRUE(clip.ready());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(samples, std::vector<std::int16_t>(500, 7));
}

TEST(AudioClip, SamplesMadeInPiecesAreReadyWithTheLastPieceOrAllAtOnceWhenAskedFor) {
    for (bool askedAtOnce : {false, true}) {
        int pieces = 0;
        const AudioClip clip("Pieces", 1000, 3, AudioClip::Pieces{[&]() -> std::optional<std::vector<std::int16_t>> {
            if (++pieces < 3) return std::nullopt;
            return std::vector<std::int16_t>{1, 2, 3};
        }});
        if (!askedAtOnce) {
            EXPECT_FALSE(clip.makePiece());
            EXPECT_FALSE(clip.makePiece());
            EXPECT_FALSE(clip.ready());
            EXPECT_TRUE(clip.makePiece());
            EXPECT_TRUE(clip.ready());
        }
        EXPECT_EQ(clip.samples(), (std::vector<std::int16_t>{1, 2, 3}));
        EXPECT_TRUE(clip.makePiece());
        EXPECT_EQ(pieces, 3) << (askedAtOnce ? "asked at once" : "piece by piece");
    }
}

}  // namespace
}  // namespace vx
