// The music and the two sounds of a run: tracks in a shuffled order that starts at a random
// place and wraps, 4-second fades at each track change, a sequence that holds while the run is
// paused, offered a continue or under the exit dialog, and the point and death sounds.
// Fades count scaled time (they stand still at time scale 0); playback runs on unscaled time.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/instance_slot.h"
#include "engine/core/scene.h"

namespace vx::game {

class AudioManager final : public vx::Component {
    VX_COMPONENT(AudioManager)
public:
    static inline vx::InstanceSlot<AudioManager> inst;

    vx::Handle<vx::AudioSource> backgroundMusic1;
    vx::Handle<vx::AudioSource> scoreSound;
    vx::Handle<vx::AudioSource> deathSound;
    std::vector<std::shared_ptr<const vx::AudioClip>> Backgroungmusic;
    vx::RoutineId isfadout = 0;
    vx::RoutineId isfadin = 0;
    bool is_fad = false;
    std::vector<int> list;
    bool soundIsOn = true;

    static constexpr float kFadeSeconds = 4;

    void PlayBackgroundMusic();
    void ScoreSound();
    void DeathSound();
    vx::Routine StartFade(vx::Handle<vx::AudioSource> source, float duration, float targetVolume);

    // The one place the run holds its music (continue offer, pause button, exit dialog) and lets
    // it go on; the sequence keeps its track while runState() says the music is held.
    static void holdMusic();
    static void releaseMusic();  // a source without a clip has nothing to resume

    const vx::Operations& operations() const override;

protected:
    void awake() override;
    void update() override;

private:
    vx::Routine Backgroundmusic_playing_sequencely();
    // The track is not over while it plays or while the run holds it (continue, pause, exit dialog).
    bool trackGoesOn() const;
    bool orderIsValid() const;
};

}  // namespace vx::game
