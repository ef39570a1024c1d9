// The build's generated effect, played as the application plays it (TZUtils::playEffect) through
// SDL2_mixer on SDL's dummy driver.

#include "app/utils/tz_utils.h"
#include "engine/audio/audio_engine.h"
#include "engine/io/file_utils.h"
#include "host/audio/sdl_audio.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

TEST(GeneratedSound, Sound1PlaysThroughTheMixer) {
    hltest::LogCapture log;
    // The driver must be chosen before open(), which starts SDL's audio subsystem.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    std::unique_ptr<host::SdlAudio> sdl = host::SdlAudio::open(error);
    ASSERT_TRUE(sdl) << error;
    // Ownership moves to the engine on the next line; this plain pointer is for queries while the
    // engine still holds the backend.
    host::SdlAudio* backend = sdl.get();
    eng::AudioEngine::getInstance()->setBackend(std::move(sdl));
    eng::FileUtils::getInstance()->setResourceRoot(std::string(HUELINE_BUILD_DIR) + "/res");
    TZUtils::resetSoundForTests();

    TZUtils::addEffectOnce("effect/sound1.mp3");
    const uint32_t id = TZUtils::playEffect("sound1", false);
    EXPECT_NE(id, TZUtils::kNoSound);
    EXPECT_TRUE(backend->isEffectActive(id));
    TZUtils::stopEffect(id);
    EXPECT_FALSE(backend->isEffectActive(id));
    // Load and play failures in SdlAudio are logged, as is a missing MP3 decoder, so an empty log
    // rules those out.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();

    TZUtils::clearEffect();
    TZUtils::resetSoundForTests();
    // The engine and file utilities are shared instances that outlast this test, so its backend
    // and resource root are taken out again.
    eng::AudioEngine::getInstance()->setBackend(nullptr);
    eng::FileUtils::resetForTests();
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
