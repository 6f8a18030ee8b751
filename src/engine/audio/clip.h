// A sound: mono 16-bit samples at a sample rate, with a name. The samples are given, or made on
// first need by a function (music that content synthesises): the length is known from the start
// either way, which is all the headless backend needs; the backends with sound play the samples
// once they are made, and may have them made on a worker thread ahead of need.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vx {

class AudioClip {
public:
    using Maker = std::function<std::vector<std::int16_t>()>;

    std::string name;
    int sampleRate = 44100;

    AudioClip() = default;  // silent
    AudioClip(std::string called, int rate, std::vector<std::int16_t> samples);
    // `frames` samples, which `make` gives on first need.
    AudioClip(std::string called, int rate, std::size_t frames, Maker make);
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    double length() const { return sampleRate > 0 ? static_cast<double>(frames_) / sampleRate : 0.0; }
    // Whether the samples are made. Any thread.
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    // The samples: made now on this thread unless they are, or another thread is making them (then
    // once it is done). Any thread.
    const std::vector<std::int16_t>& samples() const;

private:
    std::size_t frames_ = 0;
    Maker make_;
    mutable std::once_flag made_;
    mutable std::atomic<bool> ready_{true};
    mutable std::vector<std::int16_t> samples_;
};

}  // namespace vx
