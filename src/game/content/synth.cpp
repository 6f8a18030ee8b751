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

// The most samples of one voice, or of the mix, that a piece of the work goes through: where the
// pieces run in a page's frames, a held chord of a few seconds made in one go was a long frame.
constexpr std::size_t kStretch = 1 << 13;

// One voice of a note, added into the note's samples a stretch at a time: the oscillators,
// the filter and the envelope carry on from one stretch to the next as in a single pass.
class Voice {
public:
    Voice(const Instrument& in, int pitch, const std::array<Segment, 4>& segments, int sampleRate)
        : in_(in), pitch_(pitch), segments_(segments), sampleRate_(sampleRate),
          table_(in.wave == Wave::Noise ? nullptr : waveTable(in.wave).data()), detuneRatio_(std::exp2(in.detune / 1200.0f)),
          smoothing_(std::clamp(in.brightness, 0.01f, 1.0f)), noise_(0x9E3779B9u ^ static_cast<std::uint32_t>(pitch)) {}

    void addInto(float* samples, std::size_t from, std::size_t to) {
        const std::size_t sweepEnd = segments_[1].end;
        constexpr std::size_t kBlock = 32;  // a falling drum pitch is recomputed once a block
        // Locals in the loop: the compiler cannot tell the samples from the members.
        std::uint32_t noise = noise_, phase = phase_, phase2 = phase2_, step = step_, step2 = step2_;
        float filtered = filtered_, level = level_, slope = slope_;
        std::size_t segment = segment_, segmentStart = segmentStart_;
        for (std::size_t i = from; i < to; ++i) {
            if (i % kBlock == 0) {
                float hz = frequency(static_cast<float>(pitch_));
                if (in_.pitchDrop > 0 && i < sweepEnd)
                    hz = frequency(static_cast<float>(pitch_) + in_.pitchDrop * (1 - static_cast<float>(i) / static_cast<float>(sweepEnd)));
                step = phaseStep(hz, sampleRate_);
                step2 = phaseStep(hz * detuneRatio_, sampleRate_);
            }
            while (segment < segments_.size() && i >= segments_[segment].end) segmentStart = segments_[segment++].end;
            if (i == segmentStart && segment < segments_.size()) {
                const float span = static_cast<float>(std::max<std::size_t>(segments_[segment].end - segmentStart, 1));
                level = segment == 0 ? 0.0f : segments_[segment - 1].level;
                slope = (segments_[segment].level - level) / span;
            }
            float sample;
            if (!table_) {
                noise = noise * 1664525u + 1013904223u;
                sample = static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1;
            } else {
                sample = table_[phase >> (32 - kTableBits)];
                if (in_.detune != 0) sample = 0.5f * (sample + table_[phase2 >> (32 - kTableBits)]);
            }
            filtered += smoothing_ * (sample - filtered);
            samples[i] += filtered * level * in_.gain;
            level += slope;
            phase += step;
            phase2 += step2;
        }
        noise_ = noise, phase_ = phase, phase2_ = phase2, step_ = step, step2_ = step2;
        filtered_ = filtered, level_ = level, slope_ = slope;
        segment_ = segment, segmentStart_ = segmentStart;
    }

private:
    const Instrument& in_;
    int pitch_;
    std::array<Segment, 4> segments_;
    int sampleRate_;
    const float* table_;  // none: noise
    float detuneRatio_;
    float smoothing_;  // the low-pass coefficient: 1 passes everything, smaller values smooth the wave's edges
    std::uint32_t noise_;
    std::uint32_t phase_ = 0, phase2_ = 0, step_ = 0, step2_ = 0;
    float filtered_ = 0, level_ = 0, slope_ = 0;
    std::size_t segment_ = 0, segmentStart_ = 0;
};

// A note made a stretch of one voice at a time.
class NoteMaking {
public:
    NoteMaking(const Instrument& in, int pitch, float seconds, int sampleRate)
        : in_(in), pitch_(pitch), sampleRate_(sampleRate),
          segments_(envelopeSegments(in, std::max(seconds, in.attack), sampleRate)), samples_(segments_.back().end, 0.0f) {}

    // Makes the next stretch; false once the note is whole.
    bool step() {
        if (voiceIndex_ == in_.voicing.size()) return false;
        if (!voice_) voice_.emplace(in_, pitch_ + in_.voicing[voiceIndex_], segments_, sampleRate_);
        const std::size_t end = std::min(samples_.size(), made_ + kStretch);
        voice_->addInto(samples_.data(), made_, end);
        made_ = end;
        if (made_ == samples_.size()) {
            voice_.reset();
            made_ = 0;
            ++voiceIndex_;
        }
        return true;
    }

    std::vector<float> take() { return std::move(samples_); }

private:
    const Instrument& in_;
    int pitch_;
    int sampleRate_;
    std::array<Segment, 4> segments_;
    std::vector<float> samples_;
    std::size_t voiceIndex_ = 0;  // voices whole
    std::optional<Voice> voice_;  // the voice being made
    std::size_t made_ = 0;        // its samples made
};

}  // namespace

std::vector<float> renderNote(const Instrument& in, int pitch, float seconds, int sampleRate) {
    NoteMaking making(in, pitch, seconds, sampleRate);
    while (making.step()) {
    }
    return making.take();
}

std::size_t sampleCount(const Song& song, int sampleRate) {
    return static_cast<std::size_t>(song.lengthBeats * (60.0f / song.bpm) * static_cast<float>(sampleRate));
}

namespace {

// A song mixed a note at a time (a note heard for the first time made a stretch at a time), then
// scanned for its peak and turned into 16 bits a stretch at a time, so that the work can be cut
// into pieces.
class Mixing {
public:
    Mixing(Song song, int sampleRate)
        : song_(std::move(song)), sampleRate_(sampleRate), secondsPerBeat_(60.0f / song_.bpm),
          mix_(sampleCount(song_, sampleRate), 0.0f) {}

    // Does the next bit of the work; false once the samples are whole.
    bool step() {
        const std::size_t total = mix_.size();
        if (making_) {
            if (making_->step()) return true;
            const Note& note = song_.notes[next_ - 1];
            add(note, rendered_.emplace(keyOf(note), making_->take()).first->second);
            making_.reset();
        } else if (next_ < song_.notes.size()) {
            mixInOrStartMaking(song_.notes[next_++]);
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
            samples_.reserve(total);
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
    using Key = std::tuple<int, int, int>;  // (instrument, pitch, length in 1/100 beats)

    static Key keyOf(const Note& note) {
        return {note.instrument, note.pitch, static_cast<int>(std::lround(note.beats * 100))};
    }

    // A note heard before is added at once; a new one is made first, over the next pieces.
    void mixInOrStartMaking(const Note& note) {
        auto it = rendered_.find(keyOf(note));
        if (it != rendered_.end()) return add(note, it->second);
        const Instrument& in = song_.instruments[static_cast<std::size_t>(note.instrument)];
        making_.emplace(in, note.pitch, note.beats * secondsPerBeat_, sampleRate_);
    }

    void add(const Note& note, const std::vector<float>& rendered) {
        const std::size_t total = mix_.size();
        const auto start = static_cast<std::size_t>(note.beat * secondsPerBeat_ * static_cast<float>(sampleRate_));
        if (start >= total) return;
        const std::size_t n = std::min(rendered.size(), total - start);
        const float* source = rendered.data();
        float* target = mix_.data() + start;
        for (std::size_t i = 0; i < n; ++i) target[i] += source[i] * note.velocity;
    }

    Song song_;
    int sampleRate_;
    float secondsPerBeat_;
    std::vector<float> mix_;
    std::map<Key, std::vector<float>> rendered_;
    std::size_t next_ = 0;               // notes mixed in, or (the last) being made
    std::optional<NoteMaking> making_;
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
