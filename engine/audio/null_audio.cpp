/*
 * Writes down each playback, volume and loading call and updates a small model of what would be
 * heard. Such a method first appends an AudioCall through record, then fills in the fields its
 * kind uses and changes the state. The two queries, isBackgroundMusicPlaying and isEffectActive,
 * read that state and record nothing. An empty m_musicFile means no track, and an effect is active
 * for as long as its id has an entry in m_effects.
 */
#include "engine/audio/null_audio.h"

namespace eng {

AudioCall& NullAudio::record(AudioCall::Kind kind) {
    AudioCall call;
    call.kind = kind;
    m_calls.push_back(call);
    // The reference holds only until the next record, whose push_back may move the vector, so
    // callers must finish with it before then.
    return m_calls.back();
}

void NullAudio::playBackgroundMusic(const AudioSource& source, bool loop) {
    AudioCall& call = record(AudioCall::Kind::PlayMusic);
    call.file = source.name;
    call.path = source.path;
    call.loop = loop;
    // Copied at the moment of the play; a later volume change doesn't alter this entry.
    call.volume = m_musicVolume;
    m_musicFile = source.name;
    m_musicPaused = false;
}

void NullAudio::stopBackgroundMusic(bool releaseData) {
    record(AudioCall::Kind::StopMusic).releaseData = releaseData;
    m_musicFile.clear();
    m_musicPaused = false;
}

void NullAudio::pauseBackgroundMusic() {
    record(AudioCall::Kind::PauseMusic);
    // Without a track the flag stays false, so paused always implies that there is a track.
    m_musicPaused = !m_musicFile.empty();
}

void NullAudio::resumeBackgroundMusic() {
    record(AudioCall::Kind::ResumeMusic);
    m_musicPaused = false;
}

bool NullAudio::isBackgroundMusicPlaying() const {
    return !m_musicFile.empty() && !m_musicPaused;
}

void NullAudio::setBackgroundMusicVolume(float volume) {
    record(AudioCall::Kind::SetMusicVolume).volume = volume;
    m_musicVolume = volume;
}

bool NullAudio::playEffect(uint32_t id, const AudioSource& source, bool loop) {
    AudioCall& call = record(AudioCall::Kind::PlayEffect);
    call.file = source.name;
    call.path = source.path;
    call.loop = loop;
    call.volume = m_effectsVolume;
    call.id = id;
    m_effects[id] = EffectState::Playing;
    // Never refuses, so with this backend the facade returns kNoEffect only for files it can't
    // find.
    return true;
}

void NullAudio::stopEffect(uint32_t id) {
    record(AudioCall::Kind::StopEffect).id = id;
    // An unknown id changes nothing here, but the call is recorded all the same.
    m_effects.erase(id);
}

void NullAudio::stopAllEffects() {
    record(AudioCall::Kind::StopAllEffects);
    m_effects.clear();
}

void NullAudio::pauseAllEffects() {
    record(AudioCall::Kind::PauseAllEffects);
    for (auto& effect : m_effects) {
        effect.second = EffectState::Paused;
    }
}

void NullAudio::resumeAllEffects() {
    record(AudioCall::Kind::ResumeAllEffects);
    for (auto& effect : m_effects) {
        effect.second = EffectState::Playing;
    }
}

void NullAudio::setEffectsVolume(float volume) {
    record(AudioCall::Kind::SetEffectsVolume).volume = volume;
    m_effectsVolume = volume;
}

void NullAudio::preloadEffect(const AudioSource& source) {
    AudioCall& call = record(AudioCall::Kind::PreloadEffect);
    call.file = source.name;
    call.path = source.path;
    // Kept under the caller's name, not the path, and once however often it is preloaded, so a
    // single unload removes it.
    m_preloaded.insert(source.name);
}

void NullAudio::unloadEffect(const AudioSource& source) {
    AudioCall& call = record(AudioCall::Kind::UnloadEffect);
    call.file = source.name;
    call.path = source.path;
    m_preloaded.erase(source.name);
}

bool NullAudio::isEffectActive(uint32_t id) const {
    // Paused effects count too, which keeps takeEffectId from handing out their ids again.
    return m_effects.count(id) != 0;
}

void NullAudio::end() {
    record(AudioCall::Kind::End);
    // The recorded calls and both volumes are left as they are, so a test can still read the calls
    // after the end.
    m_effects.clear();
    m_preloaded.clear();
    m_musicFile.clear();
    m_musicPaused = false;
}

} // namespace eng
