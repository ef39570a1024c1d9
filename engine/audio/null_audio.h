#pragma once
// The backend of tests and headless runs: plays nothing, records every call in order, and keeps
// the state a listener would hear: the music track and whether it plays, and each effect id as
// playing or paused until it is stopped.

#include "engine/audio/audio_backend.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace eng {

struct AudioCall {
    enum class Kind {
        PlayMusic,
        StopMusic,
        PauseMusic,
        ResumeMusic,
        SetMusicVolume,
        PlayEffect,
        StopEffect,
        StopAllEffects,
        PauseAllEffects,
        ResumeAllEffects,
        SetEffectsVolume,
        PreloadEffect,
        UnloadEffect,
        End,
    };
    Kind kind;
    // The file as named and as found, for plays, preloads and unloads.
    std::string file;
    std::string path;
    bool loop = false;
    // The volume set, or for a play the volume in force for its kind.
    float volume = 1.0f;
    // The effect played or stopped.
    uint32_t id = 0;
    // For StopMusic: the track's data may be dropped.
    bool releaseData = false;
};

class NullAudio : public AudioBackend {
public:
    enum class EffectState { Playing, Paused };

    const std::vector<AudioCall>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    // Every effect started and not stopped; a non-looping effect never ends by itself here.
    const std::map<uint32_t, EffectState>& effects() const { return m_effects; }
    // The track last played, "" once stopped.
    const std::string& musicFile() const { return m_musicFile; }
    bool isBackgroundMusicPaused() const { return m_musicPaused; }
    const std::set<std::string>& preloaded() const { return m_preloaded; }

    void playBackgroundMusic(const AudioSource& source, bool loop) override;
    void stopBackgroundMusic(bool releaseData) override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    bool isBackgroundMusicPlaying() const override;
    void setBackgroundMusicVolume(float volume) override;

    bool playEffect(uint32_t id, const AudioSource& source, bool loop) override;
    void stopEffect(uint32_t id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override;
    void preloadEffect(const AudioSource& source) override;
    void unloadEffect(const AudioSource& source) override;
    bool isEffectActive(uint32_t id) const override;

    void end() override;

private:
    AudioCall& record(AudioCall::Kind kind);

    std::vector<AudioCall> m_calls;
    std::map<uint32_t, EffectState> m_effects;
    std::set<std::string> m_preloaded;
    std::string m_musicFile;
    bool m_musicPaused = false;
    float m_musicVolume = 1.0f;
    float m_effectsVolume = 1.0f;
};

} // namespace eng
