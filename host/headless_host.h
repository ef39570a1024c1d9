#pragma once
// The headless host: prepares the process and the run folder, launches the application over
// the null view and drives it frame by frame from a script, on a manual clock that advances by
// the animation interval each frame (the same run always sees the same times).

#include "engine/core/clock.h"
#include "host/host_options.h"
#include "host/script_runner.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace eng {
class Application;
}

namespace host {

class HeadlessHost : public ScriptTarget {
public:
    // Status lines go to `out`, errors to `err`; the engine's log keeps its own sink.
    HeadlessHost(const HostOptions& options, std::ostream& out, std::ostream& err);
    ~HeadlessHost() override;
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    // The whole run. Returns the exit code: 0 when the script is done or the application ended,
    // 2 for a bad option value or script, 1 when the run folder or the launch fails.
    int run();

    // The build's packaged resource folder: res/ beside the folder of the executable.
    static std::string packagedResources();

    int framesRun() const { return m_frames; }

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
    bool loadScript(Script& script, int& code);
    bool applySeed(int& code);
    void touch(int phase, const eng::Point& point);

    HostOptions m_options;
    std::ostream& m_out;
    std::ostream& m_err;
    eng::ManualClock m_clock;
    eng::ClockSource* m_previousClock = nullptr;
    bool m_clockInstalled = false;
    std::unique_ptr<eng::Application> m_application;
    int m_frames = 0;
};

} // namespace host
