// The choice of backend: the device when asked for and present, NullAudio otherwise, and the
// app's --audio option end to end.

#include "engine/audio/null_audio.h"
#include "host/audio/audio_setup.h"
#include "host/audio/sdl_audio.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using host::AudioOption;

// Sets SDL_AUDIODRIVER (and where the disk driver writes) for one test.
class AudioDriver {
public:
    AudioDriver(const std::string& driver, const std::string& diskFile) {
        setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
        setenv("SDL_DISKAUDIOFILE", diskFile.c_str(), 1);
    }
    ~AudioDriver() {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
};

TEST(AudioSetup, DeviceOnlyWhenAskedForOrInAWindow) {
    struct Case {
        AudioOption option;
        bool windowed;
        bool device;
    };
    const Case cases[] = {
        {AudioOption::Default, false, false}, {AudioOption::Default, true, true},
        {AudioOption::Sdl, false, true},      {AudioOption::Sdl, true, true},
        {AudioOption::Null, false, false},    {AudioOption::Null, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::wantsAudioDevice(c.option, c.windowed), c.device)
            << static_cast<int>(c.option) << " windowed " << c.windowed;
    }
}

// The device is opened when asked for and there is one (the disk driver writes its file);
// no device gives NullAudio with one log line; not asked for, nothing is opened. SDL's audio
// is shut again once the backend goes.
TEST(AudioSetup, TheBackendForEachDriverAndRequest) {
    struct Case {
        const char* name;
        const char* driver;
        bool wantDevice;
        bool sdlBackend;
        bool diskFileWritten;
        // The start of the one log line, or null for none.
        const char* logLine;
    };
    const Case cases[] = {
        {"opens the device when there is one", "disk", true, true, true, nullptr},
        {"no device falls back to NullAudio", "no_such_driver", true, false, false,
         "audio: no audio device ("},
        {"without the device nothing is opened", "disk", false, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hltest::TempDir dir;
        AudioDriver driver(c.driver, dir.file("out.raw"));
        hltest::LogCapture log;
        std::unique_ptr<eng::AudioBackend> backend = host::createAudioBackend(c.wantDevice);
        if (c.sdlBackend) {
            EXPECT_NE(dynamic_cast<host::SdlAudio*>(backend.get()), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<eng::NullAudio*>(backend.get()), nullptr);
        }
        EXPECT_EQ(std::filesystem::exists(dir.file("out.raw")), c.diskFileWritten);
        backend.reset();
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        const std::vector<std::string> lines = log.lines();
        if (c.logLine) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].rfind(c.logLine, 0), 0u) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty()) << lines.front();
        }
    }
}

// The app's headless run: --audio sdl opens the device (the disk driver's file appears), no
// device gives one line and the run goes on, and by default nothing is opened.
TEST(AudioSetup, AppTakesTheAudioOption) {
    struct Case {
        const char* options;
        const char* driver;
        bool deviceOpened;
        bool fallbackLine;
    };
    const Case cases[] = {
        {"--audio sdl", "disk", true, false},
        {"--audio=sdl", "no_such_driver", false, true},
        {"", "disk", false, false},
        {"--audio null", "disk", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " on " + c.driver);
        hltest::TempDir dir;
        const std::string disk = dir.file("out.raw");
        const hltest::CommandResult run = hltest::runCommand(
            "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=" + std::string(c.driver) +
            " SDL_DISKAUDIOFILE=" + hltest::shellQuote(disk) + " " +
            hltest::shellQuote(HUELINE_APP) + " --root " + hltest::shellQuote(dir.file("run")) +
            " --headless --frames 1 " + c.options);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(std::filesystem::exists(disk), c.deviceOpened) << run.output;
        size_t lines = 0;
        for (size_t at = run.output.find("audio: no audio device"); at != std::string::npos;
             at = run.output.find("audio: no audio device", at + 1)) {
            ++lines;
        }
        EXPECT_EQ(lines, c.fallbackLine ? 1u : 0u) << run.output;
    }
}

TEST(AudioSetup, AppRefusesAnUnknownAudioBackend) {
    const hltest::CommandResult run =
        hltest::runCommand(hltest::shellQuote(HUELINE_APP) + " --audio alsa");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("bad value for --audio: 'alsa'"), std::string::npos) << run.output;
}

} // namespace
