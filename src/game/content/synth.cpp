#include "game/content/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <optional>
#include <tuple>
#include <utility>

namespace vx::game {

namespace synth {

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
constexpr int kTableBits = 11;
constexpr std::size_t kTableSize = std::size_t{1} << kTableBits;

float frequency(float pitch) { return 440.0f * std::exp2((pitch - 69.0f) / 12.0f); }

// One period of each periodic wave, so the inner loop is a table read even in a debug build.
const std::vector<float>& waveTable(Wave wave) {
    static const std::array<std::vector<float>, 4> tables = [] {
        std::array<std::vector<float>, 4> t;
        for (auto& table : t) table.resize(kTableSize);
        for (std::size_t i = 0; i < kTableSize; ++i) {
            const float phase = static_cast<float>(i) / static_cast<float>(kTableSize);
            t[0][i] = std::sin(kTwoPi * phase);
            t[1][i] = 4 * std::abs(phase - 0.5f) - 1;
            t[2][i] = phase < 0.5f ? 0.7f : -0.7f;
            t[3][i] = 2 * phase - 1;
        }
        return t;
    }();
    return tables[static_cast<std::size_t>(wave)];
}

// Phase steps of a 32-bit accumulator whose top bits index the wave table.
std::uint32_t phaseStep(float hz, int sampleRate) {
    return static_cast<std::uint32_t>(hz / static_cast<float>(sampleRate) * 4294967296.0f);
}

// The envelope as straight segments: where each ends (in samples) and the level it reaches there.
struct Segment {
    std::size_t end;
    float level;
};

std::array<Segment, 4> envelopeSegments(const Instrument& in, float held, int sampleRate) {
    auto at = [&](float seconds) { return static_cast<std::size_t>(seconds * static_cast<float>(sampleRate)); };
    const float attack = std::min(in.attack, held);
    const float decay = std::min(in.attack + in.decay, held);
    const float levelAtHeld = held >= in.attack + in.decay ? in.sustain
                                                           : 1 - (1 - in.sustain) * std::max(0.0f, held - in.attack) / in.decay;
    return {{{at(attack), 1.0f},
             {at(decay), held >= in.attack + in.decay ? in.sustain : levelAtHeld},
             {at(held), levelAtHeld},
             {at(held + in.release), 0.0f}}};
}

// Close to tanh and far cheaper: rounds off the loudest peaks instead of clipping them.
float softLimit(float x) {
    x = std::clamp(x, -3.0f, 3.0f);
    return x * (27 + x * x) / (27 + 9 * x * x);
}

// One voice of a note, added into out (which holds the whole note).
void addVoice(const Instrument& in, int pitch, const std::array<Segment, 4>& segments, int sampleRate,
              std::vector<float>& out) {
    const std::size_t count = out.size();
    float* samples = out.data();

    const bool noisy = in.wave == Wave::Noise;
    const float* table = noisy ? nullptr : waveTable(in.wave).data();
    const float detuneRatio = std::exp2(in.detune / 1200.0f);
    const std::size_t sweepEnd = segments[1].end;
    // The low-pass coefficient: 1 passes everything, smaller values smooth the edges of the wave.
    const float smoothing = std::clamp(in.brightness, 0.01f, 1.0f);
    constexpr std::size_t kBlock = 32;  // a falling drum pitch is recomputed once a block

    std::uint32_t noise = 0x9E3779B9u ^ static_cast<std::uint32_t>(pitch);
    std::uint32_t phase = 0, phase2 = 0, step = 0, step2 = 0;
    float filtered = 0, level = 0, slope = 0;
    std::size_t segment = 0, segmentStart = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i % kBlock == 0) {
            float hz = frequency(static_cast<float>(pitch));
            if (in.pitchDrop > 0 && i < sweepEnd)
                hz = frequency(static_cast<float>(pitch) + in.pitchDrop * (1 - static_cast<float>(i) / static_cast<float>(sweepEnd)));
            step = phaseStep(hz, sampleRate);
            step2 = phaseStep(hz * detuneRatio, sampleRate);
        }
        while (segment < segments.size() && i >= segments[segment].end) segmentStart = segments[segment++].end;
        if (i == segmentStart && segment < segments.size()) {
            const float span = static_cast<float>(std::max<std::size_t>(segments[segment].end - segmentStart, 1));
            level = segment == 0 ? 0.0f : segments[segment - 1].level;
            slope = (segments[segment].level - level) / span;
        }
        float sample;
        if (noisy) {
            noise = noise * 1664525u + 1013904223u;
            sample = static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1;
        } else {
            sample = table[phase >> (32 - kTableBits)];
            if (in.detune != 0) sample = 0.5f * (sample + table[phase2 >> (32 - kTableBits)]);
        }
        filtered += smoothing * (sample - filtered);
        samples[i] += filtered * level * in.gain;
        level += slope;
        phase += step;
        phase2 += step2;
    }
}

}  // namespace

std::vector<float> renderNote(const Instrument& in, int pitch, float seconds, int sampleRate) {
    const auto segments = envelopeSegments(in, std::max(seconds, in.attack), sampleRate);
    std::vector<float> out(segments.back().end, 0.0f);
    for (int interval : in.voicing) addVoice(in, pitch + interval, segments, sampleRate, out);
    return out;
}

std::size_t sampleCount(const Song& song, int sampleRate) {
    return static_cast<std::size_t>(song.lengthBeats * (60.0f / song.bpm) * static_cast<float>(sampleRate));
}

namespace {

// A song mixed a note at a time, then scanned for its peak and turned into 16 bits a stretch at
// a time, so that the work can be cut into pieces.
class Mixing {
public:
    Mixing(Song song, int sampleRate)
        : song_(std::move(song)), sampleRate_(sampleRate), secondsPerBeat_(60.0f / song_.bpm),
          mix_(sampleCount(song_, sampleRate), 0.0f) {}

    // Does the next bit of the work; false once the samples are whole.
    bool step() {
        const std::size_t total = mix_.size();
        if (next_ < song_.notes.size()) {
            mixIn(song_.notes[next_++]);
        } else if (scanned_ < total) {
            const std::size_t end = std::min(total, scanned_ + kStretch);
            for (; scanned_ < end; ++scanned_) {
                const float magnitude = mix_[scanned_] < 0 ? -mix_[scanned_] : mix_[scanned_];
                if (magnitude > peak_) peak_ = magnitude;
            }
        } else if (samples_.size() < total) {
            // Normalised to a comfortable peak and soft-limited into 16 bits.
            const float gain = 0.8f / peak_;
            std::size_t from = samples_.size();
            samples_.resize(std::min(total, from + kStretch));
            for (std::size_t i = from; i < samples_.size(); ++i)
                samples_[i] = static_cast<std::int16_t>(softLimit(mix_[i] * gain) * 32000.0f);
        } else {
            return false;
        }
        return true;
    }

    std::vector<std::int16_t> take() { return std::move(samples_); }

private:
    static constexpr std::size_t kStretch = 1 << 15;

    void mixIn(const Note& note) {
        const int lengthKey = static_cast<int>(std::lround(note.beats * 100));
        auto key = std::make_tuple(note.instrument, note.pitch, lengthKey);
        auto it = rendered_.find(key);
        if (it == rendered_.end()) {
            const Instrument& in = song_.instruments[static_cast<std::size_t>(note.instrument)];
            it = rendered_.emplace(key, renderNote(in, note.pitch, note.beats * secondsPerBeat_, sampleRate_)).first;
        }
        const std::size_t total = mix_.size();
        const auto start = static_cast<std::size_t>(note.beat * secondsPerBeat_ * static_cast<float>(sampleRate_));
        if (start >= total) return;
        const std::size_t n = std::min(it->second.size(), total - start);
        const float* source = it->second.data();
        float* target = mix_.data() + start;
        for (std::size_t i = 0; i < n; ++i) target[i] += source[i] * note.velocity;
    }

    Song song_;
    int sampleRate_;
    float secondsPerBeat_;
    std::vector<float> mix_;
    std::map<std::tuple<int, int, int>, std::vector<float>> rendered_;  // (instrument, pitch, length in 1/100 beats)
    std::size_t next_ = 0;     // notes mixed in
    std::size_t scanned_ = 0;  // samples looked at for the peak
    float peak_ = 1e-6f;
    std::vector<std::int16_t> samples_;
};

}  // namespace

std::vector<std::int16_t> render(const Song& song, int sampleRate) {
    Mixing mixing(song, sampleRate);
    while (mixing.step()) {
    }
    return mixing.take();
}

// Rendered a note or a stretch a piece: where there is no thread to make it on, the page's
// frames make it.
std::shared_ptr<const vx::AudioClip> clipOf(Song song, int sampleRate) {
    const std::size_t frames = sampleCount(song, sampleRate);
    std::string name = song.name;
    auto mixing = std::make_shared<Mixing>(std::move(song), sampleRate);
    vx::AudioClip::Pieces pieces{[mixing]() -> std::optional<std::vector<std::int16_t>> {
        if (mixing->step()) return std::nullopt;
        return mixing->take();
    }};
    return std::make_shared<const vx::AudioClip>(std::move(name), sampleRate, frames, std::move(pieces));
}

}  // namespace synth

}  // namespace vx::game
