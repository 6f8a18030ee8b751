#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>

namespace vx {

// ---- AudioSource ----

void AudioSource::play() {
    playing_ = true;
    paused_ = false;
    time_ = 0;
    ++playId_;
}

void AudioSource::pause() {
    if (playing_) paused_ = true;
}

void AudioSource::unPause() { paused_ = false; }

void AudioSource::stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0;
}

void AudioSource::setTime(double seconds) {
    double length = clip ? clip->length() : 0.0;
    time_ = std::clamp(seconds, 0.0, length);
    ++playId_;
}

float AudioSource::audibleVolume() const {
    const Audio* audio = world().find<Audio>();
    return volume * (audio ? audio->volume : 1.0f);
}

void AudioSource::awake() { world().service<Audio>().sources_.push_back(this); }

void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() {
    if (auto* audio = world().find<Audio>()) std::erase(audio->sources_, this);
}

void AudioSource::advance(double dt) {
    if (!isPlaying()) return;
    double length = clip ? clip->length() : 0.0;
    time_ += dt;
    // Summed frame times drift a hair short (120 frames of 1/60 s < 2 s), hence the nanosecond of slack.
    if (time_ + 1e-9 < length) return;
    if (loop && length > 0) {
        time_ = std::fmod(time_, length);
        if (time_ + 1e-9 >= length) time_ = 0;
        return;
    }
    stop();
}

// ---- Audio ----

Audio::Audio(World& world) : world_(world), system_(world.addSystem<&Audio::frame>(SystemOrder::Audio, *this)) {}

void Audio::frame() {
    double dt = world_.unscaledDeltaTime();
    for (std::size_t i = 0; i < sources_.size(); ++i) sources_[i]->advance(dt);
}

}  // namespace vx
