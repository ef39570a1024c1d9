// The closed-shape, blur and hollow brushes on the headless context, read back as pixels: the
// closed shape's winding fill and even-odd outline fill through the touch pipeline, its outline
// and blur bake; the blur tool against a numpy transcription of its kernel and its uploads in
// the rows of the image it is given; the hollow pen cut out of a layer through a stand-in for
// the colouring scene's stroke compositing.

#include "paint/brushes/pen_ex.h"
#include "paint/brushes/pen_ex_blur_tool.h"
#include "paint/brushes/pen_ex_hollow.h"
#include "paint/brushes/pen_ex_normal_x.h"
#include "paint/brushes/pen_ex_salix_leaf.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/canvas/tz_canvas_cc_touch.h"
#include "paint/gpu/tz_shader_sources.h"
#include "paint/gpu/tz_visit_texture.h"
#include "paint/tests/gl/pen_ex_fixture.h"
#include "paint/tests/gl/stroke_composite_fixture.h"

#include "app/base/app_globals.h"
#include "engine/gl/draw_feedback_check.h"
#include "engine/gl/shader_cache.h"
#include "engine/gl/shaders.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame_cache.h"
#include "toolkit/base/tz_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using painttest::Pixels;
using painttest::StrokeCompositor;

// Base of the tests below. s_isSolid is static and would carry over from one test to the next, so
// the destructor puts it back to false; tests that expect blend mode 1 from a new pen depend on
// that.
class ClosedShapeTest : public painttest::StrokeCompositeTest {
protected:
    ~ClosedShapeTest() override { PenExSalixLeaf::s_isSolid = false; }

    // The canvas as it shows itself (through its blend shader), into a fresh target.
    Pixels shown(TZCanvas* canvas) {
        // Drawing the canvas sprite into a cleared target gives the picture after the pen's blend
        // mode has been applied. Reading canvas->getRender() directly, as other tests do, gives
        // the stored pixels before that step.
        eng::RenderTexture* target =
            eng::RenderTexture::create(canvas->getCanvasWidth(), canvas->getCanvasHeight());
        target->beginWithClear(0, 0, 0, 0);
        painter->draw(canvas->getCanvasSprite());
        target->end();
        return readRender(target);
    }
};

// A pen whose last stamp point a test can place, to build passes of exact points.
class PlacedSalixLeaf : public PenExSalixLeaf {
public:
    // Sets the inherited lastDrawPoint directly, so that a pass can be made of chosen corners
    // without the points a drawn line would add.
    void placeLastDrawPoint(const eng::Point& point) { lastDrawPoint = point; }
};

// The three channels differ, so a swapped or dropped channel shows up in the comparisons.
constexpr eng::Color3B kPenColor{200, 40, 10};

// A closed curve in steps of 5 degrees, from (140, 60) back to (140, 60), crossing itself at (80,
// 60). It spans x 20 to 140 and y 20 to 100, and its two lobes turn in opposite directions, with
// windings of +1 and -1, so a fill that accepted one sign would lose a lobe.
std::vector<eng::Point> figureEight() {
    std::vector<eng::Point> points;
    for (int i = 0; i <= 72; ++i) {
        const float t = static_cast<float>(i) / 72 * 6.2831853f;
        points.emplace_back(std::round(80 + 60 * std::cos(t)),
                            std::round(60 + 40 * std::sin(2 * t)));
    }
    return points;
}

// A "C" open to the right: its notch lies inside its convex hull.
const std::vector<eng::Point> kHorseshoe = {{20, 20},  {140, 20},  {140, 45}, {50, 45}, {50, 75},
                                            {140, 75}, {140, 100}, {20, 100}, {20, 20}};

// A pixel to look at, rows counted from the bottom, and whether the fill must cover it.
struct Probe {
    int x;
    int y;
    bool painted;
};

// The parameter is the value given to s_isSolid: true for the solid mode, false for the outline
// mode.
class ClosedShapeModeTest : public ClosedShapeTest, public ::testing::WithParamInterface<bool> {};

// Both modes must fill the same area. The unpainted probes sit where a wrong fill would show: (80,
// 95) and (80, 25) lie above and below the crossing of the eight, and (100, 60) lies in the notch
// of the horseshoe, so filling the bounding box or the convex hull would paint them.
TEST_P(ClosedShapeModeTest, FillsByTheClosedOutlineThroughTheTouchPipeline) {
    useScale(1);
    // The flag is set before the pen is created, because create takes the mode from it, as the
    // isSolid check below confirms.
    PenExSalixLeaf::s_isSolid = GetParam();
    struct Case {
        const char* name;
        std::vector<eng::Point> outline;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"figure eight",
         figureEight(),
         {{50, 60, true}, {110, 60, true}, {80, 95, false}, {80, 25, false}, {5, 60, false}}},
        {"horseshoe",
         kHorseshoe,
         {{33, 60, true}, {95, 31, true}, {95, 88, true}, {100, 60, false}, {150, 60, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZCanvas* canvas = makeCanvas(160, 120);
        PenExSalixLeaf* pen = PenExSalixLeaf::create();
        ASSERT_NE(pen, nullptr);
        EXPECT_EQ(pen->isSolid(), GetParam());
        pen->setPenColor(kPenColor);
        canvas->setPen(pen);
        // The blend mode follows from setting the pen on the canvas: 6 for solid, 1 for outline.
        EXPECT_EQ(canvas->getCanvasBlendMode(), GetParam() ? 6 : 1);
        touchStroke(canvas, c.outline);
        EXPECT_TRUE(noGLError());
        EXPECT_GT(pen->getFillCount(), 0);
        // The probes read the shown picture rather than the raw render, since the final colour and
        // alpha depend on the blend shader.
        const Pixels pixels = shown(canvas);
        for (const Probe& probe : c.probes) {
            const eng::Color4B got = pixels.at(probe.x, probe.y);
            SCOPED_TRACE("probe " + std::to_string(probe.x) + "," + std::to_string(probe.y));
            if (probe.painted) {
                EXPECT_EQ(got.a, 255);
                EXPECT_EQ(got.r, kPenColor.r);
                EXPECT_EQ(got.g, kPenColor.g);
                EXPECT_EQ(got.b, kPenColor.b);
            } else {
                EXPECT_EQ(got.a, 0);
            }
        }
        canvas->setPen(nullptr);
    }
}

// The generator turns the bool into a readable suffix, so the runs end in Solid and Outline
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Modes, ClosedShapeModeTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Solid") : std::string("Outline");
                         });

// The first pass has no stamp and must fill nothing. The second is built from the line's start
// (10, 10), the placed last point (90, 10) and the visited point (50, 90). At height 40 that
// triangle runs from x 25 to 75, so (50, 40) is inside; at height 60 it runs from 35 to 65, so 15
// and 85 are outside.
TEST_F(ClosedShapeTest, APassOfThreePointsFillsItsTriangleAndOfNoneNothing) {
    useScale(1);
    PenExSalixLeaf::s_isSolid = true;
    TZCanvas* canvas = makeCanvas(100, 100);
    auto* pen = keep(eng::create<PlacedSalixLeaf>());
    ASSERT_NE(pen, nullptr);
    pen->setPenColor(kPenColor);
    canvas->setPen(pen);
    pen->beginDrawContinuousLine(eng::Point(10, 10));
    pen->beginDraw();
    pen->endDraw();
    EXPECT_EQ(pen->getFillCount(), 0);
    // (30, 30) lies inside the triangle of the second pass, so it also shows that the area was
    // empty beforehand.
    EXPECT_EQ(shown(canvas).at(30, 30).a, 0);

    pen->beginDraw();
    pen->placeLastDrawPoint(eng::Point(90, 10));
    pen->_visitSprite(eng::Point(50, 90), eng::Point(90, 10), eng::Point(50, 90), true);
    pen->endDraw();
    EXPECT_EQ(pen->getFillCount(), 1);
    // In solid mode no outline is begun, so there is no closing side left to draw when the line
    // ends.
    EXPECT_FALSE(pen->isOutlineStarted());
    EXPECT_FALSE(pen->isNeedDrawAgainWhenEndContinuousLine());
    const Pixels pixels = shown(canvas);
    EXPECT_EQ(pixels.at(50, 40).a, 255);
    EXPECT_EQ(pixels.at(50, 40).r, kPenColor.r);
    EXPECT_EQ(pixels.at(15, 60).a, 0);
    EXPECT_EQ(pixels.at(85, 60).a, 0);
    const Pixels outline = readRender(pen->getDualBrushRender());
    // Starting at 3 and stepping by 4 visits the alpha byte of each pixel; the whole outline
    // render must have stayed transparent.
    for (size_t i = 3; i < outline.bytes.size(); i += 4) {
        ASSERT_EQ(outline.bytes[i], 0) << "outline pixel " << i / 4;
    }
    pen->endDrawContinuousLine();
}

// The three corners leave one side open, the diagonal from (100, 100) back to (20, 20). Its
// midpoint (60, 60) must be empty after the pass and painted after endContinuousLine, while (60,
// 20) lies on a side that was drawn directly.
TEST_F(ClosedShapeTest, TheOutlineIsClosedBackToTheStart) {
    useScale(1);
    TZCanvas* canvas = makeCanvas(120, 120);
    PenExSalixLeaf* pen = keep(PenExSalixLeaf::create());
    pen->setPenColor(kPenColor);
    canvas->setPen(pen);
    const eng::Point corners[] = {{20, 20}, {100, 20}, {100, 100}};
    canvas->beginContinuousLine(corners[0], true);
    canvas->beginDraw();
    canvas->drawLine(corners, 3);
    canvas->endDraw();
    // The open side is still pending here, so the pen asks for another draw at the end of the
    // line. The solid pen in the test above answers false.
    EXPECT_TRUE(pen->isNeedDrawAgainWhenEndContinuousLine());
    // This copy has to be taken between endDraw and endContinuousLine; later the closing side
    // would already be in it.
    const Pixels before = readRender(pen->getDualBrushRender());
    canvas->endContinuousLine(true);
    const Pixels after = readRender(pen->getDualBrushRender());
    EXPECT_EQ(before.at(60, 60).a, 0);
    EXPECT_GT(after.at(60, 60).a, 0);
    EXPECT_GT(after.at(60, 20).a, 0);
    const PenExNormalX* outline = pen->getOutlinePen();
    EXPECT_EQ(outline->getPenOpacity(), 175);
    EXPECT_EQ(outline->getPenSize(), 2);
    EXPECT_FALSE(outline->getDrawSemiCircle());
    // The fill shows through mode 1 in the pen colour inside the triangle.
    const Pixels pixels = shown(canvas);
    // The filled triangle lies below the diagonal, where x is greater than y: (80, 40) is inside
    // it, (30, 80) is on the other side.
    EXPECT_EQ(pixels.at(80, 40).a, 255);
    EXPECT_EQ(pixels.at(80, 40).g, kPenColor.g);
    EXPECT_EQ(pixels.at(30, 80).a, 0);
}

// Draws the same square at two sizes. At size 1 beforeCanvasVisit must decline and leave the
// sprite's program alone; at size 3 it must bake fill and outline into the canvas render and swap
// in the blur program, which afterCanvasVisit takes out again. The layer results are then compared
// by how many soft pixels their edges have.
TEST_F(ClosedShapeTest, TheBlurBakeMatchesANumpyCompositeAndSoftensTheEdge) {
    useScale(1);
    TZCanvas* layer = makeCanvas(120, 120);
    StrokeCompositor compositor{layer, visitor, painter};
    // Hard edges at size 1 (no blur), soft at size 3.
    std::vector<int> partial;
    for (float size : {1.0f, 3.0f}) {
        SCOPED_TRACE("size " + std::to_string(size));
        // The layer is shared by both sizes, so the hard square must be wiped before the soft one
        // is drawn and measured.
        layer->clear(0, 0, 0, 0);
        TZCanvas* canvas = makeCanvas(120, 120);
        PenExSalixLeaf* pen = keep(PenExSalixLeaf::create());
        pen->setPenColor(kPenColor);
        canvas->setPen(pen);
        pen->setPenSize(size);
        // Four corners without a repeat of the first: the pen adds the fourth side when the line
        // ends.
        const std::vector<eng::Point> square = {{20, 20}, {100, 20}, {100, 100}, {20, 100}};
        canvas->beginContinuousLine(square[0], true);
        canvas->beginDraw();
        canvas->drawLine(square.data(), 4);
        canvas->endDraw();
        canvas->endContinuousLine(true);
        eng::Sprite* sprite = canvas->getCanvasSprite();
        // Kept so that the checks below can tell whether the sprite's own program was left in
        // place or put back.
        eng::GLProgram* blendProgram = sprite->getShaderProgram();
        // Both inputs must be read before beforeCanvasVisit, because the bake writes its result
        // into the same canvas render that holds the fill.
        const Pixels main = readRender(canvas->getRender());
        const Pixels dual = readRender(pen->getDualBrushRender());
        if (size == 3) {
            ASSERT_EQ(pen->getBlurRadius(), 3);
            ASSERT_TRUE(pen->beforeCanvasVisit(true, visitor));
            EXPECT_EQ(sprite->getShaderProgram(),
                      eng::ShaderCache::getInstance()->programForKey("myBlurGLP"));
            EXPECT_NE(dynamic_cast<TZShaderBlurProgram*>(sprite->getShaderProgram()), nullptr);
            const Pixels baked = readRender(canvas->getRender());
            const std::string dir = m_dir.path();
            hltest::writeFile(dir + "/main.raw", std::string(main.bytes.begin(), main.bytes.end()));
            hltest::writeFile(dir + "/dual.raw", std::string(dual.bytes.begin(), dual.bytes.end()));
            hltest::writeFile(dir + "/baked.raw",
                              std::string(baked.bytes.begin(), baked.bytes.end()));
            // The script puts the outline over the fill with premultiplied colours: outline + fill
            // * (1 - outline alpha). An outline alpha of 175 over an opaque fill gives 175 + 80 =
            // 255. One level of rounding error is allowed, and more than 1,000 painted pixels are
            // required so that two empty pictures cannot pass.
            const hltest::CommandResult result = hltest::runPython(
                "import sys, numpy as np\n"
                "d = sys.argv[1]\n"
                "m, b, g = (np.fromfile(d + '/' + n + '.raw', np.uint8).astype(float) / 255\n"
                "           for n in ('main', 'dual', 'baked'))\n"
                "m, b, g = (x.reshape(-1, 4) for x in (m, b, g))\n"
                "want = b + m * (1 - b[:, 3:4])\n"
                "err = np.abs(want - g).max() * 255\n"
                "print('max error', err, 'painted', int((g[:, 3] > 0).sum()))\n"
                "sys.exit(0 if err <= 1.01 and (g[:, 3] > 0).sum() > 1000 else 1)\n",
                {dir});
            EXPECT_EQ(result.exitCode, 0) << result.output;
            ASSERT_TRUE(pen->afterCanvasVisit(true, visitor));
            EXPECT_EQ(sprite->getShaderProgram(), blendProgram);
            // A second call has nothing left to restore and must say so, which shows that the
            // first one ended the visit.
            EXPECT_FALSE(pen->afterCanvasVisit(true, visitor));
            // The canvas's own callback is back: the sprite shows fill and outline again.
            EXPECT_EQ(shown(canvas).at(60, 60).a, 255);
            // The visit is opened a second time, now around a real draw into the layer. The sprite
            // has to be drawn between the two calls, while the blur program is set.
            ASSERT_TRUE(pen->beforeCanvasVisit(true, visitor));
            layer->beginRenderVisit();
            painter->draw(sprite);
            layer->endRenderVisit(true);
            pen->afterCanvasVisit(true, visitor);
        } else {
            EXPECT_FALSE(pen->beforeCanvasVisit(true, visitor));
            EXPECT_EQ(sprite->getShaderProgram(), blendProgram);
            // Without a blur the ordinary stroke compositing of the fixture is used.
            compositor.composite(canvas, pen, true);
        }
        EXPECT_TRUE(noGLError());
        const Pixels got = readRender(layer->getRender());
        EXPECT_EQ(got.at(60, 60).a, 255);
        // Row 60 crosses the left and right sides of the square, near x 20 and x 100. Counting the
        // pixels that are neither empty nor opaque measures how wide both edges are together.
        int count = 0;
        for (int x = 0; x < 120; ++x) {
            const uint8_t a = got.at(x, 60).a;
            count += a > 0 && a < 255 ? 1 : 0;
        }
        partial.push_back(count);
        canvas->setPen(nullptr);
    }
    // The soft square needs at least 5 more partly transparent pixels than the hard one over its
    // two edges, so a stray antialiased pixel is not enough.
    EXPECT_GT(partial[1], partial[0] + 4);
}

// The mode is switched while the pen is already on the canvas, so the canvas must follow each
// setIsSolid call without another setPen. The sizes that follow are those at scale 2.
TEST_F(ClosedShapeTest, SwitchingTheModeSwitchesTheCanvasBlendMode) {
    useScale(2);
    TZCanvas* canvas = makeCanvas(64, 64);
    PenExSalixLeaf* pen = keep(PenExSalixLeaf::create());
    canvas->setPen(pen);
    EXPECT_EQ(canvas->getCanvasBlendMode(), 1);
    pen->setIsSolid(true);
    EXPECT_EQ(canvas->getCanvasBlendMode(), 6);
    pen->setIsSolid(false);
    EXPECT_EQ(canvas->getCanvasBlendMode(), 1);
    EXPECT_EQ(pen->getOutlinePen()->getPenSize(), 1);
    EXPECT_EQ(pen->getDrawStep(), 4);
    EXPECT_EQ(pen->getPenDrawingSize(), 6);
    pen->setPenSize(3);
    // The blur radius grows with the scale: size 3 gives 6 here and 3 in the scale 1 test above.
    EXPECT_EQ(pen->getBlurRadius(), 6);
    EXPECT_EQ(pen->getPenDrawingSize(), 16);
    EXPECT_TRUE(PenExSalixLeaf::s_antiAliasWhenBlur1);
    EXPECT_FALSE(pen->isDrawOnTouchEnded());
    EXPECT_FALSE(pen->isSupportSimulatePencilSize());
    // The setter must have no effect on this pen, which keeps supporting batch drawing.
    pen->setSupportBatchDraw(false);
    EXPECT_TRUE(pen->isSupportBatchDraw());
}

TEST_F(ClosedShapeTest, TheFactoryBuildsTheThreeBrushes) {
    useScale(1);
    PenEx* leaf = PenEx::createPen(17);
    PenEx* blur = PenEx::createPen(18);
    PenEx* hollow = PenEx::createPen(20);
    ASSERT_NE(dynamic_cast<PenExSalixLeaf*>(leaf), nullptr);
    ASSERT_NE(dynamic_cast<PenExBlurTool*>(blur), nullptr);
    ASSERT_NE(dynamic_cast<PenExHollow*>(hollow), nullptr);
    EXPECT_EQ(leaf->getBrushId(), 17);
    EXPECT_EQ(blur->getBrushId(), 18);
    EXPECT_EQ(hollow->getBrushId(), 20);
    EXPECT_TRUE(leaf->isDualBrush());
    EXPECT_FALSE(blur->isDualBrush());
    EXPECT_TRUE(hollow->isDualBrush());
    // Without "nil.png" and the hard brush's sheets none of them can be made.
    eng::FileUtils::getInstance()->setResourceRoot(m_dir.path());
    // Changing the root is not enough: frames and textures already in the caches could still
    // satisfy create, so both caches are emptied before the failures are expected.
    eng::SpriteFrameCache::getInstance()->removeSpriteFrames();
    eng::TextureCache::getInstance()->removeAllTextures();
    for (int id : {17, 18, 20}) {
        EXPECT_EQ(PenEx::createPen(id), nullptr) << id;
    }
}

// One row of the size table: r is the scale passed to useScale, size the value given to
// setPenSize, and the rest are the expected pixel results.
struct BlurSizeCase {
    float r;
    float size;
    int diameter;
    int spacing;
    int drawingSize;
};

TEST_F(ClosedShapeTest, BlurToolSizesGiveTheirDiametersAndSpacings) {
    // At scale 1 the diameters fit a line from 10 at size 0.2 to 128 at size 5: 2.6 is halfway, so
    // 10 + 118 / 2 = 69. Sizes 0.1 and 9 are held to the ends, and scale 2 doubles the diameter.
    // The spacing is half the diameter, rounded down, and the drawing size is twice the spacing
    // plus 3: 69 gives 34 and 71.
    const BlurSizeCase cases[] = {
        {1, 0.2f, 10, 5, 13}, {1, 2.6f, 69, 34, 71}, {1, 5, 128, 64, 131},    {1, 0.1f, 10, 5, 13},
        {1, 9, 128, 64, 131}, {2, 0.2f, 20, 10, 23}, {2, 2.6f, 138, 69, 141}, {2, 5, 256, 128, 259},
    };
    for (const BlurSizeCase& c : cases) {
        SCOPED_TRACE("r " + std::to_string(c.r) + " size " + std::to_string(c.size));
        useScale(c.r);
        PenExBlurTool* pen = PenExBlurTool::create();
        ASSERT_NE(pen, nullptr);
        // Room for a square of 256 scaled pixels a side at 4 bytes each: 262,144 bytes at scale 1
        // and 1,048,576 at scale 2.
        EXPECT_EQ(pen->getScratchSize(), static_cast<size_t>(256 * c.r * 256 * c.r * 4));
        EXPECT_FLOAT_EQ(pen->getSavedPenSize(), 1);
        pen->setPenSize(c.size);
        EXPECT_EQ(pen->getBlurDiameter(), c.diameter);
        EXPECT_EQ(pen->getDrawStep(), c.spacing);
        EXPECT_EQ(pen->getPenDrawingSize(), c.drawingSize);
        // The step is tied to the diameter, so setting it directly must change nothing.
        pen->setDrawStep(1);
        EXPECT_EQ(pen->getDrawStep(), c.spacing);
    }
}

// A seeded image of width x height random RGBA pixels.
eng::Image* noiseImage(int width, int height, uint32_t seed) {
    std::vector<unsigned char> bytes(static_cast<size_t>(width) * height * 4);
    uint32_t state = seed;
    for (unsigned char& byte : bytes) {
        // The unsigned arithmetic wraps at 32 bits, which makes the sequence the same on every
        // run. The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    auto* image = new eng::Image();
    EXPECT_TRUE(image->initWithRawData(bytes.data(), width, height, 8, true));
    return image;
}

std::string bytesOf(const eng::Image* image) {
    return std::string(reinterpret_cast<const char*>(image->getData()), image->getDataLen());
}

// Compares a stamp byte for byte with a separate calculation in Python. The stamps cover the
// middle of the image, two opposite corners and a spot close to two sides, where both the kernel
// and the disc are cut off by the border.
TEST_F(ClosedShapeTest, ABlurStampMatchesANumpyTranscriptionOfTheKernel) {
    useScale(1);
    constexpr int kW = 70;
    constexpr int kH = 50;
    struct Stamp {
        float size;
        int x;
        int y;
    };
    const Stamp stamps[] = {{1.2f, 35, 25}, {0.2f, 0, 0}, {1.2f, 69, 49}, {0.6f, 3, 47}};
    // Each pixel becomes the 1-2-1 weighted mean of its 3 x 3 neighbours, taken from the unblurred
    // copy and divided without rounding up. Neighbours outside the image add neither value nor
    // weight: at (0, 0) the weights sum to 4 + 2 + 2 + 1 = 9, not 16. Pixels outside the disc must
    // be unchanged, and a disc of 10 pixels or fewer fails the run.
    const char* script = "import sys, numpy as np\n"
                         "w, h, D, cx, cy = map(int, sys.argv[1:6])\n"
                         "before = np.fromfile(sys.argv[6], np.uint8).reshape(h, w, 4)\n"
                         "after = np.fromfile(sys.argv[7], np.uint8).reshape(h, w, 4)\n"
                         "src = before.astype(np.int64)\n"
                         "half = D // 2\n"
                         "x0, y0 = max(0, cx - half), max(0, cy - half)\n"
                         "x1, y1 = min(w, x0 + D), min(h, y0 + D)\n"
                         "k = np.array([[1, 2, 1], [2, 4, 2], [1, 2, 1]])\n"
                         "pad = np.zeros((h + 2, w + 2, 4), np.int64); pad[1:-1, 1:-1] = src\n"
                         "inside = np.zeros((h + 2, w + 2), np.int64); inside[1:-1, 1:-1] = 1\n"
                         "num = sum(k[j, i] * pad[j:j + h, i:i + w] for j in range(3) "
                         "for i in range(3))\n"
                         "den = sum(k[j, i] * inside[j:j + h, i:i + w] for j in range(3) "
                         "for i in range(3))\n"
                         "yy, xx = np.mgrid[0:h, 0:w]\n"
                         "disc = ((xx - cx) ** 2 + (yy - cy) ** 2 <= half * half) & "
                         "(xx >= x0) & (xx < x1) & (yy >= y0) & (yy < y1)\n"
                         "want = src.copy(); want[disc] = (num // den[..., None])[disc]\n"
                         "bad = np.argwhere(want != after)\n"
                         "print(len(bad), 'differ', bad[:5].tolist(), int(disc.sum()))\n"
                         "sys.exit(0 if len(bad) == 0 and disc.sum() > 10 else 1)\n";
    for (const Stamp& s : stamps) {
        SCOPED_TRACE("stamp " + std::to_string(s.x) + "," + std::to_string(s.y));
        PenExBlurTool* pen = PenExBlurTool::create();
        pen->setPenSize(s.size);
        eng::Image* image = noiseImage(kW, kH, 7 + s.x);
        // Written before the stamp, which changes the pixels of the image the pen holds.
        hltest::writeFile(m_dir.file("before.raw"), bytesOf(image));
        pen->setBlurImage(image);
        EXPECT_EQ(pen->getBlurImage(), image);
        // The test gives up its reference here, yet the image is still used below through the pen,
        // which has to keep it alive.
        image->release();
        const eng::Point c(static_cast<float>(s.x), static_cast<float>(s.y));
        pen->_visitSprite(c, c, c, true);
        hltest::writeFile(m_dir.file("after.raw"), bytesOf(pen->getBlurImage()));
        const int d = pen->getBlurDiameter();
        const hltest::CommandResult result = hltest::runPython(
            script, {std::to_string(kW), std::to_string(kH), std::to_string(d), std::to_string(s.x),
                     std::to_string(s.y), m_dir.file("before.raw"), m_dir.file("after.raw")});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        // The rectangle's corner is clamped first and the full diameter is then added to it. For
        // diameter 10 at (0, 0) the corner stays at 0 and the rectangle is 10 x 10, although the
        // disc itself only reaches column and row 5.
        const int x0 = std::max(0, s.x - d / 2);
        const int y0 = std::max(0, s.y - d / 2);
        EXPECT_EQ(pen->getBlurDirtyRect(),
                  eng::Rect(static_cast<float>(x0), static_cast<float>(y0),
                            static_cast<float>(std::min(kW, x0 + d) - x0),
                            static_cast<float>(std::min(kH, y0 + d) - y0)));
    }
    // Outside the image, or without one, a stamp changes nothing.
    PenExBlurTool* pen = PenExBlurTool::create();
    // This pen has no image yet, so the stamp must return without recording a changed area.
    pen->_visitSprite(eng::Point(5, 5), eng::Point(5, 5), eng::Point(5, 5), true);
    EXPECT_EQ(pen->getBlurDirtyRect().size.width, 0);
    eng::Image* image = noiseImage(kW, kH, 3);
    pen->setBlurImage(image);
    const std::string before = bytesOf(image);
    image->release();
    // Each point is one step outside the valid range, x from 0 to 69 and y from 0 to 49. A stamp
    // centred there is dropped whole, even though its disc would reach into the image.
    for (const eng::Point& outside : {eng::Point(-1, 5), eng::Point(5, kH), eng::Point(kW, 0)}) {
        pen->_visitSprite(outside, outside, outside, true);
    }
    EXPECT_EQ(bytesOf(pen->getBlurImage()), before);
    EXPECT_EQ(pen->getBlurDirtyRect().size.width, 0);
}

class BlurScaleTest : public ClosedShapeTest, public ::testing::WithParamInterface<float> {};

// Follows a stamp from the canvas call through the pen's image to the layer's texture. The layer
// has a hard edge at row 20 * r, so the expected alphas follow from the kernel weights on each
// side of it.
TEST_P(BlurScaleTest, AStampBlursTheLayerEdgeWhereItLands) {
    const float r = GetParam();
    useScale(r);
    const int side = static_cast<int>(64 * r);
    const int edge = static_cast<int>(20 * r);
    TZCanvas* layer = makeCanvas(side, side);
    // Rows bottom-up: opaque red below the edge row, transparent from it up.
    std::vector<unsigned char> pixels(static_cast<size_t>(side) * side * 4, 0);
    for (int y = 0; y < edge; ++y) {
        for (int x = 0; x < side; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * side + x) * 4];
            p[0] = 255;
            p[3] = 255;
        }
    }
    ASSERT_TRUE(layer->replaceWithImage(pixels.data(), side, side));
    PenExBlurTool* pen = keep(PenExBlurTool::create());
    // The upload must answer false while there is nothing to send: first without an image, then,
    // after setBlurImage, with an image that no stamp has touched.
    EXPECT_FALSE(pen->updateImgaeToTexture(layer, false));
    eng::Image* image = layer->getCanvasImageNew(false, false);
    ASSERT_NE(image, nullptr);
    pen->setBlurImage(image);
    image->release();
    EXPECT_FALSE(pen->updateImgaeToTexture(layer, false));
    layer->setPen(pen);
    const int x = static_cast<int>(20 * r);
    // The stamp goes through the layer's own draw calls but changes the pen's image; the layer
    // shows it once updateImgaeToTexture has run.
    layer->beginDraw();
    layer->drawPoint(eng::Point(static_cast<float>(x), static_cast<float>(edge)));
    layer->endDraw();
    ASSERT_TRUE(pen->updateImgaeToTexture(layer, false));
    // A successful upload empties the changed area, so calling it again right away has nothing to
    // send.
    EXPECT_EQ(pen->getBlurDirtyRect().size.width, 0);
    EXPECT_FALSE(pen->updateImgaeToTexture(layer, false));
    EXPECT_TRUE(noGLError());
    const Pixels got = readRender(layer->getRender());
    // Below the edge a quarter of the weights are transparent, above it three quarters.
    EXPECT_EQ(got.at(x, edge - 1).a, 255 * 12 / 16);
    EXPECT_EQ(got.at(x, edge).a, 255 * 4 / 16);
    // One row further down all three kernel rows are opaque, so the mean stays 255.
    EXPECT_EQ(got.at(x, edge - 2).a, 255);
    // This column is 30 * r away from the stamp's centre and beyond its disc, so the edge there
    // must still be hard.
    const int far = static_cast<int>(50 * r);
    EXPECT_EQ(got.at(far, edge - 1).a, 255);
    EXPECT_EQ(got.at(far, edge).a, 0);
    // Row side - edge mirrors row edge - 1: at scale 1, row 44 mirrors row 19. An upload with its
    // rows flipped would leave alpha here.
    EXPECT_EQ(got.at(x, side - edge).a, 0);
    layer->setPen(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Scales, BlurScaleTest, ::testing::Values(1.0f, 2.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return info.param == 1 ? std::string("Normal") : std::string("HD");
                         });

// The changed area grows to enclose both stamps. Their centres alone are 260 apart in each
// direction, and 260 x 260 x 4 = 270,400 bytes is already more than the 262,144 of the scratch
// block.
TEST_F(ClosedShapeTest, ARectangleBeyondTheScratchBlockUploadsTheWholeImage) {
    useScale(1);
    TZCanvas* layer = makeCanvas(300, 300);
    PenExBlurTool* pen = keep(PenExBlurTool::create());
    eng::Image* image = layer->getCanvasImageNew(false, false);
    pen->setBlurImage(image);
    image->release();
    for (const eng::Point& p : {eng::Point(20, 20), eng::Point(280, 280)}) {
        pen->_visitSprite(p, p, p, true);
    }
    EXPECT_GT(pen->getBlurDirtyRect().size.width * pen->getBlurDirtyRect().size.height * 4,
              static_cast<float>(pen->getScratchSize()));
    // A pixel far outside the rectangle arrives only with the whole image.
    unsigned char* marked = pen->getBlurImage()->getData() + (5 * 300 + 150) * 4;
    marked[0] = 10;
    marked[1] = 20;
    marked[2] = 30;
    marked[3] = 255;
    ASSERT_TRUE(pen->updateImgaeToTexture(layer, true));
    const eng::Color4B got = readRender(layer->getRender()).at(150, 5);
    EXPECT_EQ(got.r, 10);
    EXPECT_EQ(got.b, 30);
    EXPECT_EQ(got.a, 255);
    // setBlurImage empties the rectangle.
    pen->_visitSprite(eng::Point(40, 40), eng::Point(40, 40), eng::Point(40, 40), true);
    EXPECT_GT(pen->getBlurDirtyRect().size.width, 0);
    // Passing the image the pen already holds must also reset the changed area, and the image has
    // to survive being replaced by itself.
    pen->setBlurImage(pen->getBlurImage());
    EXPECT_EQ(pen->getBlurDirtyRect().size.width, 0);
    EXPECT_FALSE(pen->updateImgaeToTexture(layer, false));
    pen->setBlurImage(nullptr);
    EXPECT_EQ(pen->getBlurImage(), nullptr);
}

// One row of the hollow pen's size table: the size asked for, the sizes the outer and inner pens
// must report, and the horizontal scale of the inner pen's sprite.
struct HollowSizeCase {
    float size;
    float outer;
    float inner;
    float innerScale;
};

// For the larger sizes the outer minus the inner size is even, so the rim is equally wide on both
// sides: 10 - 8 leaves 1 a side, 7 - 5 leaves 1, 30 - 22 leaves 4. At 6 and below both pens report
// the same size and the inner sprite is shrunk by kInnerScale instead. Size 3 is raised to 5, and
// 5.5 is cut to 5.
TEST_F(ClosedShapeTest, HollowSizesKeepTheRimEven) {
    useScale(1);
    PenExHollow* pen = PenExHollow::create();
    ASSERT_NE(pen, nullptr);
    EXPECT_FLOAT_EQ(pen->getSavedPenSize(), 7);
    EXPECT_FALSE(pen->isSupportBatchDraw());
    const HollowSizeCase cases[] = {
        {10, 10, 8, 1}, {6, 6, 6, PenExHollow::kInnerScale},    {3, 5, 5, PenExHollow::kInnerScale},
        {7, 7, 5, 1},   {5.5f, 5, 5, PenExHollow::kInnerScale}, {30, 30, 22, 1},
    };
    for (const HollowSizeCase& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        pen->setPenSize(c.size);
        EXPECT_FLOAT_EQ(pen->getPenSize(), c.outer);
        EXPECT_FLOAT_EQ(pen->getInnerPen()->getPenSize(), c.inner);
        EXPECT_FLOAT_EQ(pen->getInnerPen()->getPenSprite()->getScaleX(), c.innerScale);
    }
    pen->setPenPercent(2);
    // 14 is twice the 7 reported by getSavedPenSize above, not twice the 30 set by the last case.
    // The inner size of 10 keeps the difference even, with a rim of 2.
    EXPECT_FLOAT_EQ(pen->getPenSize(), 14);
    EXPECT_FLOAT_EQ(pen->getInnerPen()->getPenSize(), 10);
}

// A red hollow pen of size 20 on its own stroke canvas above an opaque blue layer, so the colour
// of a pixel tells rim, untouched layer and cut-out middle apart.
class HollowCompositeTest : public ClosedShapeTest {
protected:
    HollowCompositeTest() {
        useScale(1);
        layer = makeCanvas(120, 120);
        layer->clear(0, 0, 1, 1);
        stroke = makeCanvas(120, 120);
        pen = keep(PenExHollow::create());
        pen->setPenColor(eng::Color3B{255, 0, 0});
        pen->setPenSize(20);
        stroke->setPen(pen);
    }
    // The pen is taken off the stroke canvas here, before the base class destructors run.
    ~HollowCompositeTest() override { stroke->setPen(nullptr); }

    // Draws one stroke and merges it into the layer. The stroke canvas is cleared first so that
    // the previous stroke is not merged again, and the line is ended before compositing so that
    // the whole stroke is there; the layer keeps what earlier calls left on it.
    void line(const eng::Point& from, const eng::Point& to) {
        stroke->clear(0, 0, 0, 0);
        const eng::Point points[] = {from, to};
        stroke->beginContinuousLine(from, true);
        stroke->beginDraw();
        stroke->drawLine(points, 2);
        stroke->endDraw();
        stroke->endContinuousLine(true);
        StrokeCompositor{layer, visitor, painter}.composite(stroke, pen, true);
    }

    TZCanvas* layer = nullptr;
    TZCanvas* stroke = nullptr;
    PenExHollow* pen = nullptr;
};

// The stroke runs along row 60 and reaches about 10 to each side. Rows 60 and 55 lie in the middle
// and must have alpha 0, not blue, because the layer is cut as well; row 68 is in the red rim, and
// row 90 was not touched.
TEST_F(HollowCompositeTest, TheMiddleIsCutOutOfTheStrokeAndTheLayerBeneath) {
    EXPECT_EQ(pen->needVisitDualBrushRender(), pen->getDualBrushRender());
    EXPECT_EQ(stroke->getCanvasBlendMode(), 0);
    line(eng::Point(20, 60), eng::Point(100, 60));
    EXPECT_TRUE(noGLError());
    const Pixels got = readRender(layer->getRender());
    EXPECT_EQ(got.at(60, 60).a, 0);
    EXPECT_EQ(got.at(60, 55).a, 0);
    const eng::Color4B rim = got.at(60, 68);
    EXPECT_EQ(rim.a, 255);
    EXPECT_EQ(rim.r, 255);
    EXPECT_EQ(rim.b, 0);
    const eng::Color4B blue = got.at(60, 90);
    EXPECT_EQ(blue.b, 255);
    EXPECT_EQ(blue.a, 255);
}

TEST_F(HollowCompositeTest, PreserveEdgeKeepsEarlierMiddlesOpenUntilCleared) {
    pen->setPreserveEdgeEnabled(true, false);
    // Enabling the mode creates the render that remembers the middles, but it counts as empty
    // until a stroke has been merged.
    ASSERT_NE(pen->getPreserveEdgeRender(), nullptr);
    EXPECT_FALSE(pen->hasPreserveEdgeContent());
    line(eng::Point(20, 60), eng::Point(100, 60));
    EXPECT_TRUE(pen->hasPreserveEdgeContent());
    // The vertical stroke's rim at x 68 crosses the first stroke's middle at y 60.
    line(eng::Point(60, 20), eng::Point(60, 100));
    Pixels got = readRender(layer->getRender());
    // With the mode on, the first stroke's middle wins over the second one's rim. At (68, 30) the
    // same rim is clear of the first stroke and stays red.
    EXPECT_EQ(got.at(68, 60).a, 0);
    EXPECT_EQ(got.at(68, 30).r, 255);

    // The layer and the kept middles are separate: clear wipes the first, and the second argument
    // of setPreserveEdgeEnabled wipes the other. Both are needed for the vertical stroke to paint
    // (68, 60) this time.
    layer->clear(0, 0, 1, 1);
    pen->setPreserveEdgeEnabled(true, true);
    EXPECT_FALSE(pen->hasPreserveEdgeContent());
    line(eng::Point(60, 20), eng::Point(60, 100));
    got = readRender(layer->getRender());
    EXPECT_EQ(got.at(68, 60).r, 255);
    EXPECT_EQ(got.at(68, 60).a, 255);

    // With the mode off the kept middles stay as they are.
    const Pixels kept = readRender(pen->getPreserveEdgeRender());
    // The second argument is false, so the mode is switched off without emptying what was kept.
    // The stroke along row 30 must then add nothing to it, and the content left by the last
    // vertical stroke is still reported.
    pen->setPreserveEdgeEnabled(false, false);
    line(eng::Point(20, 30), eng::Point(100, 30));
    EXPECT_TRUE(readRender(pen->getPreserveEdgeRender()) == kept);
    EXPECT_TRUE(pen->hasPreserveEdgeContent());
    EXPECT_TRUE(noGLError());
}

// Checks both shader sources with an outside compiler, which may reject what the local driver
// accepts. The validator takes the stage from the .vert or .frag ending of the file name.
TEST_F(ClosedShapeTest, TheBlurProgramCompilesWithGlslang) {
    const std::pair<const char*, const char*> sources[] = {
        {"myBlurGLP.vert", eng::shader::positionTextureColor_vert},
        {"myBlurGLP.frag", tzshader::tzshader_blur}};
    for (const auto& [name, text] : sources) {
        const std::string path = m_dir.file(name);
        // The version line selects GLSL ES 1.00 and has to be the first thing in the file, so it
        // is put in front of the source text.
        hltest::writeFile(path, std::string("#version 100\n") + text);
        const hltest::CommandResult result =
            hltest::runCommand("glslangValidator " + hltest::shellQuote(path) + " 2>&1");
        EXPECT_EQ(result.exitCode, 0) << name << "\n" << result.output;
    }
}

} // namespace
