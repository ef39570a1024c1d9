/*
 * Lets a test draw with real OpenGL ES and read back what was drawn. The constructor makes the
 * process's shared pbuffer context current, puts a headless view on it, connects the renderer to
 * the director, then restores the default GL state and drains old errors. That order matters: the
 * state reset takes its viewport and scissor size from the view. Afterwards a test steps frames
 * and reads pixels from the default framebuffer, and pixel lookups and saved PNG files build on
 * those reads.
 */
#include "tests/gl_harness/gl_harness.h"

#include "engine/gl/framebuffer_readback.h"
#include "engine/gl/gl.h"
#include "engine/gl/gl_caps.h"
#include "engine/gl/gl_renderer.h"
#include "engine/gl/gl_state.h"
#include "engine/image/image.h"
#include "engine/scene/director.h"
#include "host/egl_pbuffer_context.h"
#include "host/headless_gl_view.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace hltest {

namespace {

constexpr int kDefaultWidth = 768;
constexpr int kDefaultHeight = 1024;

// The lambda runs on the first call, so later tests reuse one context, which is not deleted. A
// failed create() is reported in the test that made that first call, yet the object is still
// returned, so callers must check isValid() rather than look for null.
host::EGLPbufferContext* sharedContext() {
    static host::EGLPbufferContext* context = [] {
        auto* made = new host::EGLPbufferContext();
        if (!made->create(kDefaultWidth, kDefaultHeight)) {
            ADD_FAILURE() << "no headless GL context: " << made->error();
        }
        return made;
    }();
    return context;
}

// The GL state every test starts from, whatever the test before it (of this fixture or
// another) changed: the frame's viewport and scissor box with scissoring off, no blending or
// stencil test, every colour channel written, the default framebuffer and no program, buffer or
// texture bound.
void resetGLState(eng::GLView* view) {
    eng::Director::getInstance()->setViewport();
    const eng::Size frame = view->getFrameSize();
    glDisable(GL_SCISSOR_TEST);
    glScissor(0, 0, static_cast<GLsizei>(frame.width), static_cast<GLsizei>(frame.height));
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    eng::gl::useProgram(0);
    eng::gl::unbindBuffers();
    eng::gl::bindTexture2DN(0, 0);
}

} // namespace

GLTest::GLTest() {
    host::EGLPbufferContext* context = sharedContext();
    // The GL setup below needs a current context, so it is left out altogether when there is none.
    if (!context->isValid()) {
        return;
    }
    context->makeCurrent();
    // Frame and design resolution have the same size here; a test wanting another ratio or scale
    // calls useFrame() again.
    useFrame(kDefaultWidth, kDefaultHeight);
    if (!eng::GLRenderer::getInstance()->isStarted()) {
        EXPECT_TRUE(eng::GLRenderer::getInstance()->start());
    } else {
        // A renderer started by an earlier test outlives the director reset in SceneTest's
        // constructor, so it has to be handed to the director again.
        eng::Director::getInstance()->setFrameRenderer(eng::GLRenderer::getInstance());
    }
    resetGLState(director()->getOpenGLView());
    // The result is dropped on purpose: the call is made to clear errors left from before this
    // test.
    noGLError();
}

void GLTest::useFrame(float width, float height) {
    host::EGLPbufferContext* context = sharedContext();
    context->resize(static_cast<int>(width), static_cast<int>(height));
    host::HeadlessGLView* view = host::HeadlessGLView::create(context);
    // A failed assertion returns from this function alone, so the previous view stays installed
    // and the test goes on.
    ASSERT_NE(view, nullptr);
    view->setDesignResolutionSize(kDefaultWidth, kDefaultHeight, eng::ResolutionPolicy::NO_BORDER);
    eng::Director::getInstance()->setOpenGLView(view);
}

// Null when the installed view is of another kind.
host::HeadlessGLView* GLTest::glView() const {
    return dynamic_cast<host::HeadlessGLView*>(director()->getOpenGLView());
}

int GLTest::glesVersion() const {
    return eng::GLCaps::get().majorVersion;
}

eng::Image* GLTest::readFrame() const {
    const eng::Size frame = director()->getOpenGLView()->getFrameSize();
    return readRect(0, 0, static_cast<int>(frame.width), static_cast<int>(frame.height));
}

eng::Image* GLTest::readRect(int x, int y, int width, int height) const {
    return eng::readFramebufferPixels(x, y, width, height);
}

// Maps design to framebuffer by viewport origin plus point times scale. With origin x -128 and
// scale 2, design x 100.3 gives 72.6, so pixel 72. The X scale serves both axes, which relies on a
// uniform scale. Flooring matters for negative results, where a plain cast would round towards
// zero. A failed read gives a default-constructed colour.
eng::Color4B GLTest::pixelAt(const eng::Point& designPoint) const {
    eng::GLView* view = director()->getOpenGLView();
    const eng::Rect& viewport = view->getViewPortRect();
    const float scale = view->getScaleX();
    const int px = static_cast<int>(std::floor(viewport.origin.x + designPoint.x * scale));
    const int py = static_cast<int>(std::floor(viewport.origin.y + designPoint.y * scale));
    eng::Image* pixel = readRect(px, py, 1, 1);
    return pixel ? pixelOf(pixel, 0, 0) : eng::Color4B{};
}

std::string GLTest::saveArtefact(eng::Image* image, const std::string& name) const {
    // The suite and test names come from the running test, so this must be called while one is
    // running.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path folder = std::filesystem::path(HUELINE_BUILD_DIR) / "test-artefacts";
    std::filesystem::create_directories(folder);
    std::string file = std::string(info->test_suite_name()) + "." + info->name() + "-" + name +
                       (glesVersion() == 2 ? ".gles2" : "") + ".png";
    // Parameterised tests have slashes in their names, which would otherwise be taken for folders:
    // "Sizes/Draw.Fill/0-after.png" becomes "Sizes_Draw.Fill_0-after.png".
    for (char& c : file) {
        if (c == '/') {
            c = '_';
        }
    }
    std::string path = (folder / file).string();
    // A null image writes nothing, but the path is still returned, so a path alone does not prove
    // that a file exists.
    if (image) {
        image->saveToFile(path, false);
    }
    return path;
}

bool GLTest::noGLError() {
    bool clean = true;
    // glGetError() hands out one flag per call, so it is repeated until none is left. One pending
    // error makes this call return false and the next one true.
    while (glGetError() != GL_NO_ERROR) {
        clean = false;
    }
    return clean;
}

// Rows are tightly packed: in a 10 pixel wide RGBA image, pixel (2, 1) starts at byte (1 * 10 + 2)
// * 4 = 48. The coordinates are not range-checked, so they must lie inside the image. Images
// without alpha read as opaque.
eng::Color4B pixelOf(const eng::Image* image, int x, int y) {
    const int channels = image->hasAlpha() ? 4 : 3;
    const unsigned char* p =
        image->getData() + (size_t(y) * size_t(image->getWidth()) + size_t(x)) * channels;
    return eng::Color4B{p[0], p[1], p[2], channels == 4 ? p[3] : static_cast<uint8_t>(255)};
}

} // namespace hltest
