#pragma once
// The one audio facade: one background music track and any number of sound effects. Files are
// found through the search paths; a file that cannot be found logs a line and plays nothing.
// The backend is chosen at start (NullAudio until one is set). Main thread only.

#include "engine/audio/audio_backend.h"

#include <cstdint>
#include <memory>
#include <string>

namespace eng {

class AudioEngine {
public:
    // Returned by playEffect when nothing was played.
    static constexpr uint32_t kNoEffect = 0;

    static AudioEngine* getInstance();

    // Null installs a fresh NullAudio. Effect ids start again at 1 and both volumes at 1.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend* getBackend() const { return m_backend.get(); }

    void playBackgroundMusic(const std::string& file, bool loop = false);
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    // Clamped to 0..1.
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const { return m_musicVolume; }

    // A new id: never 0 or 0xFFFFFFFF (callers keep all bits set for "nothing played") and
    // never one that still names a playing or paused effect. kNoEffect when nothing played.
    uint32_t playEffect(const std::string& file, bool loop = false);
    void stopEffect(uint32_t id);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    // Clamped to 0..1.
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return m_effectsVolume; }
    void preloadEffect(const std::string& file);
    void unloadEffect(const std::string& file);

    // Stops the music and every effect and releases all sound data.
    void end();

    // The id the next effect tries first, so tests can reach the wrap of the 32-bit ids.
    void setNextEffectIdForTests(uint32_t id) { m_nextId = id; }

private:
    AudioEngine();
    // False, with a log line, when the file cannot be found.
    bool resolve(const std::string& file, AudioSource& source) const;
    uint32_t takeEffectId();

    std::unique_ptr<AudioBackend> m_backend;
    uint32_t m_nextId = 1;
    float m_musicVolume = 1.0f;
    float m_effectsVolume = 1.0f;
};

} // namespace eng
