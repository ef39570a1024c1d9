/*
 * Gives each window test a real window on a private X server and the means to look at it and drive
 * it from outside. The first SetUp starts one Xvfb for the whole process and points the
 * environment at it, which has to happen before SDL opens a window. The probe, screenshot and
 * xdotool helpers all go through run(), which starts a program, waits for it and returns its exit
 * code and output. TearDown takes the GL state down while the window's context is still there,
 * then leaves the director with a null view.
 */
#include "host/window/tests/window_test_support.h"

#include "engine/core/log.h"
#include "engine/gl/gl_renderer.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/scene/director.h"
#include "engine/scene/null_view.h"
#include "host/window/sdl_gl_view.h"
#include "host/window/sdl_input.h"
#include "tests/harness/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

// POSIX leaves this declaration to the program. Passing it on gives the tools the DISPLAY that
// start() sets.
extern char** environ;

namespace wintest {

namespace {

class XvfbServer {
public:
    // Waiting after the signal reaps the server, so none is left when the process ends.
    ~XvfbServer() {
        // Children forked from this process (and not exec'ed) run these destructors as well.
        if (m_pid > 0 && getpid() == m_owner) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }

    bool start(std::string& error) {
        int fds[2];
        if (pipe(fds) != 0) {
            error = std::string("no pipe: ") + std::strerror(errno);
            return false;
        }
        // The child inherits this descriptor across exec, and Xvfb is told its number as text.
        const std::string fd = std::to_string(fds[1]);
        // With -displayfd the server picks a free display itself, so test processes running side
        // by side do not collide.
        const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                              "1280x1024x24", "-nolisten",  "tcp",      nullptr};
        const int devNull = open("/dev/null", O_RDWR);
        m_pid = fork();
        if (m_pid == 0) {
            // The server goes when this process goes, however it ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(fds[0]);
            dup2(devNull, 1);
            dup2(devNull, 2);
            execvp(argv[0], const_cast<char* const*>(argv));
            // _exit skips the destructors and exit handlers copied from the parent. The closed
            // pipe then tells the parent that the start failed.
            _exit(127);
        }
        close(devNull);
        // The parent's write end has to go: while it is open, a server that dies early gives no
        // end of file and the read below waits out its timeout.
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            m_pid = 0;
            error = std::string("cannot start Xvfb: ") + std::strerror(errno);
            return false;
        }
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        pollfd readable{fds[0], POLLIN, 0};
        char c = 0;
        // The 15 seconds apply to each byte. Timeout, end of file and newline all end the loop;
        // "99" and a newline give ":99" below.
        while (poll(&readable, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            error = "Xvfb did not report its display";
            return false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        // Xvfb's RandR output reports no physical size, so SDL is told to take the DPI from the
        // screen's own. SDL reads this once, when the process's first window starts its video.
        setenv("SDL_VIDEO_X11_XRANDR", "0", 1);
        return true;
    }

private:
    pid_t m_pid = 0;
    pid_t m_owner = getpid();
};

} // namespace

// The output goes through a file, never a pipe: SDL forks this process to show a message box,
// and a pipe's write end caught in that copy would keep the reader waiting for as long as the
// box is open.
int run(const std::vector<std::string>& argv, std::string* output) {
    // Process id and counter together keep the file names of concurrent calls apart.
    static std::atomic<int> counter{0};
    const std::string path =
        (std::filesystem::temp_directory_path() /
         eng::formatString("hueline-window-test-%d-%d.out", static_cast<int>(getpid()), counter++))
            .string();
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The order counts: standard output is opened on the file first, then standard error is made a
    // copy of it.
    posix_spawn_file_actions_addopen(&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    // posix_spawnp returns its error number instead of setting errno, hence strerror(spawned)
    // below.
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int code = -1;
    if (spawned == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A program killed by a signal gives -1, as does one that never started, so callers need
        // only compare with 0.
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (output) {
        *output = spawned == 0 ? hltest::readFile(path) : std::strerror(spawned);
    }
    std::filesystem::remove(path);
    return code;
}

// The statics make the first call decide for the whole process: later calls return the same result
// and message, and a failed start is not tried again.
bool startXvfb(std::string& error) {
    static XvfbServer server;
    static std::string failure;
    static const bool started = server.start(failure);
    error = failure;
    return started;
}

std::optional<TopLevelWindow> waitForWindow(const std::string& name, double seconds) {
    std::string output;
    const int code =
        run({HUELINE_X11_PROBE, "wait", name, eng::formatString("%g", seconds)}, &output);
    TopLevelWindow window;
    // The probe must print five numbers: id, x, y, width and height. Fewer count as no window.
    if (code != 0 || std::sscanf(output.c_str(), "%lu %d %d %d %d", &window.id, &window.x,
                                 &window.y, &window.width, &window.height) != 5) {
        return std::nullopt;
    }
    return window;
}

bool waitForNoWindow(const std::string& name, double seconds) {
    return run({HUELINE_X11_PROBE, "wait-gone", name, eng::formatString("%g", seconds)}, nullptr) ==
           0;
}

bool closeWindow(unsigned long id) {
    std::string output;
    const int code = run({HUELINE_X11_PROBE, "close", std::to_string(id)}, &output);
    EXPECT_EQ(code, 0) << output;
    return code == 0;
}

void ImageReleaser::operator()(eng::Image* image) const {
    image->release();
}

OwnedImage screenshot(const std::string& path) {
    std::string output;
    if (run({"import", "-window", "root", path}, &output) != 0) {
        ADD_FAILURE() << "import failed: " << output;
        return nullptr;
    }
    // Owned before loading, so the early return releases it too.
    OwnedImage image(new eng::Image());
    if (!image->initWithImageFile(path)) {
        ADD_FAILURE() << "cannot read the screenshot " << path;
        return nullptr;
    }
    return image;
}

// Works only inside a running test, whose name goes into the file, as in
// "WindowFrame.SomeTest-screen.png".
std::string artefactPath(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path folder =
        std::filesystem::path(HUELINE_BUILD_DIR) / "test-artefacts";
    std::filesystem::create_directories(folder);
    std::string file =
        std::string(info->test_suite_name()) + "." + info->name() + "-" + name + ".png";
    // Parameterised tests have slashes in their names, which would otherwise be read as folders.
    for (char& c : file) {
        if (c == '/') {
            c = '_';
        }
    }
    return (folder / file).string();
}

bool xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string output;
    const int code = run(argv, &output);
    EXPECT_EQ(code, 0) << "xdotool failed: " << output;
    return code == 0;
}

// A failed assertion returns from here at once, but GoogleTest still runs TearDown, which
// therefore copes with a missing view.
void WindowTest::SetUp() {
    std::string error;
    ASSERT_TRUE(startXvfb(error)) << error;
    m_view = host::SDLGLView::create("Hueline test", kWidth, kHeight, error);
    ASSERT_NE(m_view, nullptr) << error;
    m_view->retain();
    m_view->setDesignResolutionSize(768, 1024, eng::ResolutionPolicy::NO_BORDER);
    director()->setOpenGLView(m_view);
    ASSERT_TRUE(eng::GLRenderer::getInstance()->start());
    m_input = new host::SDLInput(m_view);
}

void WindowTest::TearDown() {
    // The input was built on the view, so it goes first.
    delete m_input;
    m_input = nullptr;
    if (!m_view) {
        return;
    }
    // Deleting textures and other GL objects needs their context current.
    m_view->makeCurrent();
    director()->purgeCachedData();
    eng::TextureCache::getInstance()->removeAllTextures();
    eng::GLRenderer::getInstance()->stop();
    // The director outlives the test, so it gets another view before this one is released.
    director()->setOpenGLView(eng::NullView::create(768, 1024));
    m_view->release();
    m_view = nullptr;
}

// Design y runs up and window y down. Design (200, 200) becomes (200, 824), which at half scale is
// window pixel (100, 412).
eng::Point WindowTest::windowPoint(const eng::Point& designPoint) const {
    const eng::Size win = director()->getWinSize();
    return m_view->frameToWindow(
        m_view->viewToFrame(eng::Point(designPoint.x, win.height - designPoint.y)));
}

} // namespace wintest
