#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/device/mixer.h"
#include "engine/net/background.h"

namespace vx::device {

// The output device and its context. A browser starts it suspended; the web backend opens it at
// the player's first tap, click or key, and resumes it at each until it runs.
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

Mixer::Mixer(bool mute, bool deviceOnRequest) : mute_(mute), deviceOnRequest_(deviceOnRequest) {}

void Mixer::openDevice() {
    if (mute_ || opened_) return;
    opened_ = true;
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

Mixer::Buffer& Mixer::slotOf(const std::shared_ptr<const AudioClip>& clip) {
    Buffer& slot = buffers_[clip.get()];
    if (slot.source.lock() != clip) slot = {clip, slot.id};  // new, or a clip gone left its address
    return slot;
}

namespace {

constexpr auto kSamplesJobTime = std::chrono::milliseconds(4);

// A job that makes a few milliseconds' worth of the clip's samples and posts itself again until
// they are all made: a frame's job where jobs run in the frames.
BackgroundJobs::Job makingSamples(BackgroundJobs& jobs, std::shared_ptr<const AudioClip> clip) {
    return [&jobs, clip = std::move(clip)]() -> BackgroundJobs::Completion {
        auto end = std::chrono::steady_clock::now() + kSamplesJobTime;
        while (!clip->makePiece())
            if (std::chrono::steady_clock::now() >= end) return [&jobs, clip] { jobs.post(makingSamples(jobs, clip)); };
        return {};
    };
}

}  // namespace

void Mixer::askSamples(World& world, Buffer& slot, const std::shared_ptr<const AudioClip>& clip) {
    if (slot.asked || clip->ready()) return;
    slot.asked = true;
    auto* jobs = world.find<BackgroundJobs>();
    if (!jobs) {
        clip->samples();
        return;
    }
    jobs->post(makingSamples(*jobs, clip));
}

// A clip's samples go to the device once; OpenAL plays them at the clip's own rate.
unsigned Mixer::bufferOf(World& world, const std::shared_ptr<const AudioClip>& clip) {
    Buffer& slot = slotOf(clip);
    if (slot.filled) return slot.id;
    if (!clip->ready()) {
        askSamples(world, slot, clip);
        return 0;
    }
    if (!slot.id) alGenBuffers(1, &slot.id);
    const std::vector<std::int16_t>& samples = clip->samples();
    alBufferData(slot.id, AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * sizeof(std::int16_t)), clip->sampleRate);
    slot.filled = true;
    return slot.id;
}

// Where the clip's samples are still to come, the voice falls silent and has no OpenAL source:
// sync starts it again each frame until they are there.
void Mixer::start(World& world, Voice& voice, const AudioSource& source) {
    unsigned buffer = bufferOf(world, source.clip);
    if (!buffer) {
        release(voice);
        return;
    }
    if (!voice.id) alGenSources(1, &voice.id);
    alSourceStop(voice.id);
    voice.clip = source.clip;
    alSourcei(voice.id, AL_BUFFER, ALint(buffer));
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

// The first frame goes on screen before any sound: opening the device may wait on a sound
// server, and making the samples of the clips to come takes a worker a while. Muted, neither
// ever happens, so nothing can ever be heard.
void Mixer::sync(World& world) {
    if (mute_ || ++syncs_ == 1) return;
    auto* audio = world.find<Audio>();
    if (syncs_ == 2) {
        if (!deviceOnRequest_) openDevice();
        if ((device_ || !opened_) && audio)
            for (const auto& clip : audio->upcoming)
                if (clip) askSamples(world, slotOf(clip), clip);
    }
    if (!device_) return;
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
                if (source->isPlaying()) start(world, voice, *source);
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
            if (it->second.id) alDeleteBuffers(1, &it->second.id);
            it = buffers_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace vx::device
