#include "game/content/music.h"

#include <array>
#include <string>
#include <utility>

#include "game/content/synth.h"

namespace vx::game {

namespace music {

namespace {

using synth::Instrument;
using synth::Note;
using synth::Song;
using synth::Wave;

enum Part { PadMajor, PadMinor, Bass, Arp, Lead, Kick, Hat, Snare };

std::vector<Instrument> band() {
    std::vector<Instrument> in(8);
    in[PadMajor] = {.wave = Wave::Saw, .attack = 0.35f, .decay = 0.6f, .sustain = 0.7f, .release = 0.5f, .gain = 0.10f,
                    .brightness = 0.06f, .detune = 9, .voicing = {0, 4, 7}};
    in[PadMinor] = in[PadMajor];
    in[PadMinor].voicing = {0, 3, 7};
    in[Bass] = {.wave = Wave::Triangle, .attack = 0.004f, .decay = 0.25f, .sustain = 0.55f, .release = 0.06f,
                .gain = 0.34f};
    in[Arp] = {.wave = Wave::Square, .attack = 0.003f, .decay = 0.14f, .sustain = 0.12f, .release = 0.08f,
               .gain = 0.10f, .brightness = 0.22f};
    in[Lead] = {.wave = Wave::Triangle, .attack = 0.012f, .decay = 0.25f, .sustain = 0.5f, .release = 0.18f,
                .gain = 0.20f, .detune = 6};
    in[Kick] = {.wave = Wave::Sine, .attack = 0.002f, .decay = 0.16f, .sustain = 0, .release = 0.04f, .gain = 0.55f,
                .pitchDrop = 26};
    in[Hat] = {.wave = Wave::Noise, .attack = 0.001f, .decay = 0.035f, .sustain = 0, .release = 0.02f, .gain = 0.05f};
    in[Snare] = {.wave = Wave::Noise, .attack = 0.001f, .decay = 0.13f, .sustain = 0, .release = 0.04f, .gain = 0.16f,
                 .brightness = 0.45f};
    return in;
}

struct Chord {
    int root;  // MIDI, in the bass octave
    bool minor;
    int tone(int index) const {  // 0, 1, 2: the triad; 3 and on climb an octave
        static constexpr std::array<int, 3> major{0, 4, 7}, minorTriad{0, 3, 7};
        const auto& shape = minor ? minorTriad : major;
        return root + 12 * (index / 3) + shape[static_cast<std::size_t>(index % 3)];
    }
    int pad() const { return minor ? PadMinor : PadMajor; }
};

struct Section {
    int bars;
    bool pad, bass, arp, drums, lead;
};

struct MelodyStep {
    float beat, beats;
    int tone;  // chord tone index, as in Chord::tone
};

struct Style {
    std::string name;
    float bpm;
    std::array<Chord, 4> progression;  // one chord a bar, round and round
    std::vector<Section> sections;
    std::array<int, 8> arp;            // chord tones, one per eighth note
    std::vector<MelodyStep> phraseA, phraseB;  // one bar each; A on even bars, B on odd ones
};

void addBar(Song& song, const Style& style, const Section& section, int bar, int barInSection) {
    const Chord& chord = style.progression[static_cast<std::size_t>(bar % 4)];
    const float at = static_cast<float>(bar) * 4;
    if (section.pad) song.notes.push_back({at, 3.6f, chord.root + 12, chord.pad(), 0.8f});
    if (section.bass)
        for (float b : {0.0f, 1.5f, 2.0f, 3.0f}) song.notes.push_back({at + b, 0.45f, chord.root - 12, Bass});
    if (section.arp)
        for (int i = 0; i < 8; ++i)
            song.notes.push_back({at + 0.5f * static_cast<float>(i), 0.3f,
                                  chord.tone(style.arp[static_cast<std::size_t>(i)]) + 24, Arp, i % 2 ? 0.7f : 1.0f});
    if (section.drums) {
        for (float b : {0.0f, 1.0f, 2.0f, 3.0f}) song.notes.push_back({at + b, 0.2f, 36, Kick});
        for (int i = 0; i < 8; ++i) song.notes.push_back({at + 0.5f * static_cast<float>(i), 0.05f, 90, Hat, i % 2 ? 1.0f : 0.5f});
        for (float b : {1.0f, 3.0f}) song.notes.push_back({at + b, 0.1f, 60, Snare});
    }
    if (section.lead) {
        const auto& phrase = barInSection % 2 ? style.phraseB : style.phraseA;
        for (const MelodyStep& step : phrase)
            song.notes.push_back({at + step.beat, step.beats, chord.tone(step.tone) + 24, Lead});
    }
}

Song compose(const Style& style) {
    Song song;
    song.name = style.name;
    song.bpm = style.bpm;
    song.instruments = band();
    int bar = 0;
    for (const Section& section : style.sections)
        for (int i = 0; i < section.bars; ++i) addBar(song, style, section, bar++, i);
    // The last chord rings out for a bar on its own.
    const Chord& home = style.progression[0];
    song.notes.push_back({static_cast<float>(bar) * 4, 3.0f, home.root + 12, home.pad()});
    song.notes.push_back({static_cast<float>(bar) * 4, 2.0f, home.root - 12, Bass});
    song.lengthBeats = static_cast<float>(bar + 1) * 4;
    return song;
}

// A 57, F 53, C 48, G 55, D 50, B flat 58 (bass octave).
std::vector<Style> styles() {
    const std::vector<MelodyStep> rising{{0, 1, 2}, {1, 0.5f, 3}, {1.5f, 1.5f, 4}, {3, 1, 3}};
    const std::vector<MelodyStep> answer{{0, 1.5f, 4}, {1.5f, 0.5f, 3}, {2, 2, 2}};
    const std::vector<MelodyStep> skipping{{0, 0.5f, 3}, {0.5f, 0.5f, 4}, {1, 1, 5}, {2.5f, 1.5f, 4}};
    const std::vector<MelodyStep> settling{{0, 1, 5}, {1, 1, 4}, {2, 2, 3}};
    return {
        {"Neon Lanes", 120, {{{57, true}, {53, false}, {48, false}, {55, false}}},
         {{4, true, true, false, false, false}, {4, true, true, true, true, false},
          {8, true, true, true, true, true}},
         {0, 1, 2, 3, 2, 1, 2, 4}, rising, answer},
        {"Night Drive", 100, {{{50, true}, {58 - 12, false}, {53, false}, {48, false}}},
         {{4, true, true, false, false, false}, {8, true, true, true, true, true}, {2, true, true, false, true, false}},
         {0, 2, 4, 2, 3, 2, 4, 2}, skipping, settling},
        {"Prism Run", 132, {{{48, false}, {55, false}, {57, true}, {53, false}}},
         {{4, false, true, true, false, false}, {4, true, true, true, true, false},
          {8, true, true, true, true, true}, {4, true, true, false, false, false}},
         {0, 2, 1, 3, 2, 4, 3, 5}, answer, rising},
    };
}

std::shared_ptr<const vx::AudioClip> renderSound(const char* name, const Instrument& in, const std::vector<Note>& notes,
                                                 float bpm, float lengthBeats) {
    Song song{.name = name, .bpm = bpm, .lengthBeats = lengthBeats, .instruments = {in}, .notes = notes};
    return synth::clipOf(std::move(song));
}

}  // namespace

const std::vector<std::shared_ptr<const vx::AudioClip>>& tracks() {
    static const std::vector<std::shared_ptr<const vx::AudioClip>> rendered = [] {
        std::vector<std::shared_ptr<const vx::AudioClip>> clips;
        for (const Style& style : styles()) clips.push_back(synth::clipOf(compose(style)));
        return clips;
    }();
    return rendered;
}

// A bright two-note chime, up a fifth.
std::shared_ptr<const vx::AudioClip> pointSound() {
    static const auto clip = renderSound(
        "Point", {.wave = Wave::Triangle, .attack = 0.002f, .decay = 0.12f, .sustain = 0.25f, .release = 0.12f, .detune = 7},
        {{0, 0.25f, 76, 0}, {0.25f, 0.5f, 83, 0}}, 240, 1.6f);
    return clip;
}

// A low thud falling away under a burst of noise.
std::shared_ptr<const vx::AudioClip> deathSound() {
    static const auto clip = [] {
        Song song;
        song.name = "Death";
        song.lengthBeats = 1.4f;
        song.instruments = {{.wave = Wave::Square, .attack = 0.002f, .decay = 0.5f, .sustain = 0, .release = 0.1f,
                             .gain = 0.5f, .brightness = 0.15f, .pitchDrop = 14},
                            {.wave = Wave::Noise, .attack = 0.002f, .decay = 0.3f, .sustain = 0, .release = 0.1f,
                             .gain = 0.3f, .brightness = 0.3f}};
        song.notes = {{0, 0.9f, 40, 0}, {0, 0.4f, 60, 1}};
        return synth::clipOf(std::move(song));
    }();
    return clip;
}

}  // namespace music

}  // namespace vx::game
