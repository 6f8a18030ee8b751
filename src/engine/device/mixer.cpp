#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <spdlog/spdlog.h>

#include "engine/device/mixer.h"

namespace vx::device {

// The output device and its context. A browser starts it suspended; the web backend resumes it
// at the player's first tap, click or key.
struct Mixer::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;

    Device() {
        device = alcOpenDevice(nullptr);
        if (device) context = alcCreateContext(device, nullptr);
        if (!context || !alcMakeContextCurrent(context)) throw std::runtime_error("no OpenAL output device");
    }
    ~Device() {
        alcMakeContextCurrent(nullptr);
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
    }
};

Mixer::Mixer(bool mute) {
    if (mute) return;  // muted: no device at all, so nothing can ever be heard
    try {
        device_ = std::make_unique<Device>();
    } catch (const std::exception& e) {
        spdlog::warn("no sound: {}", e.what());
        device_.reset();
    }
}

Mixer::~Mixer() {
    if (!device_) return;
    for (auto& [key, voice] : voices_) release(voice);
    for (auto& [key, buffer] : buffers_) alDeleteBuffers(1, &buffer.id);
}

// A clip's samples go to the device once; OpenAL plays them at the clip's own rate.
unsigned Mixer::bufferOf(const std::shared_ptr<const AudioClip>& clip) {
    auto& slot = buffers_[clip.get()];
    if (slot.id && slot.source.lock() == clip) return slot.id;
    if (!slot.id) alGenBuffers(1, &slot.id);
    slot.source = clip;
    alBufferData(slot.id, AL_FORMAT_MONO16, clip->samples.data(), ALsizei(clip->samples.size() * sizeof(std::int16_t)),
                 clip->sampleRate);
    return slot.id;
}

void Mixer::start(Voice& voice, const AudioSource& source) {
    if (!voice.id) alGenSources(1, &voice.id);
    alSourceStop(voice.id);
    voice.clip = source.clip;
    alSourcei(voice.id, AL_BUFFER, ALint(bufferOf(source.clip)));
    alSourcei(voice.id, AL_LOOPING, source.loop ? AL_TRUE : AL_FALSE);
    alSourcef(voice.id, AL_SEC_OFFSET, float(std::clamp(source.time(), 0.0, source.clip->length())));
    alSourcePlay(voice.id);
}

// Volume, pause and resume of a voice that is playing or paused.
void Mixer::follow(Voice& voice, const AudioSource& source) {
    if (!voice.id) return;
    alSourcef(voice.id, AL_GAIN, std::clamp(source.audibleVolume(), 0.0f, 1.0f));
    ALint state = 0;
    alGetSourcei(voice.id, AL_SOURCE_STATE, &state);
    if (source.isPaused() && state == AL_PLAYING) alSourcePause(voice.id);
    if (source.isPlaying() && state == AL_PAUSED) alSourcePlay(voice.id);
}

void Mixer::release(Voice& voice) {
    if (!voice.id) return;
    alSourceStop(voice.id);
    alSourcei(voice.id, AL_BUFFER, 0);
    alDeleteSources(1, &voice.id);
    voice.id = 0;
    voice.clip.reset();
}

void Mixer::sync(World& world) {
    if (!device_) return;
    auto* audio = world.find<Audio>();
    std::map<const AudioSource*, Voice> live;
    if (audio)
        for (AudioSource* source : audio->sources()) {
            auto found = voices_.find(source);
            Voice voice;
            if (found != voices_.end()) {
                if (found->second.source.get() == source) voice = std::exchange(found->second, Voice{});
                release(found->second);  // left over from a source destroyed at this address
                voices_.erase(found);
            }
            voice.source = source;
            bool heard = source->clip && (source->isPlaying() || source->isPaused());
            if (!heard) {
                release(voice);
            } else if (voice.playId != source->playId() || voice.clip != source->clip || !voice.id) {
                if (source->isPlaying()) start(voice, *source);
                voice.playId = source->playId();
            }
            follow(voice, *source);
            live.emplace(source, std::move(voice));
        }
    for (auto& [source, voice] : voices_) release(voice);  // sources that are gone
    voices_ = std::move(live);
    dropExpiredBuffers();
}

// A buffer is deleted once its clip is gone, which also means no voice plays it any more.
void Mixer::dropExpiredBuffers() {
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if (it->second.source.expired()) {
            alDeleteBuffers(1, &it->second.id);
            it = buffers_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace vx::device
