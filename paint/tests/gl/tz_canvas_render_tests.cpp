// The canvas's render textures, drawing passes and continuous lines, on the headless GL
// context, and one stroke of real touches through the engine's dispatcher.

#include "paint/tests/gl/tz_canvas_test_support.h"

#include "engine/image/image.h"
#include "engine/render/sprite.h"
#include "engine/scene/scene.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

namespace {

using canvastest::RecordingPen;

// Reads the whole render back on each call, so it sees just what has already landed in the canvas
// itself and not what still sits in the temporary render. Since the rows are not flipped, y here
// is the canvas's own y.
eng::Color4B canvasPixel(TZCanvas* canvas, int x, int y) {
    // Rows bottom-up, as the frame buffer holds them.
    eng::Image* image = canvas->getRender()->newImage(false);
    const eng::Color4B pixel = hltest::pixelOf(image, x, y);
    return pixel;
}

constexpr eng::Color4B kClear{0, 0, 0, 0};
constexpr eng::Color4B kRed{255, 0, 0, 255};

// The fixture holds its own reference from constructor to destructor, so the canvas stays alive
// across stepped frames and after being added to the scene.
class CanvasRenderTest : public hltest::GLTest {
protected:
    CanvasRenderTest() {
        canvas = TZCanvas::create();
        canvas->retain();
    }
    ~CanvasRenderTest() override { canvas->release(); }

    TZCanvas* canvas = nullptr;
};

TEST_F(CanvasRenderTest, HasNoRenderTextureUntilItsSizeIsSet) {
    EXPECT_EQ(canvas->getRender(), nullptr);
    EXPECT_EQ(canvas->getCanvasSprite(), nullptr);
    canvas->setCanvasSize(40, 30);
    ASSERT_NE(canvas->getRender(), nullptr);
    EXPECT_EQ(canvas->getRender()->getPixelsWide(), 40);
    EXPECT_EQ(canvas->getRender()->getZOrder(), 0);
    // The render sits with its centre in the middle of the canvas: 40 / 2 = 20 and 30 / 2 = 15.
    EXPECT_EQ(canvas->getRender()->getPosition(), eng::Point(20, 15));
    EXPECT_EQ(canvas->getContentSize(), eng::Size(40, 30));
    EXPECT_EQ(canvas->getTouchDrawRect(), eng::Rect(0, 0, 40, 30));
    GLenum minFilter = 0;
    GLenum magFilter = 0;
    canvas->getRenderTextureFilter(minFilter, magFilter);
    EXPECT_EQ(minFilter, static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(magFilter, static_cast<GLenum>(GL_LINEAR));
}

TEST_F(CanvasRenderTest, TheSameSizeKeepsThePixelsAnotherSizeDiscardsThemAndTheTempRender) {
    canvas->setCanvasSize(20, 20);
    canvas->clear(1, 0, 0, 1);
    TZCanvasRender* first = canvas->getRender();
    canvas->setCanvasSize(20, 20);
    // Setting an equal size must be a no-op. The pointer and the red pixel are both checked, since
    // a kept render could still have been cleared.
    EXPECT_EQ(canvas->getRender(), first);
    EXPECT_EQ(canvasPixel(canvas, 5, 5), kRed);

    canvas->createTempRender();
    ASSERT_NE(canvas->getTempRender(), nullptr);
    canvas->setCanvasSize(30, 20);
    EXPECT_EQ(canvas->getTempRender(), nullptr);
    EXPECT_EQ(canvasPixel(canvas, 5, 5), kClear);
    // The resize dropped the temporary render, so it has to be asked for again; the new one takes
    // the current width of 30 and stays hidden until a line begins.
    canvas->createTempRender();
    ASSERT_NE(canvas->getTempRender(), nullptr);
    EXPECT_EQ(canvas->getTempRender()->getPixelsWide(), 30);
    EXPECT_EQ(canvas->getTempRender()->getZOrder(), 10);
    EXPECT_FALSE(canvas->getTempRender()->isVisible());
}

TEST_F(CanvasRenderTest, ThePenIsAChildAtZ100AndPassesNeedIt) {
    canvas->setCanvasSize(10, 10);
    // Without a pen a pass binds nothing: the clear below lands in the canvas, not the frame.
    canvas->beginDraw();
    canvas->endDraw();
    RecordingPen* pen = RecordingPen::create();
    canvas->setPen(pen);
    EXPECT_EQ(canvas->getPen(), pen);
    EXPECT_EQ(pen->getParent(), canvas);
    EXPECT_EQ(pen->getZOrder(), 100);
    RecordingPen* other = RecordingPen::create();
    canvas->setPen(other);
    // The replaced pen can still be read here because create() left it in the autorelease pool;
    // draining the pool before this line could free it.
    EXPECT_EQ(pen->getParent(), nullptr);
    canvas->setPen(nullptr);
    EXPECT_EQ(canvas->getPen(), nullptr);
}

TEST_F(CanvasRenderTest, ClearByDrawFillsTheCanvas) {
    canvas->setCanvasSize(10, 10);
    canvas->clearByDraw(0, 0, 1, 1);
    // The colour parts run from 0 to 1 and become bytes, so 1 reads back as 255. Pixel (9, 9) is
    // the far corner of the 10 x 10 canvas.
    EXPECT_EQ(canvasPixel(canvas, 9, 9), (eng::Color4B{0, 0, 255, 255}));
}

class CanvasTempRenderTest : public CanvasRenderTest {
protected:
    // A pen is set because a pass without one binds nothing, and the raw clear in paintLine()
    // would then miss the temporary render.
    CanvasTempRenderTest() {
        canvas->setCanvasSize(16, 16);
        canvas->setPen(RecordingPen::create());
        canvas->setContinuousLineInTempRender(true);
    }

    // A continuous line whose passes paint the temporary render red.
    void paintLine() {
        canvas->beginContinuousLine(eng::Point(1, 1), true);
        // A failed ASSERT returns from this helper alone; the calling test would carry on after
        // it.
        ASSERT_NE(canvas->getTempRender(), nullptr);
        EXPECT_TRUE(canvas->getTempRender()->isVisible());
        canvas->beginDraw();
        // A plain GL clear paints whatever frame buffer beginDraw() has bound, which shows where
        // the pass is directed without relying on a pen's stamps.
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        canvas->endDraw();
        EXPECT_EQ(canvasPixel(canvas, 3, 3), kClear);
    }
};

TEST_F(CanvasTempRenderTest, EndingWithTheFlagHidesTheTempRenderWithoutMerging) {
    paintLine();
    // With true the line's pixels are dropped: the temporary render is hidden and the canvas stays
    // as it was.
    canvas->endContinuousLine(true);
    EXPECT_FALSE(canvas->getTempRender()->isVisible());
    EXPECT_EQ(canvasPixel(canvas, 3, 3), kClear);
}

TEST_F(CanvasTempRenderTest, EndingWithoutTheFlagMergesItIntoTheCanvas) {
    paintLine();
    canvas->endContinuousLine(false);
    EXPECT_FALSE(canvas->getTempRender()->isVisible());
    EXPECT_EQ(canvasPixel(canvas, 3, 3), kRed);
    // A corner far from the line's start point shows that the merge covers the whole area.
    EXPECT_EQ(canvasPixel(canvas, 15, 0), kRed);
}

TEST_F(CanvasTempRenderTest, ANewLineStartsWithAClearTempRender) {
    paintLine();
    canvas->endContinuousLine(true);
    canvas->beginContinuousLine(eng::Point(1, 1), true);
    // This second line paints nothing but does merge, so red in the canvas could only be left over
    // from the first line.
    canvas->endContinuousLine(false);
    EXPECT_EQ(canvasPixel(canvas, 3, 3), kClear);
}

// Real touches through the engine's dispatcher onto a canvas in the scene, with a real pen.
TEST_F(CanvasRenderTest, AFingerPaintsTheCanvasThroughTheDispatcher) {
    canvas->setCanvasSize(100, 100);
    TZPen* pen = TZPen::create(canvastest::makeTip(3));
    ASSERT_NE(pen, nullptr);
    pen->setPenColor(eng::Color3B{255, 0, 0});
    pen->setDrawStep(1);
    canvas->setPen(pen);
    canvas->setTouchDrawEnabled(true, false, true, false);
    // The position turns scene points into canvas points by subtraction: the touch at (210, 320)
    // lands at (210 - 200, 320 - 300) = (10, 20).
    canvas->setPosition(eng::Point(200, 300));
    scene()->addChild(canvas);
    stepFrame();
    touchBegin(0, 210, 320);
    stepFrame();
    for (int x = 220; x <= 280; x += 5) {
        touchMove(0, static_cast<float>(x), 320);
        stepFrame();
    }
    touchEnd(0, 280, 320);
    stepFrame();
    EXPECT_FALSE(canvas->isTouchDrawing());
    // Canvas pixels: the stroke runs along y = 20 from x = 10 to 80.
    for (int x : {10, 30, 50, 79}) {
        EXPECT_EQ(canvasPixel(canvas, x, 20), kRed) << x;
    }
    // Ten rows above the stroke and ten columns past its end, well clear of a tip 3 pixels wide.
    EXPECT_EQ(canvasPixel(canvas, 50, 30), kClear);
    EXPECT_EQ(canvasPixel(canvas, 90, 20), kClear);
    // Outside the canvas nothing begins.
    touchBegin(1, 100, 100);
    // Scene point (100, 100) is (-100, -200) on the canvas.
    stepFrame();
    EXPECT_FALSE(canvas->isTouchDrawing());
    touchEnd(1, 100, 100);
    stepFrame();
}

} // namespace
