/*
 * Plays a run's music as one long coroutine that steps through the track order, while a per-frame
 * check starts and stops the volume fades around a track change. The two meet in the audio source:
 * the sequence sets clips and waits, update() reads playing time and volume. A pause does not end
 * a track, because the wait also asks the run state whether the music is held. With soundIsOn
 * false, neither music nor effects are started.
 */
#include "game/audio/audio_manager.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "game/flow/run_state.h"

namespace vx::game {

const vx::Operations& AudioManager::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(PlayBackgroundMusic),
        VX_OPERATION(ScoreSound),
        VX_OPERATION(DeathSound),
    });
    return ops;
}

void AudioManager::awake() { inst = this; }

void AudioManager::PlayBackgroundMusic() {
    if (!soundIsOn) return;
    // A run that ended during a fade stopped it where the volume stood: every run's music starts
    // at full volume, with no fade under way.
    if (auto* music = backgroundMusic1.need()) music->volume = 1;
    // Left true by a fade that was cut off, this flag would keep update() from starting the next
    // fade-out.
    is_fad = false;
    startRoutine(Backgroundmusic_playing_sequencely());
}

void AudioManager::ScoreSound() {
    if (!soundIsOn) return;
    if (auto* source = scoreSound.need()) source->play();
}

void AudioManager::DeathSound() {
    if (!soundIsOn) return;
    if (auto* source = deathSound.need()) source->play();
}

void AudioManager::holdMusic() {
    if (auto* audio = inst.need())
        if (auto* music = audio->backgroundMusic1.need()) music->pause();
}

void AudioManager::releaseMusic() {
    if (auto* audio = inst.need())
        if (auto* music = audio->backgroundMusic1.need(); music && music->clip) music->unPause();
}

bool AudioManager::trackGoesOn() const {
    const vx::AudioSource* music = backgroundMusic1.get();
    return (music && music->isPlaying()) || runState().holdsMusic();
}

// Each entry must be a valid index and the sizes must match, but repeats pass: for three tracks
// {2, 0, 0} is accepted and {0, 1, 3} refused.
bool AudioManager::orderIsValid() const {
    const auto n = static_cast<int>(Backgroungmusic.size());
    if (n == 0 || list.size() != Backgroungmusic.size()) return false;
    return std::all_of(list.begin(), list.end(), [n](int i) { return i >= 0 && i < n; });
}

// Plays the order from a random place, wrapping around; it ends only when stopped.
vx::Routine AudioManager::Backgroundmusic_playing_sequencely() {
    if (!orderIsValid()) {
        spdlog::error("AudioManager: the music order does not cover the {} tracks", Backgroungmusic.size());
        co_return;
    }
    const int n = static_cast<int>(Backgroungmusic.size());
    int i = world().random().range(0, n);
    // The wrap keeps i below n when it is used, so the condition holds for good: with three
    // tracks, 2 is followed by 3, which becomes 0.
    while (i <= n) {
        if (i == n) i = 0;
        vx::AudioSource* music = backgroundMusic1.need();
        if (!music) co_return;
        music->clip = Backgroungmusic[static_cast<std::size_t>(list[static_cast<std::size_t>(i)])];
        music->play();
        while (trackGoesOn()) co_await vx::NextFrame{};
        ++i;
    }
}

vx::Routine AudioManager::StartFade(vx::Handle<vx::AudioSource> source, float duration, float targetVolume) {
    vx::AudioSource* first = source.get();
    if (!first) co_return;
    const float start = first->volume;
    double elapsed = 0;
    // The handle is looked up again after each wait, as the source may be gone by then. Fading 1
    // to 0 over 4 seconds gives 0.75 after one second; the last step assigns the target itself, so
    // the exact comparisons in update() hold.
    while (elapsed < duration) {
        elapsed += world().deltaTime();
        vx::AudioSource* s = source.get();
        if (!s) co_return;
        const float f = static_cast<float>(std::min(elapsed / duration, 1.0));
        s->volume = f >= 1 ? targetVolume : start + (targetVolume - start) * f;
        co_await vx::NextFrame{};
    }
}

// Fades out over a track's last seconds, and back in once the volume has reached 0.
void AudioManager::update() {
    vx::AudioSource* music = backgroundMusic1.get();
    if (!music) return;
    const double length = music->clip ? music->clip->length() : 0.0;
    if (music->time() > 0 && music->time() >= length - kFadeSeconds && !is_fad) {
        isfadout = startRoutine(StartFade(music, kFadeSeconds, 0));
        is_fad = true;
    }
    // Stopped before the fade-in starts below, so that two fades do not write the same volume.
    if (music->volume == 0 && isfadout != 0) stopRoutine(isfadout);
    if (music->volume <= 0 && is_fad) {
        isfadin = startRoutine(StartFade(music, kFadeSeconds, 1));
        is_fad = false;
    }
    if (music->volume == 1 && isfadin != 0) stopRoutine(isfadin);
}

}  // namespace vx::game
