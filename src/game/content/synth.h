// Our small synthesiser: a few instruments (plucked and held tones, bass, drums) and a
// sequencer that mixes notes into a mono clip. Each distinct note is rendered once and then
// added wherever it recurs, which keeps a minute of music to a few milliseconds of work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/clip.h"

namespace vx::game {

namespace synth {

enum class Wave { Sine, Triangle, Square, Saw, Noise };

struct Instrument {
    Wave wave = Wave::Sine;
    float attack = 0.005f;   // seconds
    float decay = 0.1f;      // seconds from the peak down to the sustain level
    float sustain = 0.6f;    // level while held
    float release = 0.08f;   // seconds after the note's length
    float gain = 0.3f;
    float brightness = 1;    // 1 keeps every harmonic; toward 0 a one-pole low-pass darkens the tone
    float pitchDrop = 0;     // semitones the pitch falls over the attack and decay (drums)
    float detune = 0;        // cents of a second, slightly sharp copy of the wave
    std::vector<int> voicing{0};  // semitones above the note that sound with it (a pad plays a chord)
};

struct Note {
    float beat;   // start
    float beats;  // held length
    int pitch;    // MIDI note number (69 is A 440 Hz)
    int instrument;
    float velocity = 1;
};

struct Song {
    std::string name;
    float bpm = 120;
    float lengthBeats = 0;  // the clip ends here; tails of later releases are cut
    std::vector<Instrument> instruments;
    std::vector<Note> notes;
};

constexpr int kSampleRate = 22050;

// One note on its own, from its first sample to the end of its release.
std::vector<float> renderNote(const Instrument& instrument, int pitch, float seconds, int sampleRate = kSampleRate);

// The whole song, mixed, normalised to a comfortable peak and soft-limited into 16 bits.
std::vector<std::int16_t> render(const Song& song, int sampleRate = kSampleRate);
std::size_t sampleCount(const Song& song, int sampleRate = kSampleRate);  // render's, without rendering
// The song as a clip of its length, rendered on first need of its samples.
std::shared_ptr<const vx::AudioClip> clipOf(Song song, int sampleRate = kSampleRate);

}  // namespace synth

}  // namespace vx::game
