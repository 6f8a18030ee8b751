// A sound: mono 16-bit samples at a sample rate, with a name. Content synthesises them; the
// headless backend only needs the length, the desktop backend plays the samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<std::int16_t> samples;
    double length() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0; }
};

}  // namespace vx
