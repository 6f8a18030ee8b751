// Sound for the desktop and web backends: the world's audio sources mirrored on OpenAL sources
// (play, pause, resume, stop, position, and volume as the source's times the global one).
// Without an audio device it stays silent. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine/audio/audio.h"
#include "engine/core/scene.h"

namespace vx::device {

class Mixer {
public:
    explicit Mixer(bool mute);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    void sync(World& world);

private:
    struct Buffer {
        std::weak_ptr<const AudioClip> source;
        unsigned id = 0;
    };
    struct Voice {
        Handle<AudioSource> source;
        std::shared_ptr<const AudioClip> clip;
        std::uint64_t playId = 0;
        unsigned id = 0;  // the OpenAL source; 0 until first heard
    };
    unsigned bufferOf(const std::shared_ptr<const AudioClip>& clip);
    void start(Voice& voice, const AudioSource& source);
    void follow(Voice& voice, const AudioSource& source);
    void release(Voice& voice);
    void dropExpiredBuffers();

    struct Device;
    std::unique_ptr<Device> device_;
    std::map<const AudioClip*, Buffer> buffers_;
    std::map<const AudioSource*, Voice> voices_;
};

}  // namespace vx::device
