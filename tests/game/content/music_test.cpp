#include <algorithm>
#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include "game/content/music.h"
#include "game/content/synth.h"

using namespace vx::game;

namespace {

int peak(const vx::AudioClip& clip) {
    int highest = 0;
    for (std::int16_t s : clip.samples()) highest = std::max(highest, std::abs(static_cast<int>(s)));
    return highest;
}

TEST(Music, ThreeDistinctTracksOfHalfAMinuteToAMinuteAndAHalf) {
    const auto& tracks = music::tracks();
    ASSERT_GE(tracks.size(), 3u);
    std::set<std::string> names;
    for (const auto& t : tracks) {
        names.insert(t->name);
        EXPECT_GE(t->length(), 30.0) << t->name;
        EXPECT_LE(t->length(), 90.0) << t->name;
        EXPECT_GT(peak(*t), 16000) << t->name << " is too quiet";
        EXPECT_LE(peak(*t), 32000) << t->name << " clips";
    }
    EXPECT_EQ(names.size(), tracks.size());
    EXPECT_EQ(&music::tracks(), &tracks);  // rendered once, shared after
}

TEST(Music, ThePointAndDeathSoundsAreShortAndAudible) {
    for (const auto& sound : {music::pointSound(), music::deathSound()}) {
        ASSERT_NE(sound, nullptr);
        EXPECT_GT(sound->length(), 0.1);
        EXPECT_LT(sound->length(), 1.5);
        EXPECT_GT(peak(*sound), 16000) << sound->name;
    }
    EXPECT_EQ(music::pointSound(), music::pointSound());
}

// A scale and a chord of a detuned pad, played twice: the clip made a piece at a time is the song
// rendered at once, and the longer the chord is held, the more pieces its voices take to make.
TEST(Synth, ASongsClipMadeAPieceAtATimeIsTheSongRenderedAtOnce) {
    auto songWithChordOf = [](float beats) {
        synth::Song song;
        song.name = "Scale";
        song.lengthBeats = 24;
        synth::Instrument pad{.wave = synth::Wave::Saw, .attack = 0.3f, .decay = 0.4f, .sustain = 0.7f, .release = 0.8f,
                              .brightness = 0.1f, .detune = 9, .voicing = {0, 4, 7}};
        song.instruments = {synth::Instrument{}, synth::Instrument{synth::Wave::Square}, pad};
        for (int n = 0; n < 30; ++n) song.notes.push_back({n * 0.5f, 0.75f, 60 + n % 12, n % 2, 0.5f + 0.01f * n});
        song.notes.push_back({2, beats, 48, 2, 0.8f});
        song.notes.push_back({12, beats, 48, 2, 0.6f});  // heard before: added at once
        return song;
    };
    auto piecesToMake = [](const synth::Song& song) {
        const auto clip = synth::clipOf(song);
        int pieces = 1;
        while (!clip->makePiece()) ++pieces;
        EXPECT_EQ(clip->samples(), synth::render(song));
        return pieces;
    };
    const int shortChord = piecesToMake(songWithChordOf(0.5f));
    const int heldChord = piecesToMake(songWithChordOf(8));
    EXPECT_GT(heldChord, shortChord + 6);
}

TEST(Synth, ANoteRisesFromSilenceAndDiesAwayToSilence) {
    const synth::Instrument pluck{.wave = synth::Wave::Saw, .attack = 0.01f, .decay = 0.1f, .sustain = 0.5f,
                                  .release = 0.2f, .gain = 0.5f};
    const std::vector<float> note = synth::renderNote(pluck, 69, 0.5f);
    EXPECT_EQ(note.size(), static_cast<std::size_t>(0.7f * synth::kSampleRate));
    EXPECT_EQ(note.front(), 0.0f);
    EXPECT_LT(std::abs(note.back()), 0.01f);
    float loudest = 0;
    for (float s : note) loudest = std::max(loudest, std::abs(s));
    EXPECT_GT(loudest, 0.2f);
    EXPECT_LE(loudest, 0.5f + 1e-6f);
}

TEST(Synth, AChordVoicingSoundsEveryInterval) {
    synth::Instrument single{.wave = synth::Wave::Sine, .attack = 0.01f, .decay = 0.01f, .sustain = 1, .release = 0.01f,
                             .gain = 0.3f};
    synth::Instrument chord = single;
    chord.voicing = {0, 4, 7};
    const std::vector<float> one = synth::renderNote(single, 60, 0.3f);
    const std::vector<float> three = synth::renderNote(chord, 60, 0.3f);
    ASSERT_EQ(one.size(), three.size());
    std::vector<float> sum(one.size(), 0.0f);
    for (int interval : chord.voicing) {
        const std::vector<float> voice = synth::renderNote(single, 60 + interval, 0.3f);
        for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += voice[i];
    }
    for (std::size_t i = 0; i < sum.size(); i += 97) EXPECT_NEAR(three[i], sum[i], 1e-5f) << i;
}

}  // namespace
