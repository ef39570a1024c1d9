#pragma once
// What the window tests share: an Xvfb of the test process's own, look-ups of its top-level
// windows (through the probe program, tests/probe/x11_probe.cpp), screenshots of its screen,
// programs run on it, and the fixture with a real SDL window in front of the director.

#include "engine/core/geometry.h"
#include "tests/scene_harness/scene_harness.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {
class Image;
}

namespace host {
class SDLGLView;
class SDLInput;
} // namespace host

namespace wintest {

// Starts (once per process) an Xvfb of 1280x1024x24 on a free display and points DISPLAY (and
// SDL) at it; it is stopped when the process exits. False with the reason when it cannot start.
bool startXvfb(std::string& error);

struct TopLevelWindow {
    unsigned long id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Waits up to `seconds` for a mapped top-level window whose name is `name`.
std::optional<TopLevelWindow> waitForWindow(const std::string& name, double seconds);
// Waits up to `seconds` until no mapped top-level window is named `name`.
bool waitForNoWindow(const std::string& name, double seconds);
// Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
bool closeWindow(unsigned long id);

struct ImageReleaser {
    void operator()(eng::Image* image) const;
};
// Held without the autorelease pool, so any thread may have one.
using OwnedImage = std::unique_ptr<eng::Image, ImageReleaser>;

// The whole screen through ImageMagick's `import -window root`, written to `path` and read
// back; null when either fails.
OwnedImage screenshot(const std::string& path);
// <build>/test-artefacts/<suite>.<test>-<name>.png, for screenshots to look at.
std::string artefactPath(const std::string& name);
// Runs a program (found on PATH) to its end: its exit code, -1 when it could not run; its
// stdout and stderr together in `output`. Safe on any thread while a message box is open.
int run(const std::vector<std::string>& argv, std::string* output);
// Runs xdotool with these arguments on the Xvfb; true when it worked.
bool xdotool(const std::vector<std::string>& arguments);

// A real SDL window in front of the director, with the GL renderer drawing into it and the
// window's input handler; the frame is 384 x 512 pixels with the 768 x 1024 design resolution.
class WindowTest : public hltest::SceneTest {
protected:
    static constexpr int kWidth = 384;
    static constexpr int kHeight = 512;

    // A test body runs only when the Xvfb, the window and the renderer are there.
    void SetUp() override;
    void TearDown() override;

    host::SDLGLView* view() const { return m_view; }
    host::SDLInput& input() const { return *m_input; }
    // Design points (origin bottom left) as window coordinates.
    eng::Point windowPoint(const eng::Point& designPoint) const;

private:
    host::SDLGLView* m_view = nullptr;
    host::SDLInput* m_input = nullptr;
};

} // namespace wintest
