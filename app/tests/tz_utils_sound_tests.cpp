// Music and effects of TZUtils over the recording backend: every engine call in order, the
// persisted mute switches, and the bridge's pause and resume replies.

#include "app/utils/tz_utils.h"

#include "engine/audio/audio_engine.h"
#include "engine/audio/null_audio.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Kind = eng::AudioCall::Kind;

// The path is relative to the resource root that the fixture sets up, and the engine calls record
// it in this same form.
const char* const kTrack = "music/a.mp3";

// Gives each test its own resource and writable folders and a backend that records calls instead
// of playing sound. The sound state of TZUtils, the audio engine, the file paths and the stored
// settings are all shared by the whole process, so the constructor replaces them and the
// destructor puts them back.
class SoundTest : public hltest::EngineTest {
protected:
    SoundTest() {
        const std::string res = m_dir.file("res");
        ::mkdir(res.c_str(), 0755);
        for (const char* folder : {"/music", "/sounds"}) {
            ::mkdir((res + folder).c_str(), 0755);
        }
        // These files have no real audio in them. They only have to exist, since playing an effect
        // whose file is missing gives kNoSound.
        for (const char* file :
             {"/music/a.mp3", "/sounds/pop.mp3", "/sounds/a.mp3", "/sounds/b.mp3"}) {
            hltest::writeFile(res + file, "sound");
        }
        eng::FileUtils::getInstance()->setResourceRoot(res);
        eng::FileUtils::getInstance()->setWritablePath(m_dir.file("data") + "/");
        // The reload must follow the change of the writable path, otherwise the store would keep
        // values read from the previous folder.
        eng::UserDefault::getInstance()->reload();
        auto backend = std::make_unique<eng::NullAudio>();
        // The engine takes ownership of the backend in the next step, so the plain pointer is kept
        // first. It stays valid until the destructor sets the backend to null.
        m_audio = backend.get();
        eng::AudioEngine::getInstance()->setBackend(std::move(backend));
        TZUtils::resetSoundForTests();
    }
    ~SoundTest() override {
        TZUtils::resetSoundForTests();
        eng::AudioEngine::getInstance()->setBackend(nullptr);
        eng::FileUtils::resetForTests();
        // Reloading after the paths are reset keeps this test's mute switches out of the tests
        // that follow.
        eng::UserDefault::getInstance()->reload();
    }

public:
    // Public because the case lambdas reach the fixture through a SoundTest reference, and a class
    // derived by TEST_F may not use protected members through a reference to its base.
    std::vector<Kind> kinds() const {
        std::vector<Kind> out;
        for (const eng::AudioCall& call : m_audio->calls()) {
            out.push_back(call.kind);
        }
        return out;
    }
    // Needs at least one recorded call, since back() on an empty vector is undefined.
    const eng::AudioCall& last() const { return m_audio->calls().back(); }

protected:
    eng::NullAudio* m_audio = nullptr;
    hltest::LogCapture m_log;
};

// The writable folder is new and holds no saved switches, so both read as unmuted. The getters
// also leave their answer in the static fields, where 0 stands for unmuted.
TEST_F(SoundTest, FirstRunReadsUnmutedAndCachesIt) {
    EXPECT_FALSE(TZUtils::getIsBGMusicMute());
    EXPECT_EQ(TZUtils::s_bgMusicMute, 0);
    EXPECT_FALSE(TZUtils::getIsEffectMute());
    EXPECT_EQ(TZUtils::s_effectMute, 0);
}

struct MusicCase {
    const char* name;
    // Selects how muting works: true sets the volume to 0 and lets the track run, false stops the
    // track.
    bool volume0;
    // Runs after the mode is set and the calls are cleared; checks what the engine got.
    std::function<void(SoundTest&, eng::NullAudio&)> run;
};

TEST_F(SoundTest, ModeTimesMuteTimesCall) {
    const MusicCase cases[] = {
        {"stop mode: a muted play plays nothing, unmuting starts the track looping", false,
         [](SoundTest&, eng::NullAudio& audio) {
             TZUtils::setIsBGMusicMute(true);
             audio.clearCalls();
             TZUtils::playBackgroundMusic(kTrack);
             EXPECT_TRUE(audio.calls().empty());
             // The flag records that music is wanted, not that it can be heard. It is set even
             // though the muted play sent nothing, and unmuting relies on it to start the track.
             EXPECT_TRUE(TZUtils::s_bgMusicIsPlaying);
             TZUtils::setIsBGMusicMute(false);
             ASSERT_EQ(audio.calls().size(), 1u);
             EXPECT_EQ(audio.calls()[0].kind, Kind::PlayMusic);
             EXPECT_EQ(audio.calls()[0].file, kTrack);
             EXPECT_TRUE(audio.calls()[0].loop);
         }},
        {"stop mode: muting a playing track stops it and releases its data", false,
         [](SoundTest&, eng::NullAudio& audio) {
             TZUtils::playBackgroundMusic(kTrack);
             audio.clearCalls();
             TZUtils::setIsBGMusicMute(true);
             ASSERT_EQ(audio.calls().size(), 1u);
             EXPECT_EQ(audio.calls()[0].kind, Kind::StopMusic);
             EXPECT_TRUE(audio.calls()[0].releaseData);
             // Muting leaves the flag alone, so a later unmute still knows that there is a track
             // to start.
             EXPECT_TRUE(TZUtils::s_bgMusicIsPlaying);
         }},
        {"volume-0 mode: muting sets volume 0 and the track keeps running", true,
         [](SoundTest&, eng::NullAudio& audio) {
             TZUtils::playBackgroundMusic(kTrack);
             audio.clearCalls();
             TZUtils::setIsBGMusicMute(true);
             ASSERT_EQ(audio.calls().size(), 1u);
             EXPECT_EQ(audio.calls()[0].kind, Kind::SetMusicVolume);
             EXPECT_EQ(audio.calls()[0].volume, 0.0f);
             EXPECT_TRUE(audio.isBackgroundMusicPlaying());
             // A volume set while muted is remembered but not sent: the count stays at one call,
             // and unmuting then sends the 0.5.
             TZUtils::setBackgroundMusicVolume(0.5f);
             EXPECT_EQ(audio.calls().size(), 1u);
             TZUtils::setIsBGMusicMute(false);
             EXPECT_EQ(audio.calls().back().kind, Kind::SetMusicVolume);
             EXPECT_EQ(audio.calls().back().volume, 0.5f);
         }},
        {"volume-0 mode: a muted play starts silently", true,
         [](SoundTest& t, eng::NullAudio& audio) {
             TZUtils::setIsBGMusicMute(true);
             audio.clearCalls();
             TZUtils::playBackgroundMusic(kTrack);
             // The volume goes to 0 before the track starts, so no sound gets out in between.
             EXPECT_EQ(t.kinds(), (std::vector<Kind>{Kind::SetMusicVolume, Kind::PlayMusic}));
             EXPECT_EQ(audio.calls()[0].volume, 0.0f);
         }},
        {"muting twice writes the store once", false,
         [](SoundTest&, eng::NullAudio&) {
             eng::UserDefault* store = eng::UserDefault::getInstance();
             TZUtils::setIsBGMusicMute(true);
             EXPECT_EQ(store->getIntegerForKey("mute"), 1);
             // The 7 is a marker planted behind the back of TZUtils. A second write would replace
             // it with 1, so finding it again proves that muting an already muted track does not
             // touch the store.
             store->setIntegerForKey("mute", 7);
             TZUtils::setIsBGMusicMute(true);
             EXPECT_EQ(store->getIntegerForKey("mute"), 7);
         }},
        {"pauseMusic while muted stops the effects and leaves the music", false,
         [](SoundTest& t, eng::NullAudio& audio) {
             TZUtils::addEffect("loop", "sounds/a.mp3");
             TZUtils::playBackgroundMusic(kTrack);
             TZUtils::setIsBGMusicMute(true);
             // Effects have a mute switch of their own, so a looping effect plays although the
             // music is muted.
             EXPECT_NE(TZUtils::playEffect("loop", true), TZUtils::kNoSound);
             audio.clearCalls();
             TZUtils::pauseMusic();
             // The muted track was already stopped in this mode, so no StopMusic is sent.
             EXPECT_EQ(t.kinds(), std::vector<Kind>{Kind::StopAllEffects});
             EXPECT_TRUE(audio.effects().empty());
         }},
        {"pauseMusic stops the track keeping its data, then the effects", true,
         [](SoundTest& t, eng::NullAudio& audio) {
             TZUtils::playBackgroundMusic(kTrack);
             audio.clearCalls();
             TZUtils::pauseMusic();
             EXPECT_EQ(t.kinds(), (std::vector<Kind>{Kind::StopMusic, Kind::StopAllEffects}));
             // The data is kept here because resumeMusic will want the track again, unlike muting
             // in stop mode, which releases it.
             EXPECT_FALSE(audio.calls()[0].releaseData);
         }},
        {"resumeMusic replays the track from its start, looping", false,
         [](SoundTest& t, eng::NullAudio& audio) {
             TZUtils::playBackgroundMusic(kTrack);
             TZUtils::pauseMusic();
             audio.clearCalls();
             TZUtils::resumeMusic();
             // The music was stopped and not paused, so it comes back through a new PlayMusic call
             // and not through ResumeMusic.
             EXPECT_EQ(t.kinds(), std::vector<Kind>{Kind::PlayMusic});
             EXPECT_TRUE(audio.calls()[0].loop);
             EXPECT_EQ(audio.musicFile(), kTrack);
         }},
        {"resumeMusic does nothing while muted or with no track", false,
         [](SoundTest&, eng::NullAudio& audio) {
             // Three situations are covered: before any track was played, after
             // stopBackgroundMusic cleared the flag, and while muted with a track wanted. The
             // first is checked only by the flag-free start of the case, as the calls are cleared
             // before the other two.
             TZUtils::resumeMusic();
             TZUtils::playBackgroundMusic(kTrack);
             TZUtils::stopBackgroundMusic(false);
             EXPECT_FALSE(TZUtils::s_bgMusicIsPlaying);
             audio.clearCalls();
             TZUtils::resumeMusic();
             TZUtils::setIsBGMusicMute(true);
             TZUtils::playBackgroundMusic(kTrack);
             TZUtils::resumeMusic();
             EXPECT_TRUE(audio.calls().empty());
         }},
        {"stopBackgroundMusic passes the release flag only while playing", false,
         [](SoundTest&, eng::NullAudio& audio) {
             // Nothing has been played yet, so the stop is not passed on to the engine.
             TZUtils::stopBackgroundMusic(true);
             EXPECT_TRUE(audio.calls().empty());
             TZUtils::playBackgroundMusic(kTrack);
             TZUtils::stopBackgroundMusic(true);
             EXPECT_EQ(audio.calls().back().kind, Kind::StopMusic);
             EXPECT_TRUE(audio.calls().back().releaseData);
         }},
    };
    for (const MusicCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share the process-wide sound state, so each one starts over. The stored switch is
        // set back to 0 because earlier cases leave 1 or 7 in it, looping effects are stopped, and
        // the calls are cleared last so that this preparation does not show up in the record.
        TZUtils::resetSoundForTests();
        eng::UserDefault::getInstance()->setIntegerForKey("mute", 0);
        TZUtils::setVolume0ToMute(c.volume0);
        TZUtils::stopAllEffect();
        m_audio->clearCalls();
        c.run(*this, *m_audio);
    }
}

TEST_F(SoundTest, EffectKeysComeFromTheFileName) {
    for (int i = 0; i < 3; ++i) {
        // Three additions of the same file leave one table entry and one preload.
        TZUtils::addEffectOnce("sounds/pop.mp3");
    }
    EXPECT_EQ(TZUtils::s_effectKeyVector, std::vector<std::string>{"pop"});
    EXPECT_EQ(TZUtils::s_effectVector, std::vector<std::string>{"sounds/pop.mp3"});
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::PreloadEffect});

    // The key is what follows the last slash, up to the dot of the extension. The dot in "a.b/c"
    // belongs to the folder, so that key is "c". Files that do not exist are entered all the same.
    TZUtils::addEffect("x/noext");
    TZUtils::addEffect("plain.wav");
    TZUtils::addEffect("a.b/c");
    EXPECT_EQ(TZUtils::s_effectKeyVector, (std::vector<std::string>{"pop", "noext", "plain", "c"}));
    // The index is the position in order of addition: pop 0, noext 1, plain 2.
    EXPECT_EQ(TZUtils::getEffectIndexByKey("plain"), 2);
    EXPECT_EQ(TZUtils::getEffectIndexByKey("none"), -1);
}

TEST_F(SoundTest, ADuplicateKeyPlaysTheFirstFile) {
    TZUtils::addEffect("k", "sounds/a.mp3");
    // The lookup stops at the first entry with the key, so the second file cannot be reached by
    // it.
    TZUtils::addEffect("k", "sounds/b.mp3");
    m_audio->clearCalls();
    const uint32_t id = TZUtils::playEffect("k", false);
    EXPECT_NE(id, TZUtils::kNoSound);
    EXPECT_EQ(last().kind, Kind::PlayEffect);
    EXPECT_EQ(last().file, "sounds/a.mp3");
    // The id returned to the caller is the engine's own, which is why stopEffect can pass it
    // straight back.
    EXPECT_EQ(last().id, id);

    TZUtils::stopEffect(id);
    EXPECT_EQ(last().kind, Kind::StopEffect);
    EXPECT_EQ(last().id, id);
}

TEST_F(SoundTest, NothingPlayedGivesMinusOne) {
    TZUtils::addEffect("pop", "sounds/pop.mp3");
    // This key is in the table but its file is missing, so the lookup works and the play itself
    // fails.
    TZUtils::addEffect("gone", "sounds/missing.mp3");
    m_audio->clearCalls();
    EXPECT_EQ(TZUtils::playEffect("never", false), TZUtils::kNoSound);
    EXPECT_EQ(TZUtils::playEffectByIndex(5, false), TZUtils::kNoSound);
    EXPECT_EQ(TZUtils::playEffectForceByIndex(-1, false), TZUtils::kNoSound);
    // An unknown key and indexes outside the table are turned away before the engine is called.
    EXPECT_TRUE(m_audio->calls().empty());
    EXPECT_EQ(TZUtils::playEffect("gone", false), TZUtils::kNoSound);
    // The id is unsigned, so the -1 of the test's name is 4294967295 and must be compared with
    // kNoSound, not tested for being below zero.
    EXPECT_EQ(TZUtils::kNoSound, static_cast<uint32_t>(-1));

    TZUtils::setVolume0ToMute(false);
    TZUtils::setIsEffectMute(true);
    m_audio->clearCalls();
    EXPECT_EQ(TZUtils::playEffect("pop", false), TZUtils::kNoSound);
    EXPECT_TRUE(m_audio->calls().empty());
    // The forced variant ignores the mute switch that has just blocked the same effect.
    EXPECT_NE(TZUtils::playEffectForce("pop", false), TZUtils::kNoSound);
}

TEST_F(SoundTest, EffectMuteByModes) {
    TZUtils::addEffect("pop", "sounds/pop.mp3");
    TZUtils::setVolume0ToMute(true);
    TZUtils::setIsEffectMute(true);
    EXPECT_EQ(last().kind, Kind::SetEffectsVolume);
    EXPECT_EQ(last().volume, 0.0f);
    m_audio->clearCalls();
    // In volume-0 mode a muted effect really plays, without sound, so the caller gets a usable id.
    // The zero volume is sent again ahead of the play.
    EXPECT_NE(TZUtils::playEffect("pop", false), TZUtils::kNoSound);
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::SetEffectsVolume, Kind::PlayEffect}));
    TZUtils::setIsEffectMute(false);
    EXPECT_EQ(last().kind, Kind::SetEffectsVolume);
    EXPECT_EQ(last().volume, 1.0f);

    TZUtils::setVolume0ToMute(false);
    m_audio->clearCalls();
    // In stop mode muting ends the running effects. Unmuting then has nothing to send, because
    // stopped effects are not started again.
    TZUtils::setIsEffectMute(true);
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::StopAllEffects});
    m_audio->clearCalls();
    TZUtils::setIsEffectMute(false);
    EXPECT_TRUE(m_audio->calls().empty());
}

TEST_F(SoundTest, ClearEffectUnloadsEveryFileAndEmptiesTheTables) {
    TZUtils::addEffect("a", "sounds/a.mp3");
    TZUtils::addEffect("b", "sounds/b.mp3");
    TZUtils::releaseEffect("sounds/a.mp3");
    EXPECT_EQ(last().kind, Kind::UnloadEffect);
    // releaseEffect unloads the data only; the key and the file stay in the tables.
    EXPECT_EQ(TZUtils::s_effectVector.size(), 2u);
    m_audio->clearCalls();
    TZUtils::clearEffect();
    // One unload is sent per table entry, so a.mp3 is unloaded a second time although it was
    // released above.
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::UnloadEffect, Kind::UnloadEffect}));
    EXPECT_TRUE(TZUtils::s_effectKeyVector.empty());
    EXPECT_TRUE(TZUtils::s_effectVector.empty());
    EXPECT_TRUE(m_audio->preloaded().empty());
}

// A child process with the same writable folder reads both switches from the store.
TEST_F(SoundTest, MuteSwitchesPersistForTheNextProcess) {
    TZUtils::setIsBGMusicMute(true);
    TZUtils::setIsEffectMute(true);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child inherits the parent's memory with the switches already cached. Dropping the
        // cache and reloading the store makes it read the file as a new process would.
        TZUtils::resetSoundForTests();
        eng::UserDefault::getInstance()->reload();
        // The result travels in the exit code, 0 for both muted. The child leaves through _exit,
        // so it does not go on with the test run or run the parent's exit handlers.
        const bool muted = TZUtils::getIsBGMusicMute() && TZUtils::getIsEffectMute();
        ::_exit(muted ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that was killed by a signal has no exit code, so this has to hold before the code is
    // read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // An independent property list reader confirms the key names and that the values are stored as
    // 1, which a round trip through UserDefault alone could not show.
    const hltest::CommandResult read =
        hltest::runPython("import plistlib, sys\n"
                          "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                          "print(d['mute'], d['muteEffect'])\n",
                          {m_dir.file("data") + "/" + eng::UserDefault::kFileName});
    EXPECT_EQ(read.exitCode, 0) << read.output;
    EXPECT_EQ(read.output, "1 1\n");
}

TEST_F(SoundTest, BridgeReplies54And55PauseAndResumeMusicOnlyWhilePlaying) {
    TZUtils::resetBridgeForTests();
    TZUtils::addEffect("pop", "sounds/pop.mp3");
    // The effect loops so that it is still active when the pause and resume replies arrive.
    const uint32_t id = TZUtils::playEffect("pop", true);
    m_audio->clearCalls();
    TZUtils::nativeResultCallback(0, "", 54);
    // No music has been started, so reply 54 reaches only the effects.
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::PauseAllEffects});
    EXPECT_EQ(m_audio->effects().at(id), eng::NullAudio::EffectState::Paused);

    TZUtils::playBackgroundMusic(kTrack);
    m_audio->clearCalls();
    TZUtils::nativeResultCallback(0, "", 54);
    EXPECT_TRUE(m_audio->isBackgroundMusicPaused());
    TZUtils::nativeResultCallback(0, "", 55);
    // With a track playing, both replies handle the music first and then the effects. These are
    // true pauses, so the track goes on from where it was instead of being played again.
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::PauseMusic, Kind::PauseAllEffects,
                                          Kind::ResumeMusic, Kind::ResumeAllEffects}));
    EXPECT_FALSE(m_audio->isBackgroundMusicPaused());
    EXPECT_EQ(m_audio->effects().at(id), eng::NullAudio::EffectState::Playing);
    TZUtils::resetBridgeForTests();
    // Resetting the bridge clears the music flag as well, so playing state does not carry over
    // from it.
    EXPECT_FALSE(TZUtils::s_bgMusicIsPlaying);
}

} // namespace
