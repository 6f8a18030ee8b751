#include "audio/audio_manager.h"

const vx::Operations& AudioManager::operations() const {
    static const vx::Operations ops = vx::operationsOf<AudioManager>({
        {"PlayBackgroundMusic", &AudioManager::PlayBackgroundMusic},
        {"ScoreSound", &AudioManager::ScoreSound},
        {"DeathSound", &AudioManager::DeathSound},
    });
    return ops;
}

void AudioManager::awake() { inst = this; }
void AudioManager::update() {}
void AudioManager::PlayBackgroundMusic() {}
void AudioManager::ScoreSound() {}
void AudioManager::DeathSound() {}
vx::Routine AudioManager::StartFade(vx::Handle<vx::AudioSource>, float, float) { co_return; }
vx::Routine AudioManager::Backgroundmusic_playing_sequencely() { co_return; }
