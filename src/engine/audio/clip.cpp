#include "engine/audio/clip.h"

#include <utility>

#include "engine/core/assert.h"

namespace vx {

AudioClip::AudioClip(std::string called, int rate, std::vector<std::int16_t> samples)
    : name(std::move(called)), sampleRate(rate), frames_(samples.size()), samples_(std::move(samples)) {}

AudioClip::AudioClip(std::string called, int rate, std::size_t frames, Maker make)
    : name(std::move(called)), sampleRate(rate), frames_(frames), make_(std::move(make)), ready_(false) {}

const std::vector<std::int16_t>& AudioClip::samples() const {
    if (!ready()) {
        std::call_once(made_, [this] {
            samples_ = make_();
            if (!VX_ASSERT(samples_.size() == frames_, "a clip's maker gives as many samples as the clip said"))
                samples_.resize(frames_);
            ready_.store(true, std::memory_order_release);
        });
    }
    return samples_;
}

}  // namespace vx
