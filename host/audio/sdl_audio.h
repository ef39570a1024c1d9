#pragma once
// The audio device backend on SDL2_mixer: the music track as one Mix_Music, effects as chunks
// cached by path and played on mixer channels. Each channel remembers the id and chunk it was
// last started with, so an id names its channel only while that very play is still going: a
// finished effect's channel taken by another sound no longer answers to the old id.
// One instance at a time (it owns the mixer); main thread only.

#include "engine/audio/audio_backend.h"

#include <SDL_mixer.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {

class SdlAudio : public eng::AudioBackend {
public:
    // Mixer channels, so this many effects can sound at once.
    static constexpr int kChannels = 32;

    // Opens the default audio device (SDL_AUDIODRIVER may choose the driver). Null, with
    // SDL's reason in `error`, when there is no device to play on.
    static std::unique_ptr<SdlAudio> open(std::string& error);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void playBackgroundMusic(const eng::AudioSource& source, bool loop) override;
    void stopBackgroundMusic(bool releaseData) override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    bool isBackgroundMusicPlaying() const override;
    void setBackgroundMusicVolume(float volume) override;

    bool playEffect(uint32_t id, const eng::AudioSource& source, bool loop) override;
    void stopEffect(uint32_t id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override;
    void preloadEffect(const eng::AudioSource& source) override;
    void unloadEffect(const eng::AudioSource& source) override;
    bool isEffectActive(uint32_t id) const override;

    void end() override;

    // How many effect sounds are decoded and kept.
    size_t cachedEffectCount() const { return m_chunks.size(); }

private:
    struct Channel {
        uint32_t id = 0;
        Mix_Chunk* chunk = nullptr;
    };

    SdlAudio();
    // The decoded sound of the file, loaded once; null with a log line when it cannot be.
    Mix_Chunk* chunkFor(const eng::AudioSource& source);
    // The channel still playing (or paused in) the effect `id`, or -1.
    int channelOf(uint32_t id) const;
    void haltChannel(int channel);
    void freeMusic();

    std::map<std::string, Mix_Chunk*> m_chunks; // by path
    std::vector<Channel> m_channels;
    Mix_Music* m_music = nullptr;
    std::string m_musicPath;
};

} // namespace host
