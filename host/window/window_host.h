#pragma once
// The windowed run of the app: the application in an SDLGLView, drawn by the GL renderer in
// real time (frame_pacer.h), with the window's input (sdl_input.h) and the desktop host's
// dialogs as message boxes. The run lasts until the window is closed or the application ends;
// `--frames N` ends it N frames after the script instead.
//
// A script (`--script`) plays through the window's test mode: taps, drags, the back key and a
// trip to the background become SDL events pushed into the real queue (sdl_test_events.h),
// so they take the path a user's input takes; `shot NAME` writes the last frame drawn.

#include "host/host_options.h"
#include "host/script_runner.h"
#include "host/window/frame_pacer.h"
#include "host/window/sdl_input.h"
#include "host/window/sdl_message_box_presenter.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace eng {
class Application;
}

namespace host {

class DesktopPlatformHost;
class SDLGLView;

class WindowHost : public ScriptTarget {
public:
    // `platform` (not owned, may be null) is told it is windowed, given the display's DPI and
    // the message boxes while the window is open. Status lines go to `out`, errors to `err`.
    WindowHost(const HostOptions& options, DesktopPlatformHost* platform, std::ostream& out,
               std::ostream& err);
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // prepareRun (run_setup.h), before any window shows: 0, or the exit code once the reason is
    // written.
    int prepare();
    // Opens the window with its GL renderer. False with `error` saying why (no display, no
    // window, no context); the process can then run headless.
    bool open(std::string& error);
    // The whole run, once prepared and open. Returns the exit code: 0 when the window was
    // closed, the application ended or the frames ran; 1 when the launch fails.
    int run();

    int framesRun() const { return m_frames; }
    int shotsWritten() const { return m_shots; }
    SDLGLView* view() const { return m_view; }

    bool stepFrame() override;
    double frameSeconds() const override;
    void touchBegan(const eng::Point& point) override;
    void touchMoved(const eng::Point& point) override;
    void touchEnded(const eng::Point& point) override;
    void backKey() override;
    void background(double seconds) override;
    void shot(const std::string& name) override;

private:
    // Design points (origin bottom left) to the window's coordinates.
    eng::Point windowPoint(const eng::Point& designPoint) const;
    void close();

    HostOptions m_options;
    Script m_script;
    bool m_prepared = false;
    DesktopPlatformHost* m_platform;
    std::ostream& m_out;
    std::ostream& m_err;
    SDLGLView* m_view = nullptr;
    std::unique_ptr<SDLInput> m_input;
    std::unique_ptr<SDLMessageBoxPresenter> m_boxes;
    // A box took the pointer: the touches it swallowed are cancelled before the next events.
    bool m_boxClosed = false;
    FramePacer m_pacer;
    std::unique_ptr<eng::Application> m_application;
    int m_frames = 0;
    int m_shots = 0;
};

} // namespace host
