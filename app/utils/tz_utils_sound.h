#pragma once
// Background music and sound effects of TZUtils, over eng::AudioEngine.
//
// One looping background track, a table of keyed effects and two mute switches persisted as the
// user defaults "mute" and "muteEffect" (1 muted, anything else not). The mute mode mutes by
// volume 0 (the sound keeps running) or by stopping. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

class TZUtilsSound {
public:
    // The sound id meaning "nothing was played" (-1, all bits set).
    static constexpr uint32_t kNoSound = 0xFFFFFFFFu;

    // -1 not read yet, 0 off, 1 on.
    static int s_bgMusicMute;
    static int s_effectMute;
    // True mutes by volume 0, false by stopping.
    static bool s_volume0Mute;
    static float s_bgMusicVolume;
    // A track has been started and not stopped (also while muted); the bridge's replies 54 and
    // 55 touch the music only while it is set.
    static bool s_bgMusicIsPlaying;
    static std::string s_currentBGMusic;
    // Parallel tables: entry i of both belongs together, in registration order.
    static std::vector<std::string> s_effectKeyVector;
    static std::vector<std::string> s_effectVector;

    // Background music.
    static void setVolume0ToMute(bool volume0);
    static bool getIsBGMusicMute();
    static void setIsBGMusicMute(bool mute);
    static void playBackgroundMusic(const std::string& file);
    static void stopBackgroundMusic(bool release);
    static void setBackgroundMusicVolume(float volume);
    static float getBackgroundMusicVolume();
    // Entering the background: all effects stop whatever the mute, so a looping one falls
    // silent; the track stops (data kept) unless music is muted.
    static void pauseMusic();
    // Back in the foreground: the current track again from its start, looping, unless music is
    // muted or no track is playing.
    static void resumeMusic();
    static void pauseBackgroundMusic();
    static void resumeBackgroundMusic();

    // Effects. Keys are taken from files as the text between the last '/' and the last '.'.
    static void addEffect(const std::string& key, const std::string& file);
    static void addEffect(const std::string& file);
    static void addEffectOnce(const std::string& file);
    // The first entry with the key, -1 when none.
    static int getEffectIndexByKey(const std::string& key);
    // kNoSound when nothing was played: unknown key or index, effects muted in stop mode, or a
    // file the engine cannot play.
    static uint32_t playEffect(const std::string& key, bool loop);
    static uint32_t playEffectByIndex(int index, bool loop);
    static uint32_t playEffectForceByIndex(int index, bool loop);
    static uint32_t playEffectForce(const std::string& key, bool loop);
    static void stopEffect(uint32_t soundId);
    static void stopAllEffect();
    // Unloads the file; the tables stay.
    static void releaseEffect(const std::string& file);
    // Unloads every registered file and empties both tables.
    static void clearEffect();
    static bool getIsEffectMute();
    static void setIsEffectMute(bool mute);

    // Back to the values at load, tables empty (tests, between cases).
    static void resetSoundForTests();

protected:
    TZUtilsSound() = delete;
};
