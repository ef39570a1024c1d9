// Background music and keyed sound effects of TZUtilsSound.

#include "app/utils/tz_utils_sound.h"

#include "engine/audio/audio_engine.h"
#include "engine/io/user_default.h"

// For both switches -1 means not read from the store yet; readMute turns it into 0 or 1.
int TZUtilsSound::s_bgMusicMute = -1;
int TZUtilsSound::s_effectMute = -1;
// Selects how muting works: true lets sounds run at volume 0, false stops them or does not start
// them.
bool TZUtilsSound::s_volume0Mute = true;
float TZUtilsSound::s_bgMusicVolume = 1.0f;
// Says that music is wanted, not that it can be heard. It stays true through muting and
// pauseMusic, so that unmuting and resumeMusic know to bring back s_currentBGMusic.
bool TZUtilsSound::s_bgMusicIsPlaying = false;
std::string TZUtilsSound::s_currentBGMusic;
// Parallel to s_effectVector: entry i of one belongs to entry i of the other, so both must be
// changed together.
std::vector<std::string> TZUtilsSound::s_effectKeyVector;
std::vector<std::string> TZUtilsSound::s_effectVector;

namespace {

const char* const kMusicMuteKey = "mute";
const char* const kEffectMuteKey = "muteEffect";

eng::AudioEngine* audio() {
    return eng::AudioEngine::getInstance();
}

// The cached switch, read from the store on first use.
bool readMute(int& cached, const char* key) {
    if (cached < 0) {
        // A missing key reads as 0, and a stored number other than 1 also counts as not muted.
        cached = eng::UserDefault::getInstance()->getIntegerForKey(key, 0) == 1 ? 1 : 0;
    }
    return cached == 1;
}

// False when the value equals the cached one (a switch not read yet differs from both);
// otherwise cached, stored and flushed.
bool writeMute(int& cached, const char* key, bool mute) {
    const int value = mute ? 1 : 0;
    if (cached == value) {
        return false;
    }
    cached = value;
    eng::UserDefault* store = eng::UserDefault::getInstance();
    store->setIntegerForKey(key, value);
    store->flush();
    return true;
}

} // namespace

void TZUtilsSound::setVolume0ToMute(bool volume0) {
    // Changes the flag alone and leaves the engine as it is. Unmuting follows the flag's value at
    // that moment, so choose the mode before muting.
    s_volume0Mute = volume0;
}

bool TZUtilsSound::getIsBGMusicMute() {
    return readMute(s_bgMusicMute, kMusicMuteKey);
}

void TZUtilsSound::setIsBGMusicMute(bool mute) {
    // writeMute comes first so that the switch is stored even when no music is wanted.
    if (!writeMute(s_bgMusicMute, kMusicMuteKey, mute) || !s_bgMusicIsPlaying) {
        return;
    }
    if (mute) {
        if (s_volume0Mute) {
            audio()->setBackgroundMusicVolume(0);
        } else {
            audio()->stopBackgroundMusic(true);
        }
    } else if (s_volume0Mute) {
        // Muting sent 0 to the engine only, so the chosen volume is still here to restore.
        audio()->setBackgroundMusicVolume(s_bgMusicVolume);
    } else {
        audio()->playBackgroundMusic(s_currentBGMusic, true);
    }
}

void TZUtilsSound::playBackgroundMusic(const std::string& file) {
    // Recorded before the mute check: in stop mode a muted call returns without playing, and
    // unmuting later starts this file.
    s_currentBGMusic = file;
    s_bgMusicIsPlaying = true;
    if (getIsBGMusicMute()) {
        if (!s_volume0Mute) {
            return;
        }
        // Set before playback starts, so the opening of the track is not heard.
        audio()->setBackgroundMusicVolume(0);
    }
    audio()->playBackgroundMusic(file, true);
}

void TZUtilsSound::stopBackgroundMusic(bool release) {
    if (s_bgMusicIsPlaying) {
        audio()->stopBackgroundMusic(release);
    }
    s_bgMusicIsPlaying = false;
}

void TZUtilsSound::setBackgroundMusicVolume(float volume) {
    // Remembered in either mode. While muted at volume 0 the engine is not told, as that would
    // make the music audible; unmuting applies the value.
    s_bgMusicVolume = volume;
    if (s_volume0Mute && getIsBGMusicMute()) {
        return;
    }
    audio()->setBackgroundMusicVolume(volume);
}

float TZUtilsSound::getBackgroundMusicVolume() {
    return s_bgMusicVolume;
}

void TZUtilsSound::pauseMusic() {
    if (!getIsBGMusicMute()) {
        // Stops without releasing and leaves s_bgMusicIsPlaying alone, so resumeMusic can play the
        // track again from its start. Effects stopped below are not brought back.
        audio()->stopBackgroundMusic(false);
    }
    audio()->stopAllEffects();
}

void TZUtilsSound::resumeMusic() {
    if (getIsBGMusicMute() || !s_bgMusicIsPlaying) {
        return;
    }
    audio()->playBackgroundMusic(s_currentBGMusic, true);
}

void TZUtilsSound::pauseBackgroundMusic() {
    audio()->pauseBackgroundMusic();
}

void TZUtilsSound::resumeBackgroundMusic() {
    audio()->resumeBackgroundMusic();
}

namespace {

// Between the last '/' and the last '.': from the start without a '/', to the end without a
// '.'.
std::string keyOfFile(const std::string& file) {
    const size_t slash = file.rfind('/');
    const size_t begin = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = file.rfind('.');
    // "sound/click.ogg" has begin 6 and dot 11, giving "click". In "v1.2/click" the dot lies
    // before begin, so it belongs to the folder and the name runs to the end.
    const size_t end = dot == std::string::npos || dot < begin ? file.size() : dot;
    return file.substr(begin, end - begin);
}

} // namespace

void TZUtilsSound::addEffect(const std::string& key, const std::string& file) {
    // Duplicate keys are accepted here; a lookup finds the first, and later ones can be reached by
    // index only.
    s_effectKeyVector.push_back(key);
    s_effectVector.push_back(file);
    audio()->preloadEffect(file);
}

void TZUtilsSound::addEffect(const std::string& file) {
    addEffect(keyOfFile(file), file);
}

void TZUtilsSound::addEffectOnce(const std::string& file) {
    const std::string key = keyOfFile(file);
    // Compares keys, not paths: after "a/click.ogg", "b/click.ogg" is not added.
    if (getEffectIndexByKey(key) < 0) {
        addEffect(key, file);
    }
}

int TZUtilsSound::getEffectIndexByKey(const std::string& key) {
    for (size_t i = 0; i < s_effectKeyVector.size(); ++i) {
        if (s_effectKeyVector[i] == key) {
            return static_cast<int>(i);
        }
    }
    // playEffectForceByIndex rejects -1, so playing an unknown key gives kNoSound.
    return -1;
}

uint32_t TZUtilsSound::playEffect(const std::string& key, bool loop) {
    return playEffectByIndex(getEffectIndexByKey(key), loop);
}

uint32_t TZUtilsSound::playEffectByIndex(int index, bool loop) {
    if (getIsEffectMute()) {
        if (!s_volume0Mute) {
            return kNoSound;
        }
        // Set on each muted play, because a mute read from the store has not reached the engine
        // yet. The effect then runs silently and returns an id that stopEffect can use.
        audio()->setEffectsVolume(0);
    }
    return playEffectForceByIndex(index, loop);
}

uint32_t TZUtilsSound::playEffectForceByIndex(int index, bool loop) {
    if (index < 0 || static_cast<size_t>(index) >= s_effectVector.size()) {
        return kNoSound;
    }
    const uint32_t id = audio()->playEffect(s_effectVector[static_cast<size_t>(index)], loop);
    // The engine's "nothing played" is 0; callers here test for all bits set.
    return id == eng::AudioEngine::kNoEffect ? kNoSound : id;
}

uint32_t TZUtilsSound::playEffectForce(const std::string& key, bool loop) {
    // Bypasses the mute check and leaves the effects volume as it stands.
    return playEffectForceByIndex(getEffectIndexByKey(key), loop);
}

void TZUtilsSound::stopEffect(uint32_t soundId) {
    audio()->stopEffect(soundId);
}

void TZUtilsSound::stopAllEffect() {
    audio()->stopAllEffects();
}

void TZUtilsSound::releaseEffect(const std::string& file) {
    // The key and file stay listed, so the indices of other effects do not shift.
    audio()->unloadEffect(file);
}

void TZUtilsSound::clearEffect() {
    // Unloading needs the file names, so it comes before the lists are emptied. Indices obtained
    // earlier are void afterwards.
    for (const std::string& file : s_effectVector) {
        audio()->unloadEffect(file);
    }
    s_effectKeyVector.clear();
    s_effectVector.clear();
}

bool TZUtilsSound::getIsEffectMute() {
    return readMute(s_effectMute, kEffectMuteKey);
}

void TZUtilsSound::setIsEffectMute(bool mute) {
    if (!writeMute(s_effectMute, kEffectMuteKey, mute)) {
        return;
    }
    if (mute) {
        if (s_volume0Mute) {
            audio()->setEffectsVolume(0);
        } else {
            audio()->stopAllEffects();
        }
    } else if (s_volume0Mute) {
        // Effects have no remembered volume, so they return to full. In stop mode nothing is
        // restarted; later plays simply go through.
        audio()->setEffectsVolume(1);
    }
}

void TZUtilsSound::resetSoundForTests() {
    // Only these fields are reset, not the engine or the stored switches: the next mute query
    // reads the store again.
    s_bgMusicMute = -1;
    s_effectMute = -1;
    s_volume0Mute = true;
    s_bgMusicVolume = 1.0f;
    s_bgMusicIsPlaying = false;
    s_currentBGMusic.clear();
    s_effectKeyVector.clear();
    s_effectVector.clear();
}
