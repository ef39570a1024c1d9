// Without a device to play on, the run says so in one line of its own: the lines ALSA would
// write to stderr while SDL looks for one are dropped.

#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(QuietAlsa, NoDeviceIsOneLineWithoutTheSoundLibrarysOwn) {
    hltest::TempDir dir;
    // A PCM no ALSA configuration has: ALSA fails on every machine and would say so.
    const hltest::CommandResult run = hltest::runCommand(
        "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=alsa AUDIODEV=hueline-no-such-pcm " +
        hltest::shellQuote(HUELINE_APP) + " --root " + hltest::shellQuote(dir.file("run")) +
        " --headless --audio sdl --frames 1");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::istringstream lines(run.output);
    int noDevice = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("ALSA lib"), std::string::npos) << line;
        noDevice += line.rfind("audio: no audio device (", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(noDevice, 1) << run.output;
}

} // namespace
