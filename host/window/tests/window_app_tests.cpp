// The app binary in its window, started as a user starts it, on the test's own Xvfb; and the
// windowed run's hand-over to the desktop host.

#include "host/window/window_host.h"

#include "app/base/platform_host.h"
#include "app/shell/stand_in_scene.h"
#include "app/utils/tz_utils.h"
#include "engine/core/log.h"
#include "engine/image/image.h"
#include "host/desktop/desktop_platform_host.h"
#include "host/window/sdl_gl_view.h"
#include "host/window/tests/window_test_support.h"
#include "tests/gl_harness/gl_harness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The app, killed if it outlives a minute.
std::vector<std::string> app(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"timeout", "-s", "KILL", "60", HUELINE_APP};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

bool sameColour(const eng::Color4B& a, const eng::Color4B& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

int count(const std::string& text, const std::string& part) {
    int found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

class WindowApp : public hltest::EngineTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(wintest::startXvfb(error)) << error;
    }
    std::string root() const { return m_dir.file("run"); }
};

TEST_F(WindowApp, OpensTheWindowShowsTheSceneAndClosingItExitsWithZero) {
    std::string output;
    int code = -1;
    std::thread running([&] {
        code = wintest::run(app({"--window", "--root", root(), "--frame", "384x512"}), &output);
    });
    // Asked again and again rather than once for 30 s: a probe that cannot reach the display
    // for a moment (the machine busy with other servers) must not end the wait.
    std::optional<wintest::TopLevelWindow> window;
    for (int i = 0; i < 60 && !window; ++i) {
        window = wintest::waitForWindow("Hueline", 1);
        if (!window) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (!window) {
        // The app goes with the display when this process ends.
        running.detach();
        FAIL() << "no window";
    }
    EXPECT_EQ(window->width, 384);
    EXPECT_EQ(window->height, 512);
    // The splash, then the home scene's stand-in: its colour all over, its number in white
    // in the middle.
    const eng::Color3B home = StandInScene::colorFor(1);
    const std::string path = wintest::artefactPath("screen");
    bool drawn = false;
    wintest::OwnedImage screen;
    for (int i = 0; i < 100 && !drawn; ++i) {
        // Where the window is now: it may still be placed after it first maps.
        if (std::optional<wintest::TopLevelWindow> now = wintest::waitForWindow("Hueline", 1)) {
            window = now;
        }
        screen = wintest::screenshot(path);
        drawn = screen && sameColour(hltest::pixelOf(screen.get(), window->x + 10, window->y + 300),
                                     {home.r, home.g, home.b, 255});
    }
    ASSERT_TRUE(drawn) << "see " << path;
    EXPECT_TRUE(sameColour(hltest::pixelOf(screen.get(), window->x + 370, window->y + 20),
                           {home.r, home.g, home.b, 255}))
        << path;
    bool white = false;
    for (int y = 206; y < 306 && !white; ++y) {
        for (int x = 142; x < 242 && !white; ++x) {
            white = sameColour(hltest::pixelOf(screen.get(), window->x + x, window->y + y),
                               {255, 255, 255, 255});
        }
    }
    EXPECT_TRUE(white) << "no label in " << path;
    ASSERT_TRUE(wintest::closeWindow(window->id));
    running.join();
    EXPECT_EQ(code, 0) << output;
    EXPECT_THAT(output, HasSubstr("app: the window was closed\n"));
    EXPECT_TRUE(std::regex_search(
        output, std::regex("app: ran [1-9][0-9]* frames in the window with the GL renderer")))
        << output;
    // The server may be slow to drop the window on a loaded machine.
    EXPECT_TRUE(wintest::waitForNoWindow("Hueline", 30));
}

TEST_F(WindowApp, AScriptPlaysThroughTheWindowsEventQueue) {
    // Past the splash (one second of real time), a click on the home scene switches to the
    // next one through the loading screen (0.65 s).
    hltest::writeFile(m_dir.file("script.txt"), "frames 80\ntap 384 512\nframes 80\nshot next\n");
    std::string output;
    const int code = wintest::run(app({"--window", "--root", root(), "--frame", "384x512",
                                       "--script", m_dir.file("script.txt"), "--frames", "0"}),
                                  &output);
    EXPECT_EQ(code, 0) << output;
    const std::string shot = root() + "/shots/next.png";
    EXPECT_THAT(output, HasSubstr("app: shot next: " + shot));
    eng::Image* image = new eng::Image();
    ASSERT_TRUE(image->initWithImageFile(shot)) << output;
    EXPECT_EQ(image->getWidth(), 384);
    EXPECT_EQ(image->getHeight(), 512);
    const eng::Color3B next = StandInScene::colorFor(2);
    EXPECT_TRUE(sameColour(hltest::pixelOf(image, 10, 300), {next.r, next.g, next.b, 255})) << shot;
    image->release();
    // The switch went through the Java side's two scene-change actions once.
    const std::string requests = hltest::readFile(root() + "/host/requests.log");
    EXPECT_EQ(count(requests, "fire 1003 \"\"\n"), 1) << requests;
    EXPECT_EQ(count(requests, "fire 1004 \"\"\n"), 1) << requests;
}

TEST_F(WindowApp, TheWindowWhereThereIsADisplayElseHeadlessSayingSo) {
    const std::vector<std::string> noDisplay = {
        "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER"};
    const std::string fallback = "app: no window (no display: neither DISPLAY nor "
                                 "WAYLAND_DISPLAY is set); running headless\n";
    const struct {
        bool display;
        std::vector<std::string> arguments;
        int code;
        std::vector<std::string> expected;
        std::vector<std::string> unexpected;
    } cases[] = {
        {true, {"--frames", "2"}, 0, {"app: ran 2 frames in the window"}, {"running headless"}},
        {false, {"--frames", "2"}, 0, {fallback, "app: ran 2 frames with the GL renderer"}, {}},
        {true,
         {"--headless", "--frames", "2"},
         0,
         {"app: ran 2 frames with the GL renderer"},
         {"window"}},
        {false, {"--window"}, 1, {"app: cannot open the window: no display"}, {"app: ran"}},
        {true, {"--window", "--headless"}, 2, {"--headless and --window exclude each other"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--root", root(), "--frame", "96x128"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::vector<std::string> argv = app(arguments);
        if (!c.display) {
            argv.insert(argv.begin(), noDisplay.begin(), noDisplay.end());
        }
        std::string output;
        EXPECT_EQ(wintest::run(argv, &output), c.code) << output;
        for (const std::string& part : c.expected) {
            EXPECT_EQ(count(output, part), 1) << part << " in\n" << output;
        }
        for (const std::string& part : c.unexpected) {
            EXPECT_THAT(output, Not(HasSubstr(part)));
        }
    }
}

// The desktop host's windowed answers, with the DPI SDL reads from the X screen (the test
// display has SDL take the screen's own, see startXvfb).
class WindowHostHandOver : public hltest::SceneTest {};

TEST_F(WindowHostHandOver, TheWindowMakesTheDesktopHostWindowedWithTheDisplaysDpi) {
    std::string error;
    ASSERT_TRUE(wintest::startXvfb(error)) << error;
    host::HostOptions options;
    options.root = m_dir.file("run");
    options.res = std::string(HUELINE_BUILD_DIR) + "/res";
    options.frameWidth = 384;
    options.frameHeight = 512;
    host::DesktopPlatformHost platform(options);
    PlatformHost::setCurrent(&platform);
    std::ostringstream out;
    std::ostringstream err;
    {
        host::WindowHost window(options, &platform, out, err);
        ASSERT_EQ(window.prepare(), 0) << err.str();
        ASSERT_TRUE(window.open(error)) << error;
        EXPECT_TRUE(platform.isWindowed());
        const float dpi = platform.getDisplayDpi();
        EXPECT_GT(dpi, 0);
        EXPECT_EQ(dpi, window.view()->displayDpi());
        EXPECT_NE(platform.getPresenter(), &platform.scriptedPresenter());
        // 115: the frame's diagonal over the DPI; 127: the DPI over 160.
        EXPECT_EQ(TZUtils::callaction_retstr(115, ""), eng::formatString("%g", 640 / dpi));
        EXPECT_EQ(TZUtils::callaction_retstr(127, ""), eng::formatString("%g", dpi / 160));
    }
    // Once the window is gone, the headless answers again.
    EXPECT_FALSE(platform.isWindowed());
    EXPECT_EQ(platform.getDisplayDpi(), 0);
    EXPECT_EQ(platform.getPresenter(), &platform.scriptedPresenter());
    PlatformHost::setCurrent(nullptr);
}

} // namespace
