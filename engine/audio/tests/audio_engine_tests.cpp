/*
 * Drives the AudioEngine facade against a NullAudio and a few stub sound files, then checks the
 * calls and the state the backend kept. The facade and FileUtils are shared by the whole process,
 * so the fixture resets both before and after each test. Installing a fresh backend also restarts
 * the ids and volumes, which is why tests can expect the first effect to be 1 and the call list to
 * start empty.
 */
#include "engine/audio/audio_engine.h"
#include "engine/audio/null_audio.h"
#include "engine/io/file_utils.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using Kind = eng::AudioCall::Kind;
using State = eng::NullAudio::EffectState;

class AudioEngineTest : public hltest::EngineTest {
protected:
    AudioEngineTest() {
        // Must come before the resource root is set below, and clears what an earlier test left
        // behind.
        eng::FileUtils::resetForTests();
        m_root = m_dir.file("res");
        // click.mp3 exists both in the root's effect folder and under cn/, while sound1.mp3 has no
        // cn/ copy; the search-path test depends on that difference.
        for (const char* name : {"effect/click.mp3", "effect/sound1.mp3", "life_of_riley.mp3",
                                 "cn/effect/click.mp3"}) {
            std::filesystem::path path = m_root + "/" + name;
            std::filesystem::create_directories(path.parent_path());
            // The content doesn't matter, since NullAudio never opens the file; it only has to
            // exist for resolve to succeed.
            hltest::writeFile(path.string(), "ID3");
        }
        eng::FileUtils::getInstance()->setResourceRoot(m_root);
        auto backend = std::make_unique<eng::NullAudio>();
        // Taken before the move, after which the facade owns the backend. The pointer is good
        // until the destructor installs another one.
        m_null = backend.get();
        m_audio->setBackend(std::move(backend));
    }
    ~AudioEngineTest() override {
        // Destroys the test's backend and puts a new NullAudio in its place, so the facade, which
        // outlives the fixture, carries nothing over.
        m_audio->setBackend(nullptr);
        eng::FileUtils::resetForTests();
    }

    // The initialiser runs before the constructor body, which already uses this pointer.
    eng::AudioEngine* m_audio = eng::AudioEngine::getInstance();
    eng::NullAudio* m_null = nullptr;
    std::string m_root;
};

// Checks the state after each stage of one session, and at the end the whole list of calls in
// order.
TEST_F(AudioEngineTest, RecordsPlayPauseResumeAndStopWithFilesLoopsAndIds) {
    m_audio->playBackgroundMusic("life_of_riley.mp3", true);
    uint32_t click = m_audio->playEffect("effect/click.mp3");
    uint32_t loop = m_audio->playEffect("effect/sound1.mp3", true);
    EXPECT_TRUE(m_audio->isBackgroundMusicPlaying());

    m_audio->pauseAllEffects();
    m_audio->pauseBackgroundMusic();
    EXPECT_FALSE(m_audio->isBackgroundMusicPlaying());
    EXPECT_EQ(m_null->effects(),
              (std::map<uint32_t, State>{{click, State::Paused}, {loop, State::Paused}}));

    m_audio->resumeAllEffects();
    m_audio->resumeBackgroundMusic();
    EXPECT_TRUE(m_audio->isBackgroundMusicPlaying());
    EXPECT_EQ(m_null->effects(),
              (std::map<uint32_t, State>{{click, State::Playing}, {loop, State::Playing}}));

    // Stopping one effect must leave the other in the map, still playing.
    m_audio->stopEffect(click);
    m_audio->stopBackgroundMusic(true);
    EXPECT_FALSE(m_audio->isBackgroundMusicPlaying());
    EXPECT_EQ(m_null->musicFile(), "");
    EXPECT_EQ(m_null->effects(), (std::map<uint32_t, State>{{loop, State::Playing}}));

    // Rows for kinds that name no file or id expect the defaults of AudioCall: an empty file, no
    // loop and id 0.
    struct Expected {
        Kind kind;
        const char* file;
        bool loop;
        uint32_t id;
    };
    const Expected expected[] = {
        {Kind::PlayMusic, "life_of_riley.mp3", true, 0},
        {Kind::PlayEffect, "effect/click.mp3", false, click},
        {Kind::PlayEffect, "effect/sound1.mp3", true, loop},
        {Kind::PauseAllEffects, "", false, 0},
        {Kind::PauseMusic, "", false, 0},
        {Kind::ResumeAllEffects, "", false, 0},
        {Kind::ResumeMusic, "", false, 0},
        {Kind::StopEffect, "", false, click},
        {Kind::StopMusic, "", false, 0},
    };
    const auto& calls = m_null->calls();
    // An assertion that ends the test, because the loop below indexes both lists by the same i and
    // would run past the shorter one.
    ASSERT_EQ(calls.size(), std::size(expected));
    for (size_t i = 0; i < calls.size(); ++i) {
        // Adds the row number to a failure message.
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].kind, expected[i].kind);
        EXPECT_EQ(calls[i].file, expected[i].file);
        EXPECT_EQ(calls[i].loop, expected[i].loop);
        EXPECT_EQ(calls[i].id, expected[i].id);
    }
    EXPECT_EQ(calls[0].path, m_root + "/life_of_riley.mp3");
    EXPECT_TRUE(calls.back().releaseData);
}

TEST_F(AudioEngineTest, EffectIdsAreDistinctAndSkipZeroAllBitsAndLiveIdsOverTheWrap) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(m_audio->playEffect("effect/click.mp3", true));
    }
    // Two usable ids are left before the wrap. The first two plays take 0xFFFFFFFD and 0xFFFFFFFE;
    // the third passes over 0xFFFFFFFF, 0, 1, 2 and 3 and gets 4, and the fourth gets 5.
    m_audio->setNextEffectIdForTests(0xFFFFFFFDu);
    for (int i = 0; i < 4; ++i) {
        ids.push_back(m_audio->playEffect("effect/click.mp3", true));
    }
    // 1, 2 and 3 still play, so the wrap goes past them.
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 0xFFFFFFFDu, 0xFFFFFFFEu, 4, 5}));
    EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()).size(), ids.size());

    // With no effect left, 1 is free again: the counter passes over 0xFFFFFFFF and 0 and stops
    // there.
    m_audio->stopAllEffects();
    m_audio->setNextEffectIdForTests(0xFFFFFFFFu);
    EXPECT_EQ(m_audio->playEffect("effect/click.mp3"), 1u);
}

TEST_F(AudioEngineTest, AMissingFileLogsPlaysNothingAndGivesZero) {
    // Has to exist before the calls whose log lines it is to catch.
    hltest::LogCapture log;
    EXPECT_EQ(m_audio->playEffect("effect/none.mp3"), eng::AudioEngine::kNoEffect);
    m_audio->playBackgroundMusic("none.mp3", true);
    m_audio->preloadEffect("effect/gone.mp3");
    EXPECT_TRUE(log.contains("AudioEngine: cannot find sound file effect/none.mp3"));
    EXPECT_TRUE(log.contains("AudioEngine: cannot find sound file none.mp3"));
    EXPECT_TRUE(log.contains("AudioEngine: cannot find sound file effect/gone.mp3"));
    // An empty list shows that the facade stopped all three requests before they reached the
    // backend.
    EXPECT_TRUE(m_null->calls().empty());
    EXPECT_FALSE(m_audio->isBackgroundMusicPlaying());
    // A failed play uses up no id.
    EXPECT_EQ(m_audio->playEffect("effect/click.mp3"), 1u);
}

TEST_F(AudioEngineTest, FilesResolveThroughTheSearchPaths) {
    // The search path lies under the resource root. click.mp3 is found there first, while
    // sound1.mp3 is missing from it and is found in the root itself.
    eng::FileUtils::getInstance()->setSearchPaths({"cn/"});
    m_audio->playEffect("effect/click.mp3");
    m_audio->playEffect("effect/sound1.mp3");
    const auto& calls = m_null->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].file, "effect/click.mp3");
    EXPECT_EQ(calls[0].path, m_root + "/cn/effect/click.mp3");
    EXPECT_EQ(calls[1].path, m_root + "/effect/sound1.mp3");
}

TEST_F(AudioEngineTest, VolumesAreClampedAndRecordedWithEachPlay) {
    // The calls by index: 0 sets the effects volume to 0, 1 plays the effect, 2 sets 1.5 clamped
    // to 1, 3 sets -0.5 clamped to 0, and 4 plays the music.
    m_audio->setEffectsVolume(0.0f);
    m_audio->playEffect("effect/click.mp3");
    m_audio->setEffectsVolume(1.5f);
    m_audio->setBackgroundMusicVolume(-0.5f);
    m_audio->playBackgroundMusic("life_of_riley.mp3", true);
    EXPECT_FLOAT_EQ(m_audio->getEffectsVolume(), 1.0f);
    EXPECT_FLOAT_EQ(m_audio->getBackgroundMusicVolume(), 0.0f);

    const auto& calls = m_null->calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[1].kind, Kind::PlayEffect);
    // Still 0 although the volume was raised afterwards, as a play keeps the volume in force when
    // it started.
    EXPECT_FLOAT_EQ(calls[1].volume, 0.0f);
    EXPECT_FLOAT_EQ(calls[2].volume, 1.0f);
    EXPECT_EQ(calls[4].kind, Kind::PlayMusic);
    EXPECT_FLOAT_EQ(calls[4].volume, 0.0f);
}

TEST_F(AudioEngineTest, EndStopsEverythingAndReleasesPreloadedEffects) {
    m_audio->preloadEffect("effect/click.mp3");
    m_audio->preloadEffect("effect/sound1.mp3");
    // Leaves one preloaded effect, so that the end has something to release.
    m_audio->unloadEffect("effect/sound1.mp3");
    EXPECT_EQ(m_null->preloaded(), std::set<std::string>{"effect/click.mp3"});
    m_audio->playBackgroundMusic("life_of_riley.mp3", true);
    m_audio->playEffect("effect/click.mp3", true);

    m_audio->end();
    // The facade passes on a single call, and the backend clears the music, effects and preloads
    // by itself.
    EXPECT_EQ(m_null->calls().back().kind, Kind::End);
    EXPECT_FALSE(m_audio->isBackgroundMusicPlaying());
    EXPECT_TRUE(m_null->effects().empty());
    EXPECT_TRUE(m_null->preloaded().empty());
}

} // namespace
