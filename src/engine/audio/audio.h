// Sound as a model: sources that play clips, and the Audio service with the global volume. The
// service advances every playing source in Phase::Animation on UNSCALED time, so music keeps its
// clock whatever the time scale; the desktop backend mirrors the sources on its mixer channels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/clip.h"
#include "engine/core/scene.h"

namespace vx {

class AudioSource final : public Component {
    VX_COMPONENT(AudioSource)
public:
    std::shared_ptr<const AudioClip> clip;
    float volume = 1;
    bool loop = false;

    void play();  // from the start of the clip
    void pause();
    void unPause();  // a stopped source stays stopped
    void stop();     // back to the start
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return playing_ && paused_; }
    double time() const { return time_; }  // playback position, seconds
    void setTime(double seconds);
    // Changes on every play() and setTime(), so a backend knows to restart its channel there.
    std::uint64_t playId() const { return playId_; }
    // What the listener hears: this volume times the global one.
    float audibleVolume() const;

protected:
    void awake() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class Audio;
    void advance(double dt);
    double time_ = 0;
    std::uint64_t playId_ = 0;
    bool playing_ = false;
    bool paused_ = false;
};

class Audio final : public Service {
public:
    explicit Audio(World& world);

    float volume = 1;  // global; 0 while an advert shows
    // Clips the scene will play, in the order it first wants them: a backend with sound has the
    // samples of those made on need (AudioClip) made ahead of it, once its first frame is up.
    std::vector<std::shared_ptr<const AudioClip>> upcoming;

    const std::vector<AudioSource*>& sources() const { return sources_; }

private:
    friend class AudioSource;
    void frame();

    World& world_;
    std::vector<AudioSource*> sources_;
    SystemHandle system_;
};

}  // namespace vx
