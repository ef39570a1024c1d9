/*
 * Runs each drawing primitive inside a real frame and checks the framebuffer pixel by pixel, along
 * with the draw call count and the GL state left behind. A test hands a function to the Canvas
 * node, stepFrame() visits the scene and so calls it, and the frame is read back afterwards.
 * frameOf() wraps these steps and sets a replacing blend; tests about blending set the function on
 * the canvas themselves. Colour, point size and line width persist between calls, so the fixture's
 * destructor resets them.
 */
#include "engine/gl/gl.h"
#include "engine/gl/gl_caps.h"
#include "engine/gl/gl_state.h"
#include "engine/image/image.h"
#include "engine/render/draw_primitives.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace draw = eng::draw;

// A node whose draw() runs the test's drawing.
class Canvas : public eng::Node {
public:
    // Stays set after a frame, so each further frame repeats the drawing until it is replaced.
    std::function<void()> paint;
    void draw() override {
        // Calling an empty std::function throws, and the canvas is in the scene before a test
        // gives it something to paint.
        if (paint) {
            paint();
        }
    }
};

constexpr eng::Color4B kBlack{0, 0, 0, 255};
constexpr eng::Color4F kRedF{1, 0, 0, 1};

// The default 768 x 1024 frame maps design points 1:1 to framebuffer pixels.
class DrawPrimitivesTest : public hltest::GLTest {
protected:
    DrawPrimitivesTest() {
        canvas = new Canvas();
        canvas->init();
        scene()->addChild(canvas);
        // The scene retains its child, so after this release the scene owns the canvas and the
        // member is a borrowed pointer.
        canvas->release();
    }
    ~DrawPrimitivesTest() override {
        // The setters change state outside the fixture, which would otherwise carry over into the
        // next test.
        draw::drawColor4B(255, 255, 255, 255);
        draw::pointSize(1);
        draw::lineWidth(1);
    }

    // Draws one frame of `paint` with blending off (as code that draws primitives sets it).
    eng::Image* frameOf(std::function<void()> paint) {
        // The function is copied into the closure because the canvas keeps it after this call has
        // returned. What it captures by reference still has to outlive the frame.
        canvas->paint = [paint] {
            // Source times one plus destination times zero: the colour, alpha included, lands in
            // the framebuffer unchanged and can be compared exactly.
            eng::gl::blendFunc(GL_ONE, GL_ZERO);
            paint();
        };
        stepFrame();
        return readFrame();
    }

    // Framebuffer pixel (x, y), origin bottom left.
    static eng::Color4B at(eng::Image* image, int x, int y) {
        // Image rows count from the top: in a frame 1024 high, y 20 is row 1003.
        return hltest::pixelOf(image, x, image->getHeight() - 1 - y);
    }

    // Looks at the whole frame, so it also finds pixels drawn where a test did not expect them.
    static int countNot(eng::Image* image, eng::Color4B colour) {
        int count = 0;
        for (int y = 0; y < image->getHeight(); ++y) {
            for (int x = 0; x < image->getWidth(); ++x) {
                count += hltest::pixelOf(image, x, y) != colour;
            }
        }
        return count;
    }

    Canvas* canvas = nullptr;
};

TEST_F(DrawPrimitivesTest, ASolidRectFillsExactlyItsPixels) {
    eng::Image* image = frameOf([] { draw::drawSolidRect({10, 20}, {110, 70}, kRedF); });
    ASSERT_NE(image, nullptr);
    int wrong = 0;
    for (int y = 0; y < image->getHeight(); ++y) {
        for (int x = 0; x < image->getWidth(); ++x) {
            // The upper bounds are exclusive: columns 10 to 109 and rows 20 to 69, 5000 pixels.
            const bool inside = x >= 10 && x < 110 && y >= 20 && y < 70;
            // Mismatches are counted and judged once, since the frame has 786432 pixels and a
            // failure for each would bury the report.
            wrong += at(image, x, y) != (inside ? eng::Color4B{255, 0, 0, 255} : kBlack);
        }
    }
    EXPECT_EQ(wrong, 0) << saveArtefact(image, "rect");
    EXPECT_EQ(director()->getDrawCalls(), 1u);
    EXPECT_TRUE(noGLError());
}

TEST_F(DrawPrimitivesTest, DrawingFollowsTheNodeTransform) {
    canvas->setPosition({200, 300});
    canvas->setScale(2);
    // The canvas has no content size: it scales about its origin.
    eng::Image* image = frameOf([] { draw::drawSolidRect({0, 0}, {10, 5}, kRedF); });
    // Scaled by 2, the 10 x 5 rectangle covers 20 x 10 pixels from (200, 300): x up to 219 and y
    // up to 309. The black checks sit one pixel beyond the right, top and left edges.
    EXPECT_EQ(at(image, 200, 300), (eng::Color4B{255, 0, 0, 255}));
    EXPECT_EQ(at(image, 219, 309), (eng::Color4B{255, 0, 0, 255}));
    EXPECT_EQ(at(image, 220, 309), kBlack);
    EXPECT_EQ(at(image, 219, 310), kBlack);
    EXPECT_EQ(at(image, 199, 300), kBlack);
}

// The fan from p0 of a polygon that is not star-shaped from p0 covers more than the polygon;
// numpy computes which pixel centres the fan's triangles hold.
TEST_F(DrawPrimitivesTest, ASolidPolyIsAFanFromItsFirstPoint) {
    // A deep notch from the right reaches p2; the fan's triangle p0 p2 p3 spans it.
    const std::vector<eng::Point> points = {{100.25f, 100.25f},
                                            {400.25f, 100.25f},
                                            {200.25f, 300.25f},
                                            {400.25f, 400.25f},
                                            {100.25f, 400.25f}};
    eng::Image* image = frameOf([&points] {
        draw::drawSolidPoly(points.data(), static_cast<unsigned>(points.size()), {0, 1, 0, 1});
    });
    ASSERT_NE(image, nullptr);
    hltest::TempDir dir;
    const std::string mask = dir.file("fan.raw");
    std::string args;
    for (const eng::Point& p : points) {
        // std::to_string writes six decimals, enough to pass the quarter coordinates on exactly.
        args += std::to_string(p.x) + "," + std::to_string(p.y) + ";";
    }
    // side() tells on which side of an edge each pixel centre lies. Three equal signs put the
    // centre inside the triangle whichever way it winds, and the triangles are joined with a
    // logical or. The final flip stores the top row first, the order in which pixelOf() reads the
    // image.
    const char* script = R"(
import sys, numpy as np
w, h = int(sys.argv[1]), int(sys.argv[2])
pts = [tuple(float(v) for v in p.split(",")) for p in sys.argv[3].split(";") if p]
ys, xs = np.mgrid[0:h, 0:w] + 0.5
def side(a, b):
    return (b[0] - a[0]) * (ys - a[1]) - (b[1] - a[1]) * (xs - a[0])
inside = np.zeros((h, w), dtype=bool)
for i in range(1, len(pts) - 1):
    a, b, c = pts[0], pts[i], pts[i + 1]
    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    inside |= ((s1 > 0) & (s2 > 0) & (s3 > 0)) | ((s1 < 0) & (s2 < 0) & (s3 < 0))
open(sys.argv[4], "wb").write(np.flipud(inside).astype(np.uint8).tobytes())
)";
    hltest::CommandResult result =
        hltest::runPython(script, {std::to_string(image->getWidth()),
                                   std::to_string(image->getHeight()), args, mask});
    // Stops here if the script failed, before its output file is read.
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string expected = hltest::readFile(mask);
    // The mask has one byte per pixel, so a wrong size would shift the rows in the comparison
    // below.
    ASSERT_EQ(expected.size(), size_t(image->getWidth()) * size_t(image->getHeight()));
    int wrong = 0;
    for (int row = 0; row < image->getHeight(); ++row) {
        for (int x = 0; x < image->getWidth(); ++x) {
            const bool in = expected[size_t(row) * image->getWidth() + x] != 0;
            wrong += hltest::pixelOf(image, x, row) != (in ? eng::Color4B{0, 255, 0, 255} : kBlack);
        }
    }
    EXPECT_EQ(wrong, 0) << saveArtefact(image, "fan");
    // (280, 300) lies in the notch, outside the polygon, but inside the triangle p0 p2 p3.
    EXPECT_EQ(at(image, 280, 300), (eng::Color4B{0, 255, 0, 255}));
    // Also in the notch, but below the line from p0 to p3, so no triangle of the fan reaches it.
    EXPECT_EQ(at(image, 350, 200), kBlack);
}

TEST_F(DrawPrimitivesTest, AFilledEllipseHasItsExtentAndArea) {
    // The ellipse call takes no colour and uses the current one.
    draw::drawColor4B(0, 0, 255, 255);
    // The radius of 100 is scaled to half-axes of 150 and 80, so x should run from 150 to 449 and
    // y from 320 to 479.
    eng::Image* image = frameOf([] { draw::drawSolidEllipse({300, 400}, 100, 64, 1.5f, 0.8f); });
    ASSERT_NE(image, nullptr);
    // The minima start past the far edge and the maxima at -1, so the first blue pixel sets all
    // four; with nothing drawn, the extents fail below.
    int minX = image->getWidth(), maxX = -1, minY = image->getHeight(), maxY = -1, area = 0;
    for (int y = 0; y < image->getHeight(); ++y) {
        for (int x = 0; x < image->getWidth(); ++x) {
            const eng::Color4B p = at(image, x, y);
            if (p == eng::Color4B{0, 0, 255, 255}) {
                ++area;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            } else {
                // A pixel is either the exact blue or untouched; a blended edge would fail.
                EXPECT_EQ(p, kBlack) << x << "," << y;
            }
        }
    }
    EXPECT_NEAR(minX, 150, 1);
    EXPECT_NEAR(maxX, 449, 1);
    EXPECT_NEAR(minY, 320, 1);
    EXPECT_NEAR(maxY, 479, 1);
    const double expected = M_PI * 150 * 80;
    // Pi x 150 x 80 is about 37699 pixels, and 2 percent of that allows a difference of about 754.
    EXPECT_NEAR(area, expected, 0.02 * expected);
}

TEST_F(DrawPrimitivesTest, LineWidthsUpToTheRangeAreDrawn) {
    const eng::GLCaps& caps = eng::GLCaps::get();
    for (float width : {1.0f, 3.0f, 5.0f}) {
        // A width above the driver's maximum would be clamped, and the row count would then no
        // longer match it.
        if (width > caps.aliasedLineWidthMax) {
            continue;
        }
        SCOPED_TRACE(width);
        eng::Image* image = frameOf([width] {
            draw::lineWidth(width);
            draw::drawLine({100, 500.5f}, {400, 500.5f});
        });
        int rows = 0;
        for (int y = 480; y < 520; ++y) {
            // Counts the lit rows in one column well inside the line, which gives its thickness.
            rows += at(image, 250, y) != kBlack;
        }
        // A width of 1 must light exactly one row; wider lines may be off by one.
        EXPECT_NEAR(rows, width, width > 1 ? 1 : 0) << saveArtefact(image, "line");
        // No colour is set in this test, so the line has the white that the fixture restores.
        EXPECT_EQ(at(image, 250, 500), (eng::Color4B{255, 255, 255, 255}));
        EXPECT_EQ(at(image, 420, 500), kBlack);
    }
    draw::lineWidth(100000);
    GLfloat current = 0;
    glGetFloatv(GL_LINE_WIDTH, &current);
    EXPECT_EQ(current, caps.aliasedLineWidthMax);
    // glLineWidth refuses a width of 0 with an error and keeps the old value, so the result below
    // requires the clamp to come before the GL call.
    draw::lineWidth(0);
    glGetFloatv(GL_LINE_WIDTH, &current);
    EXPECT_EQ(current, caps.aliasedLineWidthMin);
}

TEST_F(DrawPrimitivesTest, PointsHaveTheirSize) {
    eng::Image* image = frameOf([] {
        draw::drawColor4F(1, 1, 0, 1);
        draw::pointSize(5);
        // Centred on a pixel centre, size 5 covers pixels 198 to 202 on both axes, the 25 counted
        // below.
        draw::drawPoint({200.5f, 200.5f});
        draw::pointSize(1);
        draw::drawPoint({300.5f, 300.5f});
    });
    int big = 0;
    for (int y = 190; y < 210; ++y) {
        for (int x = 190; x < 210; ++x) {
            big += at(image, x, y) == eng::Color4B{255, 255, 0, 255};
        }
    }
    EXPECT_EQ(big, 25);
    EXPECT_EQ(at(image, 300, 300), (eng::Color4B{255, 255, 0, 255}));
    // 25 + 1: beyond the two points nothing else in the frame was touched.
    EXPECT_EQ(countNot(image, kBlack), 26);
    EXPECT_EQ(director()->getDrawCalls(), 2u);
}

TEST_F(DrawPrimitivesTest, APolyIsClosedOnlyWhenAsked) {
    const eng::Point square[] = {
        {100.5f, 100.5f}, {200.5f, 100.5f}, {200.5f, 200.5f}, {100.5f, 200.5f}};
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        eng::Image* image = frameOf([&square, closed] { draw::drawPoly(square, 4, closed); });
        // The sides drawn either way, and the closing side from the last point to the first.
        EXPECT_NE(at(image, 150, 100), kBlack);
        EXPECT_NE(at(image, 200, 150), kBlack);
        EXPECT_NE(at(image, 150, 200), kBlack);
        // The left side is the closing one, so it must be lit exactly when closing was asked for.
        EXPECT_EQ(at(image, 100, 150) != kBlack, closed);
        // The middle stays black either way, since drawPoly() draws an outline.
        EXPECT_EQ(at(image, 150, 150), kBlack);
    }
}

TEST_F(DrawPrimitivesTest, ACubicBezierPassesThroughItsMidpoint) {
    // B(0.5) = (p0 + 3 c1 + 3 c2 + p3) / 8 = (300, 325) for these points.
    eng::Image* image = frameOf([] {
        draw::lineWidth(3);
        draw::drawCubicBezier({100, 100}, {100, 400}, {500, 400}, {500, 100}, 32);
    });
    int near = 0;
    // A few rows around 325 leave room for the line's width and for the curve being drawn as
    // straight pieces.
    for (int y = 322; y <= 328; ++y) {
        near += at(image, 300, y) != kBlack;
    }
    EXPECT_GT(near, 0);
    EXPECT_NE(at(image, 100, 101), kBlack);
    EXPECT_NE(at(image, 499, 101), kBlack);
    // Below the curve's ends and above its peak, nothing.
    EXPECT_EQ(at(image, 300, 340), kBlack);
    EXPECT_EQ(at(image, 300, 150), kBlack);
    EXPECT_EQ(director()->getDrawCalls(), 1u);
}

// A Part sets (ONE_MINUS_DST_ALPHA, ZERO) and draws: the blend stays as set, and applies (the
// opaque framebuffer makes the source factor 0, so the rectangle comes out transparent black).
TEST_F(DrawPrimitivesTest, EveryPrimitiveKeepsTheCallersBlend) {
    const eng::Point poly[] = {{10, 10}, {60, 10}, {60, 60}};
    // Set directly and not through frameOf(), which would replace the blend under test with its
    // own.
    canvas->paint = [&poly] {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_ZERO);
        draw::drawSolidRect({300, 300}, {400, 400}, {1, 1, 1, 1});
        draw::drawSolidPoly(poly, 3, {1, 1, 1, 1});
        draw::drawSolidEllipse({500, 500}, 20, 16, 1, 1);
        draw::drawLine({0, 0}, {10, 10});
        draw::drawPoly(poly, 3, true);
        draw::drawCubicBezier({0, 0}, {1, 1}, {2, 2}, {3, 3}, 4);
        draw::drawPoint({5, 5});
    };
    stepFrame();
    // One draw call for each of the seven primitives.
    EXPECT_EQ(director()->getDrawCalls(), 7u);
    GLint src = 0, dst = 0;
    // Read after the frame, so a primitive that set its own factors would have left them here.
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_ONE_MINUS_DST_ALPHA);
    EXPECT_EQ(dst, GL_ZERO);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(pixelAt({350, 350}), (eng::Color4B{0, 0, 0, 0}));
    EXPECT_TRUE(noGLError());

    // With blending off they do not switch it on.
    canvas->paint = [] {
        glDisable(GL_BLEND);
        draw::drawSolidRect({300, 300}, {400, 400}, {1, 1, 1, 0.5f});
    };
    stepFrame();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // 0.5 x 255 rounds to 128. The colour is still full white, whereas ordinary alpha blending
    // over black would have darkened it.
    EXPECT_EQ(pixelAt({350, 350}), (eng::Color4B{255, 255, 255, 128}));
}

TEST_F(DrawPrimitivesTest, NothingIsDrawnOrCountedWithoutARenderer) {
    // Taken away before the frame, so the canvas's drawing runs with no renderer to count its
    // call.
    director()->setFrameRenderer(nullptr);
    canvas->paint = [] { draw::drawSolidRect({0, 0}, {10, 10}, kRedF); };
    stepFrame();
    EXPECT_EQ(director()->getDrawCalls(), 0u);
}

} // namespace
