#pragma once
// What plays the sound. The AudioEngine facade resolves files and hands out effect ids; a
// backend only plays. NullAudio (tests, headless runs) plays nothing and records; a device
// backend lives in host/.

#include <cstdint>
#include <string>

namespace eng {

struct AudioSource {
    // As the caller named it ("effect/click.mp3").
    std::string name;
    // Found through the search paths; the file exists.
    std::string path;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual void playBackgroundMusic(const AudioSource& source, bool loop) = 0;
    // releaseData: the track's decoded data may be dropped too.
    virtual void stopBackgroundMusic(bool releaseData) = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    virtual bool isBackgroundMusicPlaying() const = 0;
    // 0 to 1.
    virtual void setBackgroundMusicVolume(float volume) = 0;

    // `id` is chosen by the facade; false when the effect could not be started.
    virtual bool playEffect(uint32_t id, const AudioSource& source, bool loop) = 0;
    virtual void stopEffect(uint32_t id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    // 0 to 1.
    virtual void setEffectsVolume(float volume) = 0;
    virtual void preloadEffect(const AudioSource& source) = 0;
    virtual void unloadEffect(const AudioSource& source) = 0;
    // Whether id still names an effect that is playing or paused.
    virtual bool isEffectActive(uint32_t id) const = 0;

    // Stops everything and releases every sound's data.
    virtual void end() = 0;
};

} // namespace eng
