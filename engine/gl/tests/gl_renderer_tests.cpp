#include "engine/gl/gl.h"
#include "engine/image/image.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class GLRendererTest : public hltest::GLTest {};

// A node that paints its bounding box with a scissored clear, so the test sees where the
// director's projection and viewport put it.
class ScissorBox : public eng::Node {
public:
    eng::Color4B color;
    void draw() override {
        eng::Rect box =
            eng::AffineTransform::identity().apply(eng::Rect(getPosition(), getContentSize()));
        eng::GLView* view = eng::Director::getInstance()->getOpenGLView();
        const eng::Rect& viewport = view->getViewPortRect();
        float s = view->getScaleX();
        glEnable(GL_SCISSOR_TEST);
        glScissor(static_cast<GLint>(viewport.origin.x + box.getMinX() * s),
                  static_cast<GLint>(viewport.origin.y + box.getMinY() * s),
                  static_cast<GLsizei>(box.size.width * s),
                  static_cast<GLsizei>(box.size.height * s));
        glClearColor(color.r / 255.f, color.g / 255.f, color.b / 255.f, color.a / 255.f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
    }
};

TEST_F(GLRendererTest, EachFrameClearsWithTheCurrentClearColour) {
    glClearColor(243 / 255.f, 243 / 255.f, 243 / 255.f, 1);
    stepFrame();
    EXPECT_EQ(pixelAt({10, 10}), (eng::Color4B{243, 243, 243, 255}));
    GLfloat current[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, current);
    EXPECT_FLOAT_EQ(current[0], 243 / 255.f);
    glClearColor(0, 0, 0, 1);
    stepFrame();
    EXPECT_EQ(pixelAt({10, 10}), (eng::Color4B{0, 0, 0, 255}));
}

TEST_F(GLRendererTest, TheFrameStaysReadableAfterPresenting) {
    auto* box = new ScissorBox();
    box->init();
    box->color = {0, 0, 255, 255};
    box->setPosition({0, 0});
    box->setContentSize({384, 512});
    scene()->addChild(box);
    box->release();
    stepFrame();
    // Read after the swap: the pbuffer keeps the frame just presented.
    eng::Image* frame = readFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getWidth(), 768);
    EXPECT_EQ(frame->getHeight(), 1024);
    // Rows come top first: the box at the bottom left is in the last rows.
    EXPECT_EQ(hltest::pixelOf(frame, 10, 1023), (eng::Color4B{0, 0, 255, 255}));
    EXPECT_EQ(hltest::pixelOf(frame, 10, 0), (eng::Color4B{0, 0, 0, 255}));
    EXPECT_EQ(hltest::pixelOf(frame, 400, 1023), (eng::Color4B{0, 0, 0, 255}));
}

TEST_F(GLRendererTest, ACroppedFrameKeepsTheDesignAreaCentred) {
    useFrame(1080, 1920);
    auto* box = new ScissorBox();
    box->init();
    box->color = {255, 0, 0, 255};
    // The visible design area is x in [96, 672]: a box at x = 96 touches the left edge.
    box->setPosition({96, 0});
    box->setContentSize({10, 10});
    scene()->addChild(box);
    box->release();
    stepFrame();
    eng::Image* corner = readRect(0, 0, 4, 4);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(hltest::pixelOf(corner, 0, 3), (eng::Color4B{255, 0, 0, 255}));
    EXPECT_EQ(director()->getDrawCalls(), 0u);
}

TEST_F(GLRendererTest, BlendEquationIsResetToAddEachFrame) {
    if (glesVersion() < 3) {
        GTEST_SKIP() << "GL_MAX needs ES 3";
    }
    glBlendEquation(GL_MAX);
    stepFrame();
    GLint equation = 0;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    EXPECT_EQ(equation, GL_FUNC_ADD);
}

// Clears the whole frame to a colour; only the scissor box takes it when scissoring is on.
class FullClear : public eng::Node {
public:
    void draw() override {
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 1);
    }
};

// Sets a scissor in design points from inside the frame, as a clipping layer does.
class ScissorInPoints : public eng::Node {
public:
    eng::Rect box;
    void visit() override {
        eng::GLView* view = eng::Director::getInstance()->getOpenGLView();
        view->setScissorInPoints(box.origin.x, box.origin.y, box.size.width, box.size.height);
        Node::visit();
        glDisable(GL_SCISSOR_TEST);
    }
};

TEST_F(GLRendererTest, ScissorInPointsFollowsTheDesignFit) {
    useFrame(1080, 1920);
    auto* clip = new ScissorInPoints();
    clip->init();
    clip->box = eng::Rect(100, 200, 50, 40);
    auto* fill = new FullClear();
    fill->init();
    clip->addChild(fill);
    fill->release();
    scene()->addChild(clip);
    clip->release();
    stepFrame();
    EXPECT_EQ(pixelAt({101, 201}), (eng::Color4B{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt({149, 239}), (eng::Color4B{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt({99, 201}), (eng::Color4B{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt({151, 220}), (eng::Color4B{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt({120, 241}), (eng::Color4B{0, 0, 0, 255}));

    eng::GLView* view = director()->getOpenGLView();
    view->setScissorInPoints(100, 200, 50, 40);
    EXPECT_TRUE(view->isScissorEnabled());
    eng::Rect read = view->getScissorRect();
    // The box is rounded outwards to whole pixels: at most one pixel (1/1.875 point) a side.
    const float pixel = 1 / view->getScaleX();
    EXPECT_NEAR(read.origin.x, 100, pixel);
    EXPECT_NEAR(read.origin.y, 200, pixel);
    EXPECT_NEAR(read.size.width, 50, 2 * pixel);
    EXPECT_NEAR(read.size.height, 40, 2 * pixel);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(view->isScissorEnabled());
}

TEST_F(GLRendererTest, PurgeRunsEveryRegisteredHandler) {
    // The handler stays registered for the rest of the process, so it owns what it counts.
    auto purged = std::make_shared<int>(0);
    director()->addPurgeHandler([purged] { ++*purged; });
    director()->purgeCachedData();
    EXPECT_EQ(*purged, 1);
}

} // namespace
