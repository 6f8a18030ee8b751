// Sound for the desktop and web backends: the world's audio sources mirrored on OpenAL sources
// (play, pause, resume, stop, position, and volume as the source's times the global one). A
// source whose clip's samples are still being made starts once they are, where the source then
// stands. Without an audio device it stays silent, and makes no samples. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine/audio/audio.h"
#include "engine/core/scene.h"

namespace vx::device {

class Mixer {
public:
    // deviceOnRequest: the backend opens the device itself (openDevice), as a page may only at
    // the player's first touch; the clips' samples are still made from the second frame on.
    explicit Mixer(bool mute, bool deviceOnRequest = false);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Once a frame, before it is drawn. The sound starts with the second frame: the device is
    // opened (unless on request) and the samples of the world's upcoming clips made on its
    // background worker.
    void sync(World& world);
    // Opens the output device, once; muted, never. Sources playing by then start where they stand.
    void openDevice();

private:
    struct Buffer {
        std::weak_ptr<const AudioClip> source;
        unsigned id = 0;
        bool filled = false;  // with the clip's samples
        bool asked = false;   // the clip's samples asked of the worker
    };
    struct Voice {
        Handle<AudioSource> source;
        std::shared_ptr<const AudioClip> clip;
        std::uint64_t playId = 0;
        unsigned id = 0;  // the OpenAL source; 0 until first heard
    };
    Buffer& slotOf(const std::shared_ptr<const AudioClip>& clip);
    // Has the clip's samples made on the world's worker, unless they are or have been asked for.
    void askSamples(World& world, Buffer& slot, const std::shared_ptr<const AudioClip>& clip);
    // 0 while the clip's samples are still to come.
    unsigned bufferOf(World& world, const std::shared_ptr<const AudioClip>& clip);
    void start(World& world, Voice& voice, const AudioSource& source);
    void follow(Voice& voice, const AudioSource& source);
    void release(Voice& voice);
    void dropExpiredBuffers();

    struct Device;
    std::unique_ptr<Device> device_;
    std::map<const AudioClip*, Buffer> buffers_;
    std::map<const AudioSource*, Voice> voices_;
    bool mute_;
    bool deviceOnRequest_;
    bool opened_ = false;
    long syncs_ = 0;
};

}  // namespace vx::device
