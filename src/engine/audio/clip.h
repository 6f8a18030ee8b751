// A sound: mono 16-bit samples at a sample rate, with a name. The samples are given, or made on
// first need by a function (music that content synthesises), at once or a piece at a time: the
// length is known from the start either way, which is all the headless backend needs; the
// backends with sound play the samples once they are made, and may have them made ahead of need
// on a worker thread, or a piece a frame where there is none.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vx {

class AudioClip {
public:
    using Maker = std::function<std::vector<std::int16_t>()>;
    // Each call of next makes a piece more of the samples; the last gives them all.
    struct Pieces {
        std::function<std::optional<std::vector<std::int16_t>>()> next;
    };

    std::string name;
    int sampleRate = 44100;

    AudioClip() = default;  // silent
    AudioClip(std::string called, int rate, std::vector<std::int16_t> samples);
    // `frames` samples, which `make` gives on first need.
    AudioClip(std::string called, int rate, std::size_t frames, Maker make);
    AudioClip(std::string called, int rate, std::size_t frames, Pieces make);
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    double length() const { return sampleRate > 0 ? static_cast<double>(frames_) / sampleRate : 0.0; }
    // Whether the samples are made. Any thread.
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    // The samples: made now on this thread unless they are, or another thread is making them (then
    // once it is done). Any thread.
    const std::vector<std::int16_t>& samples() const;
    // Makes the next piece of the samples unless they are made; true once they are. Any thread.
    bool makePiece() const;

private:
    std::size_t frames_ = 0;
    mutable Pieces make_;
    mutable std::mutex making_;
    mutable std::atomic<bool> ready_{true};
    mutable std::vector<std::int16_t> samples_;
};

}  // namespace vx
