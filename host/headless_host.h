#pragma once
// The headless host: prepares the process and the run folder, launches the application and
// drives it frame by frame from a script, on a manual clock that advances by the animation
// interval each frame (the same run always sees the same times).
//
// It draws on an EGL pbuffer of the frame size with the GL renderer, and `shot NAME` writes the
// last frame as NAME.png. Where no EGL context can be had it says why and runs on the null view
// and the null renderer: nothing is drawn and no screenshot is written. The context is made
// once per process and kept (each run resizes it): Mesa does not give back everything a
// context loads when it is torn down.

#include "engine/core/clock.h"
#include "engine/scene/application.h"
#include "host/app_wiring.h"
#include "host/host_options.h"
#include "host/script_runner.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

namespace host {

class EGLPbufferContext;

class HeadlessHost : public ScriptTarget {
public:
    using ApplicationFactory = std::function<std::unique_ptr<eng::Application>()>;

    // Status lines go to `out`, errors to `err`; the engine's log keeps its own sink. The run
    // launches what `factory` makes: the app's own application unless told otherwise.
    HeadlessHost(const HostOptions& options, std::ostream& out, std::ostream& err,
                 ApplicationFactory factory = createApplication);
    ~HeadlessHost() override;
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    // The whole run. Returns the exit code: 0 when the script is done or the application ended,
    // 2 for a bad option value or script, 1 when the run folder or the launch fails.
    int run();

    int framesRun() const { return m_frames; }
    // Whether the run draws with GL (known once run() has set up the view).
    bool drawsWithGL() const { return m_context != nullptr; }
    int shotsWritten() const { return m_shots; }

    bool stepFrame() override;
    double frameSeconds() const override;
    void touchBegan(const eng::Point& point) override;
    void touchMoved(const eng::Point& point) override;
    void touchEnded(const eng::Point& point) override;
    void backKey() override;
    void background(double seconds) override;
    void shot(const std::string& name) override;

private:
    int fail(int code, const std::string& message);
    void touch(int phase, const eng::Point& point);
    // The GL view and renderer when a context can be had, else the null view.
    void startView();
    // Lets go of every GL object made on the context; the director gets a null view.
    void stopView();

    HostOptions m_options;
    std::ostream& m_out;
    std::ostream& m_err;
    eng::ManualClock m_clock;
    eng::ClockSource* m_previousClock = nullptr;
    bool m_clockInstalled = false;
    ApplicationFactory m_factory;
    std::unique_ptr<eng::Application> m_application;
    // The process's context while this run draws with it; null on the null renderer.
    EGLPbufferContext* m_context = nullptr;
    int m_frames = 0;
    int m_shots = 0;
};

} // namespace host
