#include "engine/audio/clip.h"

#include <utility>

#include "engine/core/assert.h"

namespace vx {

AudioClip::AudioClip(std::string called, int rate, std::vector<std::int16_t> samples)
    : name(std::move(called)), sampleRate(rate), frames_(samples.size()), samples_(std::move(samples)) {}

AudioClip::AudioClip(std::string called, int rate, std::size_t frames, Maker make)
    : AudioClip(std::move(called), rate, frames, Pieces{[make = std::move(make)] { return std::optional(make()); }}) {}

AudioClip::AudioClip(std::string called, int rate, std::size_t frames, Pieces make)
    : name(std::move(called)), sampleRate(rate), frames_(frames), make_(std::move(make)), ready_(false) {}

const std::vector<std::int16_t>& AudioClip::samples() const {
    while (!makePiece()) {
    }
    return samples_;
}

bool AudioClip::makePiece() const {
    if (ready()) return true;
    std::lock_guard lock(making_);
    if (ready()) return true;  // made by another thread meanwhile
    std::optional<std::vector<std::int16_t>> made = make_.next();
    if (!made) return false;
    samples_ = std::move(*made);
    if (!VX_ASSERT(samples_.size() == frames_, "a clip's maker gives as many samples as the clip said"))
        samples_.resize(frames_);
    make_ = {};  // what it kept to make them
    ready_.store(true, std::memory_order_release);
    return true;
}

}  // namespace vx
