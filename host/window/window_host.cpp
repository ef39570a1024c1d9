/*
 * Runs the application in a real window, from the launch checks to the teardown. prepare() loads
 * the script and open() sets up the view, renderer, input and message boxes; run() refuses to
 * start without both. It plays the script through a ScriptRunner, which calls back into this
 * class: touches, keys and background trips become queued SDL events, and stepFrame() pumps them
 * before it advances the director. close() undoes open() and gives the director a NullView, and
 * the application has to be destroyed before that.
 */
#include "host/window/window_host.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/gl/gl_caps.h"
#include "engine/gl/gl_renderer.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/scene/application.h"
#include "engine/scene/director.h"
#include "engine/scene/null_view.h"
#include "host/app_wiring.h"
#include "host/desktop/desktop_platform_host.h"
#include "host/launch_setup.h"
#include "host/window/sdl_gl_view.h"
#include "host/window/sdl_test_events.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <thread>

namespace fs = std::filesystem;

namespace host {

namespace {

constexpr const char* kTitle = "Hueline";

} // namespace

WindowHost::WindowHost(const HostOptions& options, DesktopPlatformHost* platform, std::ostream& out,
                       std::ostream& err)
    : m_options(options), m_platform(platform), m_out(out), m_err(err) {}

WindowHost::~WindowHost() {
    // The application goes first, while the director still has its window and GL context; close()
    // takes both away.
    m_application.reset();
    close();
}

int WindowHost::fail(int code, const std::string& message) {
    return reportFailure(m_err, code, message);
}

bool WindowHost::open(std::string& error) {
    // Without a display SDL would try the console's own video drivers.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY")) {
        error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    m_view = SDLGLView::create(kTitle, m_options.frameWidth, m_options.frameHeight, error);
    if (!m_view) {
        return false;
    }
    // The host's own reference, given back at the end of close().
    m_view->retain();
    eng::Director* director = eng::Director::getInstance();
    director->setOpenGLView(m_view);
    if (!eng::GLRenderer::getInstance()->start()) {
        error = "a built-in GL program did not build";
        // The input and boxes do not exist yet; close() copes with that and puts the director back
        // on a NullView, ready for a headless run.
        close();
        return false;
    }
    m_input = std::make_unique<SDLInput>(m_view);
    // The callback just raises a flag. stepFrame() cancels the touches later, outside the message
    // box's own call.
    m_boxes =
        std::make_unique<SDLMessageBoxPresenter>(m_view->window(), [this] { m_boxClosed = true; });
    if (m_platform) {
        m_platform->setWindowed(true);
        m_platform->setDisplayDpi(m_view->displayDpi());
        m_platform->setPresenter(m_boxes.get());
    }
    return true;
}

void WindowHost::close() {
    // Makes repeated calls harmless: run() closes the window at its end and the destructor calls
    // close() again.
    if (!m_view) {
        return;
    }
    if (m_platform) {
        // The platform holds a bare pointer to the boxes, so it must let go before they are
        // destroyed below.
        m_platform->setPresenter(nullptr);
        m_platform->setWindowed(false);
        m_platform->setDisplayDpi(0);
    }
    m_boxes.reset();
    m_input.reset();
    // The purges below delete GL objects, which works only on the current context.
    m_view->makeCurrent();
    eng::Director* director = eng::Director::getInstance();
    // Nothing made on the context may outlive it.
    director->purgeCachedData();
    eng::TextureCache::getInstance()->removeAllTextures();
    eng::GLRenderer::getInstance()->stop();
    director->setOpenGLView(eng::NullView::create(static_cast<float>(m_options.frameWidth),
                                                  static_cast<float>(m_options.frameHeight)));
    m_view->release();
    m_view = nullptr;
}

int WindowHost::prepare() {
    if (const int code = prepareLaunch(m_options, m_script, m_err)) {
        // m_prepared stays false on this path, so a later run() is refused.
        return code;
    }
    m_prepared = true;
    return 0;
}

int WindowHost::run() {
    if (!m_prepared || !m_view) {
        return fail(1, "the run is not prepared or the window is not open");
    }
    const float dpi = m_view->displayDpi();
    const eng::Size frame = m_view->getFrameSize();
    m_out << "app: a window of " << frame.width << "x" << frame.height << " pixels, "
          << eng::GLCaps::get().version << ", display "
          << (dpi > 0 ? eng::formatString("%.0f DPI", dpi) : std::string("DPI unknown"))
          << "; close it to quit" << std::endl;

    m_application = createApplication();
    if (!m_application->applicationDidFinishLaunching()) {
        return fail(1, "the application did not launch");
    }
    ScriptRunner runner(*this);
    bool running = runner.run(m_script.commands);
    // With a frame count, that many frames follow the script and `running` normally stays true.
    // Without one, the loop lasts until stepFrame() reports the end. If the script already ended
    // the run, neither adds a frame.
    if (running && m_options.frames) {
        running = runner.frames(*m_options.frames);
    } else {
        while (running) {
            running = stepFrame();
        }
    }
    eng::Director* director = eng::Director::getInstance();
    if (running) {
        // Frames ran out with the application still alive, so it is ended here. The extra step
        // goes straight to the director and is not counted in m_frames.
        director->end();
        director->stepFrame(0);
    } else if (m_input->closeRequested()) {
        m_out << "app: the window was closed" << std::endl;
    } else {
        m_out << "app: the application ended" << std::endl;
    }
    // Copied now because the summary is written after close() has taken the context down.
    const std::string version = eng::GLCaps::get().version;
    m_application.reset();
    close();
    m_out << "app: ran " << m_frames << " frames in the window with the GL renderer (" << version
          << "), " << m_shots << (m_shots == 1 ? " screenshot" : " screenshots") << " written"
          << std::endl;
    return 0;
}

bool WindowHost::stepFrame() {
    eng::Director* director = eng::Director::getInstance();
    if (director->isEnded()) {
        return false;
    }
    const double start =
        m_pacer.nextFrameStart(eng::Clock::monoSeconds(), director->getAnimationInterval());
    const double wait = start - eng::Clock::monoSeconds();
    // If the frame is due at 10.016 s and it is 10.010 s, this sleeps 6 ms; a late frame has a
    // negative wait and starts at once.
    if (wait > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    if (m_boxClosed) {
        // Cancelling comes before the pump, so touches begun before the box are gone when new
        // events arrive.
        m_boxClosed = false;
        m_input->cancelTouches();
    }
    m_input->pumpEvents();
    // Events are pumped first so that this frame already reacts to them. The delta is measured
    // after the sleep and the pump, and so includes their time.
    director->stepFrame(static_cast<float>(m_pacer.frameDelta(eng::Clock::monoSeconds())));
    ++m_frames;
    return !director->isEnded();
}

double WindowHost::frameSeconds() const {
    return eng::Director::getInstance()->getAnimationInterval();
}

eng::Point WindowHost::windowPoint(const eng::Point& point) const {
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    // Window coordinates grow downwards, so y is flipped first: in a design height of 1024, (100,
    // 200) becomes (100, 824) before scaling to the window.
    return m_view->frameToWindow(m_view->viewToFrame(eng::Point(point.x, win.height - point.y)));
}

void WindowHost::touchBegan(const eng::Point& point) {
    SDLTestEvents(m_view).mouseButton(true, windowPoint(point));
}

void WindowHost::touchMoved(const eng::Point& point) {
    SDLTestEvents(m_view).mouseMotion(windowPoint(point), true);
}

void WindowHost::touchEnded(const eng::Point& point) {
    SDLTestEvents(m_view).mouseButton(false, windowPoint(point));
}

void WindowHost::backKey() {
    SDLTestEvents(m_view).keyStroke(SDLK_ESCAPE);
}

void WindowHost::background(double seconds) {
    const SDLTestEvents events(m_view);
    events.windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    // At least one frame runs even for zero seconds, so the minimise event is pumped on its own
    // before the restore event joins the queue.
    ScriptRunner(*this).frames(std::max(1, ScriptRunner::framesFor(seconds, frameSeconds())));
    events.windowEvent(SDL_WINDOWEVENT_RESTORED);
}

void WindowHost::shot(const std::string& name) {
    const std::string path = shotPath(m_options, name);
    std::error_code ec;
    // An error here is not checked, since a missing directory shows up as a failed save below. A
    // failed shot is reported but does not stop the run.
    fs::create_directories(fs::path(path).parent_path(), ec);
    eng::Image* frame = m_view->readFrame();
    if (!frame || !frame->saveToFile(path)) {
        m_err << "app: shot " << name << ": cannot write " << path << std::endl;
        return;
    }
    ++m_shots;
    m_out << "app: shot " << name << ": " << path << std::endl;
}

} // namespace host
