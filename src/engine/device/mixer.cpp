#include <algorithm>
#include <cmath>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <spdlog/spdlog.h>

#include "engine/desktop/desktop.h"

namespace vx::desktop {

Mixer::Mixer(bool mute) {
    if (mute) return;  // muted: no device at all, so nothing can ever be heard
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(rate_, AUDIO_S16SYS, 2, 1024) != 0) {
        spdlog::warn("no sound: {}", Mix_GetError());
        return;
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    if (format != AUDIO_S16SYS || channels != 2) {
        spdlog::warn("no sound: the device gives an unexpected sample format");
        Mix_CloseAudio();
        return;
    }
    rate_ = frequency;
    Mix_AllocateChannels(32);
    open_ = true;
}

Mixer::~Mixer() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
}

// Mono clips at their own rate become interleaved stereo at the device's rate, once per clip.
const Mixer::Samples& Mixer::samplesOf(const std::shared_ptr<const AudioClip>& clip) {
    auto& slot = samples_[clip.get()];
    if (slot.source.lock() == clip) return slot;
    slot.source = clip;
    slot.stereo.clear();
    double step = double(clip->sampleRate) / rate_;
    std::size_t frames = clip->samples.empty() ? 0 : std::size_t(clip->samples.size() / step);
    slot.stereo.resize(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        double at = i * step;
        std::size_t j = std::min(std::size_t(at), clip->samples.size() - 1), k = std::min(j + 1, clip->samples.size() - 1);
        double f = at - j;
        auto v = std::int16_t(std::lround(clip->samples[j] * (1 - f) + clip->samples[k] * f));
        slot.stereo[2 * i] = slot.stereo[2 * i + 1] = v;
    }
    return slot;
}

bool Mixer::owns(const Voice& voice) const {
    return voice.channel >= 0 && Mix_GetChunk(voice.channel) == voice.chunk.get() && Mix_Playing(voice.channel);
}

void Mixer::stop(Voice& voice) {
    if (owns(voice)) Mix_HaltChannel(voice.channel);
    voice.channel = -1;
}

void Mixer::start(Voice& voice, const AudioSource& source) {
    stop(voice);
    voice.clip = source.clip;
    const Samples& samples = samplesOf(source.clip);
    std::size_t from = std::min(samples.stereo.size() / 2, std::size_t(std::max(0.0, source.time()) * rate_));
    if (from * 2 >= samples.stereo.size()) return;
    voice.chunk = std::make_unique<Mix_Chunk>();
    voice.chunk->allocated = 0;
    voice.chunk->abuf = reinterpret_cast<Uint8*>(const_cast<std::int16_t*>(samples.stereo.data() + from * 2));
    voice.chunk->alen = Uint32((samples.stereo.size() - from * 2) * sizeof(std::int16_t));
    voice.chunk->volume = MIX_MAX_VOLUME;
    voice.channel = Mix_PlayChannel(-1, voice.chunk.get(), source.loop ? -1 : 0);
}

void Mixer::sync(World& world) {
    if (!open_) return;
    auto* audio = world.find<Audio>();
    std::map<const AudioSource*, Voice> live;
    if (audio)
        for (AudioSource* source : audio->sources()) {
            auto found = voices_.find(source);
            Voice voice;
            if (found != voices_.end() && found->second.source.get() == source) voice = std::move(found->second);
            if (found != voices_.end()) voices_.erase(found);
            voice.source = source;
            bool heard = source->clip && (source->isPlaying() || source->isPaused());
            if (!heard) {
                stop(voice);
            } else if (voice.playId != source->playId() || voice.clip != source->clip || voice.channel < 0) {
                if (source->isPlaying()) start(voice, *source);
                voice.playId = source->playId();
            }
            if (owns(voice)) {
                Mix_Volume(voice.channel, int(std::lround(std::clamp(source->audibleVolume(), 0.0f, 1.0f) * MIX_MAX_VOLUME)));
                bool paused = Mix_Paused(voice.channel);
                if (source->isPaused() && !paused) Mix_Pause(voice.channel);
                if (source->isPlaying() && paused) Mix_Resume(voice.channel);
            }
            live.emplace(source, std::move(voice));
        }
    for (auto& [source, voice] : voices_) stop(voice);  // sources that are gone
    voices_ = std::move(live);
    for (auto it = samples_.begin(); it != samples_.end();)
        it = it->second.source.expired() ? samples_.erase(it) : std::next(it);
}

}  // namespace vx::desktop
