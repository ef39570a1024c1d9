// The SDL2_mixer backend behind the audio facade, on SDL's disk driver: it writes what the
// device would play, in real time, to a raw file that the tests read back with sox.

#include "engine/audio/audio_engine.h"
#include "engine/io/file_utils.h"
#include "host/audio/sdl_audio.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The tones below are made at this rate and SetUp requires the device to use it, so a time in
// seconds maps directly to a place in the output file.
constexpr int kRate = 44100;
constexpr size_t kFrameBytes = 4; // 16-bit stereo
// What the device may still write after a call: the buffer mixed before it and what stdio
// holds back of the file.
constexpr double kLatencySeconds = 0.1;

// Cuts to whole frames before multiplying, so an offset cannot fall inside a frame, where sox
// would read samples with their bytes or channels shifted. 0.1 s is 4410 frames, or 17640 bytes.
size_t bytesFor(double seconds) {
    return static_cast<size_t>(seconds * kRate) * kFrameBytes;
}

// The -1 defaults stay when a measurement fails, and they satisfy neither expectSound (above 0.2)
// nor expectSilence (exactly 0), so a failed reading cannot pass as a result.
struct Level {
    double maximum = -1; // 0..1 of full scale
    double rms = -1;
};

// The sounds, made once per process: long and short tones and files that are not sound.
class Sounds {
public:
    // Built on the first call and kept until the process exits, so the slow encoding happens once
    // and the folder outlives each fixture that uses it as resource root.
    static const Sounds& get() {
        static Sounds sounds;
        return sounds;
    }
    const std::string& root() const { return m_dir.path(); }
    const std::string& error() const { return m_error; }

private:
    // The first command that fails ends the work and leaves its output in m_error, which SetUp
    // compares with the empty string before each test.
    Sounds() {
        struct Tone {
            const char* name;
            const char* seconds;
            const char* hertz;
        };
        // The lengths matter: tests that wait for a sound to end use the 0.3 s files, while the 3
        // s ones outlast a listen() of about 0.3 s even without looping.
        const Tone tones[] = {
            {"life_of_riley.mp3", "3", "440"}, {"effect/click.mp3", "0.3", "660"},
            {"short_music.mp3", "0.3", "330"}, {"effect/sound1.mp3", "3", "550"},
            {"effect/sound2.mp3", "3", "770"},
        };
        // lame writes into this folder but does not make it, so it has to exist before the loop.
        fs::create_directories(m_dir.file("effect"));
        for (const Tone& tone : tones) {
            const std::string wav = m_dir.file("tone.wav");
            // Half volume leaves room for two effects at once: their peaks add up to at most about
            // full scale. The "&&" runs lame only after sox succeeded, so one exit code covers
            // both.
            const hltest::CommandResult made = hltest::runCommand(
                "sox -n -r 44100 -c 2 -b 16 " + hltest::shellQuote(wav) + " synth " + tone.seconds +
                " sine " + tone.hertz + " vol 0.5 && lame --quiet -b 128 " +
                hltest::shellQuote(wav) + " " + hltest::shellQuote(m_dir.file(tone.name)));
            if (made.exitCode != 0) {
                m_error = made.output;
                return;
            }
        }
        // These files exist but hold no audio, so looking them up succeeds and the failure comes
        // from the decoder.
        hltest::writeFile(m_dir.file("effect/broken.mp3"), std::string(4096, 'x'));
        hltest::writeFile(m_dir.file("broken_music.mp3"), std::string(4096, 'x'));
    }

    hltest::TempDir m_dir;
    std::string m_error;
};

class SdlAudioTest : public hltest::EngineTest {
protected:
    void SetUp() override {
        ASSERT_EQ(Sounds::get().error(), "");
        // The file utilities and the audio facade are shared by the whole process, so each test
        // starts from a reset and TearDown undoes what is set here.
        eng::FileUtils::resetForTests();
        eng::FileUtils::getInstance()->setResourceRoot(Sounds::get().root());
        m_output = m_dir.file("output.raw");
        // SDL reads both variables while it opens the audio device, so they must be set before
        // SdlAudio::open.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", m_output.c_str(), 1);
        std::string error;
        std::unique_ptr<host::SdlAudio> sdl = host::SdlAudio::open(error);
        ASSERT_TRUE(sdl) << error;
        // Taken before the move, which empties `sdl`. The facade receives the ownership; this
        // pointer only serves to ask for isEffectActive and cachedEffectCount.
        m_sdl = sdl.get();
        m_audio->setBackend(std::move(sdl));

        int rate = 0;
        uint16_t format = 0;
        int channels = 0;
        // Mix_QuerySpec returns how many times the device has been opened, so 1 also shows that no
        // earlier test left it open.
        ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
        ASSERT_EQ(rate, kRate);
        // The mixer may be given another format than it asked for. bytesFor and the sox arguments
        // in levelAt assume signed 16-bit little-endian stereo, and other output would be measured
        // as noise.
        ASSERT_EQ(format, AUDIO_S16LSB);
        ASSERT_EQ(channels, 2);
    }
    // Also runs when an assertion in SetUp failed, so it relies on nothing that SetUp made.
    void TearDown() override {
        m_audio->setBackend(nullptr);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        eng::FileUtils::resetForTests();
    }

    // A file that does not exist yet counts as 0 bytes; the error code overload keeps file_size
    // from throwing.
    size_t written() const {
        std::error_code error;
        const uintmax_t size = fs::file_size(m_output, error);
        return error ? 0 : static_cast<size_t>(size);
    }

    // Waits until the device has written `bytes` in all, up to a bound far above real time.
    bool waitUntilWritten(size_t bytes) const {
        const uint32_t deadline = SDL_GetTicks() + 20000;
        while (written() < bytes) {
            // SDL_TICKS_PASSED compares by signed difference, so the deadline still works when the
            // 32-bit millisecond counter wraps; a plain `>=` would not.
            if (SDL_TICKS_PASSED(SDL_GetTicks(), deadline)) {
                return false;
            }
            SDL_Delay(5);
        }
        return true;
    }

    // Waits while the condition holds, up to 20 s; false when it still holds then.
    bool waitWhile(const std::function<bool()>& condition) const {
        const uint32_t deadline = SDL_GetTicks() + 20000;
        // The condition is tested before the deadline, so one that is already false returns at
        // once.
        while (condition()) {
            if (SDL_TICKS_PASSED(SDL_GetTicks(), deadline)) {
                return false;
            }
            SDL_Delay(5);
        }
        return true;
    }

    // The output from `from` on, `seconds` long, measured by sox once the device wrote it.
    Level levelAt(size_t from, double seconds) const {
        const size_t length = bytesFor(seconds);
        Level level;
        // Reading earlier would give a short segment whose tail is still the zeros that `bytes` is
        // filled with, and these would count as silence.
        if (!waitUntilWritten(from + length)) {
            ADD_FAILURE() << "the device stopped writing at " << written() << " bytes";
            return level;
        }
        std::ifstream in(m_output, std::ios::binary);
        // The device keeps appending to the file while it is read; only the part that is known to
        // be complete is taken.
        in.seekg(static_cast<std::streamoff>(from));
        std::string bytes(length, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(length));
        // Each call overwrites the same segment file, so sox has to finish with it before the next
        // measurement, as runCommand's returned result ensures here.
        const std::string segment = m_dir.file("segment.raw");
        hltest::writeFile(segment, bytes);
        const hltest::CommandResult stat =
            hltest::runCommand("sox -t raw -r 44100 -e signed-integer -b 16 -L -c 2 " +
                               hltest::shellQuote(segment) + " -n stat");
        EXPECT_EQ(stat.exitCode, 0) << stat.output;
        // The labels must match sox's report to the blank, including the padding inside "RMS
        // amplitude:". Each is paired with the field that its number goes to.
        for (const auto& [label, value] : {std::pair{"Maximum amplitude:", &level.maximum},
                                           std::pair{"RMS     amplitude:", &level.rms}}) {
            const size_t at = stat.output.find(label);
            EXPECT_NE(at, std::string::npos) << stat.output;
            // strtod skips the blanks after the label and stops at the end of the number, so the
            // rest of the report does no harm.
            if (at != std::string::npos) {
                *value = std::strtod(stat.output.c_str() + at + std::strlen(label), nullptr);
            }
        }
        return level;
    }

    // What is heard once the calls so far have reached the output.
    Level listen(double seconds = 0.2) const {
        // Skips 17640 bytes from the present end of the file and then measures 35280 by default. A
        // call therefore waits for about 0.3 s of output, during which the sounds play on.
        return levelAt(written() + bytesFor(kLatencySeconds), seconds);
    }

    // RMS is used and not the peak, so a short remnant of sound in an otherwise silent window does
    // not count as playing.
    static void expectSound(const Level& level, const char* what) {
        // A half-scale sine has an RMS of about 0.35.
        EXPECT_GT(level.rms, 0.2) << what;
    }
    // Exact zero is meant: with nothing to mix the device writes zero samples, and even the lowest
    // 16-bit step would show up as 0.000031.
    static void expectSilence(const Level& level, const char* what) {
        EXPECT_EQ(level.maximum, 0.0) << what;
    }

    eng::AudioEngine* m_audio = eng::AudioEngine::getInstance();
    host::SdlAudio* m_sdl = nullptr;
    std::string m_output;
};

// Each step is checked twice: the flag right after the call, and the output once the call has had
// time to reach it.
TEST_F(SdlAudioTest, MusicPlaysPausesResumesAndStopsToSilence) {
    expectSilence(listen(), "before any sound");
    m_audio->playBackgroundMusic("life_of_riley.mp3", true);
    EXPECT_TRUE(m_audio->isBackgroundMusicPlaying());
    expectSound(listen(), "music playing");

    m_audio->pauseBackgroundMusic();
    EXPECT_FALSE(m_audio->isBackgroundMusicPlaying());
    expectSilence(listen(), "music paused");
    m_audio->resumeBackgroundMusic();
    EXPECT_TRUE(m_audio->isBackgroundMusicPlaying());
    expectSound(listen(), "music resumed");

    m_audio->stopBackgroundMusic();
    EXPECT_FALSE(m_audio->isBackgroundMusicPlaying());
    expectSilence(listen(), "music stopped");
    // Resuming must act on a paused track only; a stopped one has nothing to go on from.
    m_audio->resumeBackgroundMusic();
    expectSilence(listen(), "a stopped track does not resume");

    // Played again after its data was released: loaded anew.
    m_audio->playBackgroundMusic("life_of_riley.mp3", false);
    m_audio->stopBackgroundMusic(true);
    m_audio->playBackgroundMusic("life_of_riley.mp3", false);
    expectSound(listen(), "music played again");
}

TEST_F(SdlAudioTest, MusicAndEffectsRepeatOnlyWhenAskedToLoop) {
    // Both sounds last 0.3 s: past 0.6 s a single play is over and a looping one still sounds.
    for (bool music : {true, false}) {
        for (bool loop : {false, true}) {
            SCOPED_TRACE(std::string(music ? "music" : "effect") + (loop ? " looping" : " once"));
            // Taken before the sound starts, so both windows below are measured from the same
            // point and not from whenever the first measurement ended.
            const size_t start = written();
            uint32_t id = 0;
            if (music) {
                m_audio->playBackgroundMusic("short_music.mp3", loop);
            } else {
                id = m_audio->playEffect("effect/click.mp3", loop);
            }
            // This window covers 0.1 to 0.2 s after the start, inside the 0.3 s sound. The next
            // covers 0.7 to 1.0 s, when a single play is over even if it began 0.1 s late.
            expectSound(levelAt(start + bytesFor(kLatencySeconds), 0.1), "the sound's start");
            const Level later = levelAt(start + bytesFor(0.6 + kLatencySeconds), 0.3);
            // Asked only after levelAt has waited for the second window, so a single play has
            // ended by now, and before the stops below, which would end a looping one.
            const bool playing =
                music ? m_audio->isBackgroundMusicPlaying() : m_sdl->isEffectActive(id);
            if (loop) {
                expectSound(later, "the sound again");
            } else {
                expectSilence(later, "after the sound");
            }
            EXPECT_EQ(playing, loop);
            // Both stops run in each round, whichever kind was played, so the next round begins
            // with nothing playing.
            m_audio->stopBackgroundMusic();
            m_audio->stopAllEffects();
        }
    }
}

TEST_F(SdlAudioTest, EffectPlaysAndStopsToSilence) {
    const uint32_t id = m_audio->playEffect("effect/sound1.mp3");
    // Each test opens a new backend, and its first effect gets id 1; 0 is left to mean that
    // nothing was played.
    EXPECT_EQ(id, 1u);
    EXPECT_TRUE(m_sdl->isEffectActive(id));
    expectSound(listen(), "effect playing");
    m_audio->stopEffect(id);
    EXPECT_FALSE(m_sdl->isEffectActive(id));
    expectSilence(listen(), "effect stopped");
}

TEST_F(SdlAudioTest, EffectIdsAreDistinctAndStopOnlyTheirOwnSound) {
    // The first two play the same file: an id stands for one play of a sound, not for the file.
    const uint32_t first = m_audio->playEffect("effect/sound1.mp3", true);
    const uint32_t second = m_audio->playEffect("effect/sound1.mp3", true);
    const uint32_t third = m_audio->playEffect("effect/click.mp3", true);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_NE(first, third);

    m_audio->stopEffect(second);
    EXPECT_TRUE(m_sdl->isEffectActive(first));
    EXPECT_FALSE(m_sdl->isEffectActive(second));
    EXPECT_TRUE(m_sdl->isEffectActive(third));
    m_audio->stopEffect(first);
    // The 0.3 s click loops, so it is still there to be heard after both other effects are
    // stopped.
    expectSound(listen(), "the third effect");
    m_audio->stopEffect(third);
    expectSilence(listen(), "every effect stopped");
}

TEST_F(SdlAudioTest, EveryChannelBusyGivesZeroAndALogLine) {
    std::vector<uint32_t> ids;
    // The effects loop so that no channel frees itself while the test runs.
    for (int i = 0; i < host::SdlAudio::kChannels; ++i) {
        ids.push_back(m_audio->playEffect("effect/sound1.mp3", true));
        ASSERT_NE(ids.back(), 0u) << i;
    }
    // Created after the channels are filled, so the single line expected below can only come from
    // the refused effect.
    hltest::LogCapture log;
    EXPECT_EQ(m_audio->playEffect("effect/click.mp3"), eng::AudioEngine::kNoEffect);
    ASSERT_EQ(log.lines().size(), 1u);
    // rfind with position 0 tests for a prefix; the reason that follows the colon is left
    // unchecked.
    EXPECT_EQ(log.lines()[0].rfind("SdlAudio: cannot play sound effect/click.mp3: ", 0), 0u)
        << log.lines()[0];
    m_audio->stopEffect(ids[5]);
    const uint32_t click = m_audio->playEffect("effect/click.mp3");
    EXPECT_NE(click, 0u);
    EXPECT_TRUE(m_sdl->isEffectActive(click));
    // Only the stopped effect has ended. Its old id must stay inactive even though the click may
    // now use its channel.
    for (uint32_t id : ids) {
        EXPECT_EQ(m_sdl->isEffectActive(id), id != ids[5]) << id;
    }
}

TEST_F(SdlAudioTest, FinishedEffectsIdNeverStopsTheSoundThatTookItsChannel) {
    const uint32_t click = m_audio->playEffect("effect/click.mp3");
    ASSERT_NE(click, 0u);
    ASSERT_TRUE(waitWhile([&] { return m_sdl->isEffectActive(click); }));
    // Asks the mixer itself about all channels (-1), so the backend's record and the mixer agree
    // that nothing plays.
    EXPECT_EQ(Mix_Playing(-1), 0);

    // The free channel is taken again, by a new id.
    const uint32_t tone = m_audio->playEffect("effect/sound1.mp3", true);
    EXPECT_NE(tone, click);
    // An id whose sound has ended must be ignored here; taken as a channel number it would cut off
    // the new tone.
    m_audio->stopEffect(click);
    EXPECT_TRUE(m_sdl->isEffectActive(tone));
    expectSound(listen(), "the new effect");
}

TEST_F(SdlAudioTest, PauseAndResumeAllEffectsLeavesTheMusicAlone) {
    const uint32_t a = m_audio->playEffect("effect/sound1.mp3", true);
    const uint32_t b = m_audio->playEffect("effect/sound1.mp3", true);
    m_audio->playBackgroundMusic("life_of_riley.mp3", true);

    m_audio->pauseAllEffects();
    EXPECT_TRUE(m_audio->isBackgroundMusicPlaying());
    // The music was seen to go on above; it is stopped now because silence in the output can only
    // show paused effects when nothing else plays.
    m_audio->stopBackgroundMusic();
    expectSilence(listen(), "effects paused");
    // A paused effect keeps its id.
    EXPECT_TRUE(m_sdl->isEffectActive(a));
    EXPECT_TRUE(m_sdl->isEffectActive(b));
    m_audio->resumeAllEffects();
    expectSound(listen(), "effects resumed");
    m_audio->stopAllEffects();
    EXPECT_FALSE(m_sdl->isEffectActive(a));
    EXPECT_FALSE(m_sdl->isEffectActive(b));
    expectSilence(listen(), "all effects stopped");
}

TEST_F(SdlAudioTest, VolumesMapOntoTheMixerRange) {
    struct Kind {
        const char* name;
        std::function<void()> play;
        std::function<void(float)> setVolume;
        std::function<void()> stop;
    };
    const Kind kinds[] = {
        {"music", [&] { m_audio->playBackgroundMusic("life_of_riley.mp3", true); },
         [&](float v) { m_audio->setBackgroundMusicVolume(v); },
         [&] { m_audio->stopBackgroundMusic(); }},
        // Two at once, so every channel in use is seen to follow the volume.
        {"effects",
         [&] {
             // The two pitches differ, so their powers add: 0.35 RMS each gives 0.5 together. If
             // only one followed the volume to a half, the ratio below would be about 0.79 and not
             // 0.5.
             m_audio->playEffect("effect/sound1.mp3", true);
             m_audio->playEffect("effect/sound2.mp3", true);
         },
         [&](float v) { m_audio->setEffectsVolume(v); }, [&] { m_audio->stopAllEffects(); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        kind.play();
        const Level full = listen();
        expectSound(full, "full volume");
        kind.setVolume(0.5f);
        const Level half = listen();
        // A ratio is compared, so the same check fits one music track and two effects, whose full
        // levels differ.
        EXPECT_NEAR(half.rms / full.rms, 0.5, 0.05);
        kind.setVolume(0.0f);
        expectSilence(listen(), "volume 0");
        kind.stop();
        // The volume holds for what plays next.
        kind.play();
        expectSilence(listen(), "played at volume 0");
        // Raises the volume of a sound started at 0, which shows that it was running unheard, and
        // leaves full volume for the next kind.
        kind.setVolume(1.0f);
        expectSound(listen(), "volume 1 again");
        kind.stop();
    }
}

TEST_F(SdlAudioTest, UnloadStopsTheEffectsChannelsAndFreesItsSound) {
    m_audio->preloadEffect("effect/sound1.mp3");
    m_audio->preloadEffect("effect/click.mp3");
    // A repeated preload must find the sound already cached, hence a count of 2 after three calls.
    m_audio->preloadEffect("effect/sound1.mp3");
    EXPECT_EQ(m_sdl->cachedEffectCount(), 2u);
    const uint32_t a = m_audio->playEffect("effect/sound1.mp3", true);
    const uint32_t b = m_audio->playEffect("effect/sound1.mp3", true);
    EXPECT_EQ(m_sdl->cachedEffectCount(), 2u);

    m_audio->unloadEffect("effect/sound1.mp3");
    EXPECT_EQ(m_sdl->cachedEffectCount(), 1u);
    EXPECT_FALSE(m_sdl->isEffectActive(a));
    EXPECT_FALSE(m_sdl->isEffectActive(b));
    expectSilence(listen(), "unloaded");
    // Unloading a name that was not loaded must be harmless; the test goes on with the same
    // backend.
    m_audio->unloadEffect("effect/never_loaded.mp3");

    // Played again: decoded anew.
    const uint32_t c = m_audio->playEffect("effect/sound1.mp3", true);
    EXPECT_TRUE(m_sdl->isEffectActive(c));
    EXPECT_EQ(m_sdl->cachedEffectCount(), 2u);
    expectSound(listen(), "played after unload");
}

TEST_F(SdlAudioTest, MissingOrUndecodableFilesGiveZeroAndALogLine) {
    struct Case {
        const char* file;
        const char* line;
    };
    // The prefixes tell the layers apart: a missing file is refused by the facade, an undecodable
    // one reaches the backend and fails there.
    const Case cases[] = {
        {"effect/missing.mp3", "AudioEngine: cannot find sound file effect/missing.mp3"},
        {"effect/broken.mp3", "SdlAudio: cannot load sound effect/broken.mp3: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        hltest::LogCapture log;
        EXPECT_EQ(m_audio->playEffect(c.file), eng::AudioEngine::kNoEffect);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].rfind(c.line, 0), 0u) << log.lines()[0];
        // A failure is not remembered: the second attempt tries again and adds a second log line.
        m_audio->preloadEffect(c.file);
        EXPECT_EQ(log.lines().size(), 2u);
    }
    EXPECT_EQ(m_sdl->cachedEffectCount(), 0u);

    // A fresh capture, as those of the loop ended with their rounds.
    hltest::LogCapture log;
    m_audio->playBackgroundMusic("broken_music.mp3", true);
    EXPECT_FALSE(m_audio->isBackgroundMusicPlaying());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("SdlAudio: cannot play music broken_music.mp3: ", 0), 0u)
        << log.lines()[0];
    // Nothing stays broken: a good track plays after it.
    m_audio->playBackgroundMusic("life_of_riley.mp3", true);
    expectSound(listen(), "music after a broken track");
}

TEST_F(SdlAudioTest, EndStopsEverythingAndReleasesTheSounds) {
    m_audio->playBackgroundMusic("life_of_riley.mp3", true);
    const uint32_t id = m_audio->playEffect("effect/sound1.mp3", true);
    expectSound(listen(), "before end");
    m_audio->end();
    // end() leaves the backend in place: it still answers these questions, and the device must
    // keep writing for listen() to return.
    EXPECT_FALSE(m_audio->isBackgroundMusicPlaying());
    EXPECT_FALSE(m_sdl->isEffectActive(id));
    EXPECT_EQ(m_sdl->cachedEffectCount(), 0u);
    expectSilence(listen(), "after end");
}

} // namespace
