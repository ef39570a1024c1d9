#include "host/audio/sdl_audio.h"

#include "engine/core/log.h"

#include <SDL.h>
#include <alsa/error.h>

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// CD rate, 16-bit stereo; 1024 frames a buffer keeps a click within about 23 ms of its tap.
constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
constexpr int kBufferFrames = 1024;

int mixerVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

void dropAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes lines of its own to stderr while SDL looks for a device ("cannot find card '0'",
// "Unknown PCM default"); SDL's error already says why none opened, so they are dropped.
class QuietAlsa {
public:
    QuietAlsa() { snd_lib_error_set_handler(dropAlsaError); }
    ~QuietAlsa() { snd_lib_error_set_handler(nullptr); }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;
};

} // namespace

std::unique_ptr<SdlAudio> SdlAudio::open(std::string& error) {
    const QuietAlsa quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, kOutputChannels, kBufferFrames) != 0) {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // Without the decoder the device still plays other formats; each MP3 then logs its failure.
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
        eng::log("SdlAudio: no MP3 decoder: %s", Mix_GetError());
    }
    Mix_AllocateChannels(kChannels);
    return std::unique_ptr<SdlAudio>(new SdlAudio());
}

SdlAudio::SdlAudio() : m_channels(kChannels) {}

SdlAudio::~SdlAudio() {
    end();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::freeMusic() {
    if (m_music) {
        Mix_HaltMusic();
        Mix_FreeMusic(m_music);
        m_music = nullptr;
        m_musicPath.clear();
    }
}

void SdlAudio::playBackgroundMusic(const eng::AudioSource& source, bool loop) {
    if (m_music && m_musicPath != source.path) {
        freeMusic();
    }
    if (!m_music) {
        m_music = Mix_LoadMUS(source.path.c_str());
        if (!m_music) {
            eng::log("SdlAudio: cannot play music %s: %s", source.name.c_str(), Mix_GetError());
            return;
        }
        m_musicPath = source.path;
    }
    // 0 plays the track once; -1 repeats it until stopped.
    if (Mix_PlayMusic(m_music, loop ? -1 : 0) != 0) {
        eng::log("SdlAudio: cannot play music %s: %s", source.name.c_str(), Mix_GetError());
    }
}

void SdlAudio::stopBackgroundMusic(bool releaseData) {
    Mix_HaltMusic();
    if (releaseData) {
        freeMusic();
    }
}

void SdlAudio::pauseBackgroundMusic() {
    Mix_PauseMusic();
}

void SdlAudio::resumeBackgroundMusic() {
    Mix_ResumeMusic();
}

bool SdlAudio::isBackgroundMusicPlaying() const {
    return Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
}

void SdlAudio::setBackgroundMusicVolume(float volume) {
    Mix_VolumeMusic(mixerVolume(volume));
}

Mix_Chunk* SdlAudio::chunkFor(const eng::AudioSource& source) {
    auto found = m_chunks.find(source.path);
    if (found != m_chunks.end()) {
        return found->second;
    }
    Mix_Chunk* chunk = Mix_LoadWAV(source.path.c_str());
    if (!chunk) {
        eng::log("SdlAudio: cannot load sound %s: %s", source.name.c_str(), Mix_GetError());
        return nullptr;
    }
    m_chunks.emplace(source.path, chunk);
    return chunk;
}

int SdlAudio::channelOf(uint32_t id) const {
    for (int channel = 0; channel < kChannels; ++channel) {
        // A channel ends its sound on the mixer's thread, but only this thread starts one, so
        // a channel still playing and still holding `id` plays that effect.
        if (m_channels[channel].id == id && Mix_Playing(channel) != 0) {
            return channel;
        }
    }
    return -1;
}

void SdlAudio::haltChannel(int channel) {
    Mix_HaltChannel(channel);
    m_channels[channel] = Channel();
}

bool SdlAudio::playEffect(uint32_t id, const eng::AudioSource& source, bool loop) {
    Mix_Chunk* chunk = chunkFor(source);
    if (!chunk) {
        return false;
    }
    // 0 extra rounds plays the sound once; -1 repeats it until stopped.
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) {
        eng::log("SdlAudio: cannot play sound %s: %s", source.name.c_str(), Mix_GetError());
        return false;
    }
    m_channels[channel] = Channel{id, chunk};
    return true;
}

void SdlAudio::stopEffect(uint32_t id) {
    const int channel = channelOf(id);
    if (channel >= 0) {
        haltChannel(channel);
    }
}

void SdlAudio::stopAllEffects() {
    Mix_HaltChannel(-1);
    std::fill(m_channels.begin(), m_channels.end(), Channel());
}

void SdlAudio::pauseAllEffects() {
    Mix_Pause(-1);
}

void SdlAudio::resumeAllEffects() {
    Mix_Resume(-1);
}

void SdlAudio::setEffectsVolume(float volume) {
    Mix_Volume(-1, mixerVolume(volume));
}

void SdlAudio::preloadEffect(const eng::AudioSource& source) {
    chunkFor(source);
}

void SdlAudio::unloadEffect(const eng::AudioSource& source) {
    auto found = m_chunks.find(source.path);
    if (found == m_chunks.end()) {
        return;
    }
    for (int channel = 0; channel < kChannels; ++channel) {
        if (m_channels[channel].chunk == found->second) {
            haltChannel(channel);
        }
    }
    Mix_FreeChunk(found->second);
    m_chunks.erase(found);
}

bool SdlAudio::isEffectActive(uint32_t id) const {
    return channelOf(id) >= 0;
}

void SdlAudio::end() {
    stopAllEffects();
    for (const auto& entry : m_chunks) {
        Mix_FreeChunk(entry.second);
    }
    m_chunks.clear();
    Mix_HaltMusic();
    freeMusic();
}

} // namespace host
