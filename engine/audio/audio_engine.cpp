/*
 * Turns file names and volumes from callers into calls on the backend. Plays and preloads go
 * through resolve first, so the backend gets them only for files that were found. What is playing
 * or paused is known to the backend alone; the facade keeps just the next effect id and the two
 * clamped volumes. The constructor and setBackend both fall back on a NullAudio, so m_backend is
 * never null and is used without a check.
 */
#include "engine/audio/audio_engine.h"

#include "engine/audio/null_audio.h"
#include "engine/core/log.h"
#include "engine/io/file_utils.h"

#include <algorithm>

namespace eng {

namespace {
constexpr uint32_t kAllBits = 0xFFFFFFFFu;

float clampVolume(float volume) {
    return std::clamp(volume, 0.0f, 1.0f);
}
} // namespace

AudioEngine* AudioEngine::getInstance() {
    // Created on first use and never deleted, so it stays usable while other statics are destroyed
    // at exit.
    static AudioEngine* s_instance = new AudioEngine();
    return s_instance;
}

AudioEngine::AudioEngine() : m_backend(std::make_unique<NullAudio>()) {}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    m_backend = backend ? std::move(backend) : std::make_unique<NullAudio>();
    // The new backend isn't told these volumes, so it has to start at 1 itself to agree with the
    // getters.
    m_nextId = 1;
    m_musicVolume = 1.0f;
    m_effectsVolume = 1.0f;
}

bool AudioEngine::resolve(const std::string& file, AudioSource& source) const {
    FileUtils* files = FileUtils::getInstance();
    source.name = file;
    source.path = files->fullPathForFilename(file);
    // The empty name is tested on its own, so it fails whatever path the lookup gave for it.
    if (file.empty() || !files->isFileExist(source.path)) {
        log("AudioEngine: cannot find sound file %s", file.c_str());
        return false;
    }
    return true;
}

uint32_t AudioEngine::takeEffectId() {
    for (;;) {
        // Unsigned arithmetic wraps the counter to 0. At 0xFFFFFFFF with 1 still active, the loop
        // turns down 0xFFFFFFFF, 0 and 1 and returns 2.
        uint32_t id = m_nextId++;
        if (id != kNoEffect && id != kAllBits && !m_backend->isEffectActive(id)) {
            return id;
        }
    }
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    AudioSource source;
    if (resolve(file, source)) {
        m_backend->playBackgroundMusic(source, loop);
    }
}

void AudioEngine::stopBackgroundMusic(bool releaseData) {
    m_backend->stopBackgroundMusic(releaseData);
}

void AudioEngine::pauseBackgroundMusic() {
    m_backend->pauseBackgroundMusic();
}

void AudioEngine::resumeBackgroundMusic() {
    m_backend->resumeBackgroundMusic();
}

bool AudioEngine::isBackgroundMusicPlaying() const {
    return m_backend->isBackgroundMusicPlaying();
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    m_musicVolume = clampVolume(volume);
    m_backend->setBackgroundMusicVolume(m_musicVolume);
}

uint32_t AudioEngine::playEffect(const std::string& file, bool loop) {
    AudioSource source;
    if (!resolve(file, source)) {
        return kNoEffect;
    }
    uint32_t id = takeEffectId();
    // An id is used up even when the backend refuses the play; a file that wasn't found returns
    // earlier and uses none.
    return m_backend->playEffect(id, source, loop) ? id : kNoEffect;
}

void AudioEngine::stopEffect(uint32_t id) {
    m_backend->stopEffect(id);
}

void AudioEngine::stopAllEffects() {
    m_backend->stopAllEffects();
}

void AudioEngine::pauseAllEffects() {
    m_backend->pauseAllEffects();
}

void AudioEngine::resumeAllEffects() {
    m_backend->resumeAllEffects();
}

void AudioEngine::setEffectsVolume(float volume) {
    m_effectsVolume = clampVolume(volume);
    m_backend->setEffectsVolume(m_effectsVolume);
}

void AudioEngine::preloadEffect(const std::string& file) {
    AudioSource source;
    if (resolve(file, source)) {
        m_backend->preloadEffect(source);
    }
}

void AudioEngine::unloadEffect(const std::string& file) {
    // resolve is left out here, so an effect whose file has gone since it was loaded can still be
    // unloaded.
    AudioSource source;
    source.name = file;
    source.path = FileUtils::getInstance()->fullPathForFilename(file);
    m_backend->unloadEffect(source);
}

void AudioEngine::end() {
    m_backend->end();
}

} // namespace eng
