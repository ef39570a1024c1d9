/*
 * Runs the application without a window, from launch to exit code. After the options are checked,
 * run installs the manual clock, sets up a view, launches the application and hands control to the
 * script runner, which calls back into this class for frames, touches, keys, background spells and
 * screenshots. Whether m_context is set decides between GL and null rendering throughout. The GL
 * context belongs to the process, so stopping a run clears what was made on it but leaves the
 * context for the next one.
 */
#include "host/headless_host.h"

#include "engine/gl/framebuffer_readback.h"
#include "engine/gl/gl.h"
#include "engine/gl/gl_caps.h"
#include "engine/gl/gl_renderer.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/input/keypad_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/null_view.h"
#include "host/egl_pbuffer_context.h"
#include "host/headless_gl_view.h"
#include "host/launch_setup.h"

#include <filesystem>
#include <ostream>

namespace fs = std::filesystem;

namespace host {

namespace {

enum TouchPhase { kBegan, kMoved, kEnded };

// The one finger the script uses.
constexpr intptr_t kScriptTouchId = 1;

// Frames to run without a script when --frames is not given: one second.
constexpr int kDefaultFrames = 60;

} // namespace

// The manual clock starts at the current wall time; from then on it moves by the amounts that
// stepFrame and background add.
HeadlessHost::HeadlessHost(const HostOptions& options, std::ostream& out, std::ostream& err,
                           ApplicationFactory factory)
    : m_options(options), m_out(out), m_err(err), m_clock(eng::Clock::wallMs()),
      m_factory(std::move(factory)) {}

// The application goes first, while its view and GL context still exist. The flag guards the clock
// because a run that stopped in prepareLaunch never replaced it.
HeadlessHost::~HeadlessHost() {
    m_application.reset();
    stopView();
    if (m_clockInstalled) {
        eng::Clock::setSource(m_previousClock);
    }
}

int HeadlessHost::fail(int code, const std::string& message) {
    return reportFailure(m_err, code, message);
}

int HeadlessHost::run() {
    Script script;
    if (const int code = prepareLaunch(m_options, script, m_err)) {
        return code;
    }
    m_previousClock = eng::Clock::setSource(&m_clock);
    m_clockInstalled = true;

    // The view has to be in place before the application launches, as the launch may already load
    // textures or ask for the frame size.
    eng::Director* director = eng::Director::getInstance();
    startView();
    m_application = m_factory();
    if (!m_application->applicationDidFinishLaunching()) {
        return fail(1, "the application did not launch");
    }

    // Frames given by --frames run after the script. With neither a script nor --frames, 60 frames
    // run; with a script alone, 0 extra; with a script and --frames 10, the script and then 10
    // more. If the script ends the application, the extra frames are skipped.
    ScriptRunner runner(*this);
    bool running =
        runner.run(script.commands) &&
        runner.frames(m_options.frames.value_or(m_options.script.empty() ? kDefaultFrames : 0));
    if (running) {
        // The running scene exits as at the end of any run.
        director->end();
        // This step lets the director act on end(). It goes straight to the director, so it
        // neither advances the clock nor counts in m_frames.
        director->stepFrame(0);
    } else {
        m_out << "app: the application ended" << std::endl;
    }
    if (m_context) {
        // The version is copied before stopView() stops the renderer and clears m_context.
        const std::string version = eng::GLCaps::get().version;
        stopView();
        m_out << "app: ran " << m_frames << " frames with the GL renderer (" << version << "), "
              << m_shots << (m_shots == 1 ? " screenshot" : " screenshots") << " written"
              << std::endl;
    } else {
        m_out << "app: ran " << m_frames
              << " frames with the null renderer: nothing is drawn and no screenshot was written"
              << std::endl;
    }
    return 0;
}

// The clock moves before the director steps, so code in the frame already sees the new time. Clock
// and director get the same interval: at 1/60 s, both advance by about 0.0167 s. The result turns
// false once the director has ended, and that last frame is still counted.
bool HeadlessHost::stepFrame() {
    eng::Director* director = eng::Director::getInstance();
    const double dt = director->getAnimationInterval();
    m_clock.advanceSeconds(dt);
    director->stepFrame(static_cast<float>(dt));
    ++m_frames;
    return !director->isEnded();
}

double HeadlessHost::frameSeconds() const {
    return eng::Director::getInstance()->getAnimationInterval();
}

// Flips y and then scales to the frame: with a design height of 320, a point at y = 20 becomes 300
// before viewToFrame. Going through the view's touch handlers exercises the same conversion as
// real input.
void HeadlessHost::touch(int phase, const eng::Point& point) {
    eng::Director* director = eng::Director::getInstance();
    eng::GLView* view = director->getOpenGLView();
    // Design points with the origin at the bottom left become frame pixels with y down, which
    // the view turns back into a touch for the dispatcher.
    const eng::Point pixel =
        view->viewToFrame(eng::Point(point.x, director->getWinSize().height - point.y));
    const intptr_t ids[] = {kScriptTouchId};
    const float xs[] = {pixel.x};
    const float ys[] = {pixel.y};
    switch (phase) {
    case kBegan:
        view->handleTouchesBegin(1, ids, xs, ys);
        break;
    case kMoved:
        view->handleTouchesMove(1, ids, xs, ys);
        break;
    default:
        view->handleTouchesEnd(1, ids, xs, ys);
        break;
    }
}

void HeadlessHost::touchBegan(const eng::Point& point) {
    touch(kBegan, point);
}
void HeadlessHost::touchMoved(const eng::Point& point) {
    touch(kMoved, point);
}
void HeadlessHost::touchEnded(const eng::Point& point) {
    touch(kEnded, point);
}

void HeadlessHost::backKey() {
    eng::Director::getInstance()->getKeypadDispatcher()->dispatchKeypadMSG(
        eng::KeypadDispatcher::BACK);
}

// Time passes between the two calls without any frame being stepped, so the application meets the
// whole gap at once on its return.
void HeadlessHost::background(double seconds) {
    m_application->simulateBackground();
    m_clock.advanceSeconds(seconds);
    m_application->simulateForeground();
}

namespace {

// Made on first use and deliberately never deleted, so its destructor does not run at process
// exit. Every HeadlessHost in the process shares it.
EGLPbufferContext* processContext() {
    static auto* context = new EGLPbufferContext();
    return context;
}

} // namespace

void HeadlessHost::startView() {
    eng::Director* director = eng::Director::getInstance();
    EGLPbufferContext* context = processContext();
    // A context kept from an earlier run is made current and resized; otherwise one is created. A
    // failed resize destroys the context, so the next run finds it invalid and takes the create
    // path again.
    const bool ready =
        context->isValid()
            ? context->makeCurrent() && context->resize(m_options.frameWidth, m_options.frameHeight)
            : context->create(m_options.frameWidth, m_options.frameHeight);
    std::string problem;
    if (!ready) {
        problem = context->error();
    } else if (HeadlessGLView* view = HeadlessGLView::create(context)) {
        director->setOpenGLView(view);
        // Set before the renderer starts, because stopView() does nothing while m_context is null
        // and a failed start has to be undone through it.
        m_context = context;
        if (eng::GLRenderer::getInstance()->start()) {
            return;
        }
        problem = "a built-in GL program did not build";
        stopView();
    } else {
        problem = "the GL view could not be made";
    }
    m_err << "app: no headless GL context (" << problem
          << "); running with the null renderer: nothing is drawn and no screenshot is written"
          << std::endl;
    director->setOpenGLView(eng::NullView::create(static_cast<float>(m_options.frameWidth),
                                                  static_cast<float>(m_options.frameHeight)));
}

// Safe to repeat: run() calls it at the end and the destructor calls it again, when m_context is
// already null.
void HeadlessHost::stopView() {
    if (!m_context) {
        return;
    }
    // GL deletions act on the current context, so this one must be current before the caches and
    // the renderer let go of their objects.
    m_context->makeCurrent();
    eng::Director* director = eng::Director::getInstance();
    // The next run starts from scratch: nothing made on the context stays cached.
    director->purgeCachedData();
    eng::TextureCache::getInstance()->removeAllTextures();
    eng::GLRenderer::getInstance()->stop();
    director->setOpenGLView(eng::NullView::create(static_cast<float>(m_options.frameWidth),
                                                  static_cast<float>(m_options.frameHeight)));
    m_context = nullptr;
}

void HeadlessHost::shot(const std::string& name) {
    const std::string path = shotPath(m_options, name);
    if (!m_context) {
        m_out << "app: shot " << name << ": no screenshot written to " << path
              << ", nothing is drawn (null renderer)" << std::endl;
        return;
    }
    std::error_code ec;
    // The error code is ignored here: if the folder is missing, saving the image fails and is
    // reported below.
    fs::create_directories(fs::path(path).parent_path(), ec);
    // The pbuffer still holds the last frame drawn; read it whatever framebuffer code left bound.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    eng::Image* frame = eng::readFramebufferPixels(0, 0, m_context->width(), m_context->height());
    // The earlier binding is put back so that a screenshot does not change where the application
    // draws next.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    if (!frame || !frame->saveToFile(path)) {
        m_err << "app: shot " << name << ": cannot write " << path << std::endl;
        return;
    }
    ++m_shots;
    m_out << "app: shot " << name << ": " << path << std::endl;
}

} // namespace host
