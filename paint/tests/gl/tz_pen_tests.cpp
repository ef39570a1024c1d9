/*
 * Checks a single pen by recording each stamp as it is placed and by reading back the pixels and
 * atlas quads it leaves. RecordingPen wraps the stamping step, so a stroke's path positions can be
 * compared with exact numbers, while the fixture's 96 x 64 render shows what was really painted.
 * The tests cover spacing, pencil simulation, random scatter, batching, dirty rectangles, scaling,
 * cloning and curve shapes. Tests that depend on random values seed the source first, and the
 * scatter test then repeats the same draws in the same order, so changing the order of random
 * calls in the pen breaks it.
 */
#include "paint/pen/tz_pen.h"
#include "paint/tests/gl/paint_gl_fixture.h"

#include "app/utils/tz_utils.h"
#include "engine/core/log.h"
#include "engine/render/render_texture.h"
#include "engine/scene/director.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// What one stamp looked like as it was placed.
struct Stamp {
    eng::Point centre;   // the path position c
    eng::Point position; // where the tip went (c plus any scatter)
    float scale = 0;
    float rotation = 0;
    bool flipX = false;
    uint8_t opacity = 0;
};

// A pen that records every stamp and can reach the atlas.
class RecordingPen : public TZPen {
public:
    static RecordingPen* create(const std::string& file) { return eng::create<RecordingPen>(file); }

    // Lets the real stamp happen first and then reads the tip, as position, scale, rotation and
    // opacity are settled inside the base call. That call may come back here for scatter repeats.
    void _visitSprite(const eng::Point& c, const eng::Point& p, const eng::Point& q,
                      bool repeat) override {
        // Marks where this stamp belongs. With 4 stamps recorded so far, a nested repeat is stored
        // at index 4; inserting the outer stamp at 4 then pushes the repeat to 5, which restores
        // the drawing order.
        const size_t before = stamps.size();
        TZPen::_visitSprite(c, p, q, repeat);
        // Kept in stamp order: scatter repeats recorded themselves inside the call, so this one
        // goes before them. Its tip state is read after them, so scatter tests read the quads.
        Stamp stamp;
        stamp.centre = c;
        stamp.position = penSprite->getPosition();
        stamp.scale = penSprite->getScaleX();
        stamp.rotation = penSprite->getRotation();
        stamp.flipX = penSprite->isFlipX();
        stamp.opacity = penSprite->getOpacity();
        stamps.insert(stamps.begin() + static_cast<long>(before), stamp);
    }

    // Adds the tip's present quad straight to the atlas, with no path or spacing involved, so a
    // test can fill the atlas by an exact number.
    void addQuad() { addQuadToAtlas(penSprite->getTransformQuadForParent()); }

    std::vector<Stamp> stamps;
};

// Owns one render that the pens of a test share. Strokes pile up in it until it is cleared, which
// tests that compare two strokes have to allow for.
class TZPenTest : public painttest::PaintGLTest {
protected:
    TZPenTest() {
        writeImage("tip4.png", {255, 255, 255, 255}, 4, 4);
        m_render = eng::RenderTexture::create(96, 64);
        m_render->retain();
    }
    ~TZPenTest() override { m_render->release(); }

    // Gives the pen a render and a step right away. The default step of 8 is twice the 4-pixel
    // tip, so unscaled stamps on a straight level line stay apart and can be counted.
    RecordingPen* makePen(int step = 8) {
        RecordingPen* pen = RecordingPen::create("tip4.png");
        EXPECT_NE(pen, nullptr);
        pen->setPenRender(m_render);
        pen->setDrawStep(step);
        return pen;
    }

    // Takes the path position, not the place where the tip landed, so scatter does not disturb
    // spacing checks.
    std::vector<float> stampXs(const RecordingPen* pen) const {
        std::vector<float> xs;
        for (const Stamp& s : pen->stamps) {
            xs.push_back(s.centre.x);
        }
        return xs;
    }

    // Gives one centre for each separate painted patch. That equals the number of stamps as long
    // as neighbouring tips do not touch.
    std::vector<eng::Point> paintedCentroids() const { return centroids(readRender(m_render)); }

    eng::RenderTexture* m_render = nullptr;
};

void expectNear(const std::vector<float>& got, const std::vector<float>& want) {
    // Sizes are compared first because the loop indexes both lists. A failed ASSERT leaves this
    // helper alone, and the calling test carries on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i], want[i], 1e-3) << "stamp " << i;
    }
}

TEST_F(TZPenTest, MissingTipGivesNoPen) {
    EXPECT_EQ(TZPen::create("absent.png"), nullptr);
}

TEST_F(TZPenTest, FreshPenIsInvisibleWithItsDefaults) {
    TZPen* pen = TZPen::create("tip4.png");
    ASSERT_NE(pen, nullptr);
    EXPECT_FALSE(pen->isVisible());
    EXPECT_FALSE(pen->getPenSprite()->isVisible());
    EXPECT_EQ(pen->getPenSprite()->getParent(), pen);
    EXPECT_EQ(pen->getPenImageFileName(), "tip4.png");
    EXPECT_EQ(pen->getDrawStep(), 1);
    EXPECT_TRUE(pen->isSupportBatchDraw());
    EXPECT_TRUE(pen->isDrawOnTouchEnded());
    // This 4 is the fixed part of the drawing size that the dirty-rectangle tests below add to the
    // tip size.
    EXPECT_EQ(pen->getDrawingSizeOffset(), 4);
    EXPECT_EQ(pen->getPenBlendEquation(), static_cast<GLenum>(GL_FUNC_ADD));
    EXPECT_FALSE(pen->isDualBrush());
    EXPECT_FALSE(pen->isDoublePen());
    // The atlas is made when a batch first needs it, so it may be null on a pen that has not
    // drawn.
    EXPECT_EQ(pen->getBatchAtlas(), nullptr);
}

TEST_F(TZPenTest, FirstStampOnTheStartThenOneStepApart) {
    RecordingPen* pen = makePen(8);
    pen->drawLine(eng::Point(10, 20), eng::Point(30, 20));
    // From 10 in steps of 8 the line holds 10, 18 and 26; the next stamp would fall at 34, past
    // the end at 30.
    expectNear(stampXs(pen), {10, 18, 26});
    const std::vector<eng::Point> painted = paintedCentroids();
    ASSERT_EQ(painted.size(), 3u);
    for (size_t i = 0; i < painted.size(); ++i) {
        EXPECT_NEAR(painted[i].x, 10 + 8 * static_cast<float>(i), 0.01f);
        EXPECT_NEAR(painted[i].y, 20, 0.01f);
    }
    EXPECT_FALSE(pen->getPenSprite()->isVisible());
}

// Fifty moves of one pixel each are shorter than the step, so the distance left over has to be
// carried from move to move. Were it dropped, no steady spacing of 8 could come out.
TEST_F(TZPenTest, ManyShortMovesStillStampOneStepApart) {
    RecordingPen* pen = makePen(8);
    pen->beginDrawContinuousLine(eng::Point(10, 30));
    eng::Point previous(10, 30);
    for (int x = 11; x <= 60; ++x) {
        const eng::Point next(static_cast<float>(x), 30);
        pen->drawLine(previous, next);
        previous = next;
    }
    pen->endDrawContinuousLine();
    // The first move is shorter than a step: its end gets the line's first stamp.
    expectNear(stampXs(pen), {11, 19, 27, 35, 43, 51, 59});
    const std::vector<eng::Point> painted = paintedCentroids();
    ASSERT_EQ(painted.size(), 7u);
    for (size_t i = 0; i < painted.size(); ++i) {
        EXPECT_NEAR(painted[i].x, 11 + 8 * static_cast<float>(i), 0.01f);
    }
}

TEST_F(TZPenTest, AutoRotationOwesTheOnlyStampOfAShortLineUntilItEnds) {
    RecordingPen* pen = makePen(8);
    pen->setPenAutoRotate(true);
    // A single point has no direction to turn the tip towards, so with auto rotation nothing is
    // stamped yet.
    pen->drawPoint(eng::Point(40, 40));
    EXPECT_TRUE(pen->stamps.empty());
    EXPECT_TRUE(paintedCentroids().empty());

    pen->beginDrawContinuousLine(eng::Point(10, 10));
    // The move covers 3 pixels of an 8-pixel step, too little to fix a direction. The stamp is
    // owed and the flag remembers it until the line ends, when it is placed at the move's end, x =
    // 13.
    pen->drawLine(eng::Point(10, 10), eng::Point(13, 10));
    EXPECT_TRUE(pen->stamps.empty());
    EXPECT_TRUE(pen->isNeedDrawAgainWhenEndContinuousLine());
    pen->endDrawContinuousLine();
    ASSERT_EQ(pen->stamps.size(), 1u);
    EXPECT_FLOAT_EQ(pen->stamps[0].centre.x, 13);
    EXPECT_FALSE(pen->isNeedDrawAgainWhenEndContinuousLine());
    EXPECT_FALSE(pen->isDrawContinuousLine());
}

TEST_F(TZPenTest, AutoRotationTurnsStampsAlongTheStroke) {
    RecordingPen* pen = makePen(10);
    pen->setPenAutoRotate(true);
    pen->beginDrawContinuousLine(eng::Point(10, 10));
    // Thirty pixels at a step of 10 give stamps at y = 10, 20, 30 and 40, the first being the owed
    // one.
    pen->drawLine(eng::Point(10, 10), eng::Point(10, 40));
    pen->endDrawContinuousLine();
    // The owed start stamp comes first, turned towards the first step; upwards is -90 degrees
    // (node rotation is clockwise).
    ASSERT_EQ(pen->stamps.size(), 4u);
    EXPECT_FLOAT_EQ(pen->stamps[0].centre.y, 10);
    for (const Stamp& s : pen->stamps) {
        EXPECT_NEAR(s.rotation, -90, 1e-3);
    }
}

TEST_F(TZPenTest, SizeSimulationShrinksDenserStampsAndRestoresTheTip) {
    RecordingPen* pen = makePen(10);
    pen->setPenSize(1);
    pen->setDoSimulatePencilSize(true);
    // The fifth values, 50 and 15, set the shrinking: 15 / 50 = 0.3 of full size at the end.
    // Stamps lie 3 apart, the step of 10 times 0.3, so 30 pixels hold 10 gaps and 11 stamps.
    const TZBezierPoint points[2] = {{{10, 20}, {}, {}, false, 50, 0.5f},
                                     {{40, 20}, {}, {}, false, 15, 0.5f}};
    pen->drawLine(points, 2);
    ASSERT_EQ(pen->stamps.size(), 11u);
    for (size_t i = 0; i < pen->stamps.size(); ++i) {
        const float x = 10 + 3 * static_cast<float>(i);
        EXPECT_NEAR(pen->stamps[i].centre.x, x, 1e-3);
        // The scale falls evenly with distance: halfway, at x = 25, it is 1 - 0.7 x 15 / 30 =
        // 0.65.
        EXPECT_NEAR(pen->stamps[i].scale, 1 + (0.3f - 1) * (x - 10) / 30, 1e-4);
    }
    // The simulation changes the tip's scale stamp by stamp, so it has to be put back or the next
    // stroke would start small.
    EXPECT_FLOAT_EQ(pen->getPenSprite()->getScaleX(), 1);
}

TEST_F(TZPenTest, SizeSimulationCannotBeOnWithoutSupport) {
    RecordingPen* pen = makePen();
    pen->setSupportSimulatePencilSize(false);
    pen->setDoSimulatePencilSize(true);
    EXPECT_FALSE(pen->isDoSimulatePencilSize());
    // Opacity simulation lacks support on a fresh pen, so the first request is ignored; the same
    // request works once support is on.
    pen->setDoSimulatePencilOpacity(true);
    EXPECT_FALSE(pen->isDoSimulatePencilOpacity());
    pen->setSupportSimulatePencilOpacity(true);
    pen->setDoSimulatePencilOpacity(true);
    EXPECT_TRUE(pen->isDoSimulatePencilOpacity());
}

TEST_F(TZPenTest, OpacitySimulationFadesAndRestores) {
    RecordingPen* pen = makePen(10);
    pen->setSupportSimulatePencilOpacity(true);
    // With size simulation out of the way the step stays 10, which keeps the stamps at x = 10, 20
    // and 30.
    pen->setSupportSimulatePencilSize(false);
    pen->setDoSimulatePencilOpacity(true);
    pen->setPenOpacity(200);
    // Going from 50 to 25 halves the opacity over the line: 200 at the start, 150 midway, 100 at
    // the end. The pen's own opacity must read 200 again afterwards.
    const TZBezierPoint points[2] = {{{10, 20}, {}, {}, false, 50, 0.5f},
                                     {{30, 20}, {}, {}, false, 25, 0.5f}};
    pen->drawLine(points, 2);
    ASSERT_EQ(pen->stamps.size(), 3u);
    EXPECT_EQ(pen->stamps[0].opacity, 200);
    EXPECT_EQ(pen->stamps[1].opacity, 150);
    EXPECT_EQ(pen->stamps[2].opacity, 100);
    EXPECT_EQ(pen->getPenOpacity(), 200);
}

TEST_F(TZPenTest, EveryPassWithRandomSpacingStartsAtItsStart) {
    RecordingPen* pen = makePen();
    // Gaps may vary from 5 to 9, yet each pass stamps at its start and takes the low end, 5, as
    // its first gap. The random gaps begin after the second stamp.
    pen->setDrawStepRandom(5, 9);
    for (int pass = 0; pass < 5; ++pass) {
        pen->stamps.clear();
        pen->drawLine(eng::Point(0, 0), eng::Point(60, 0));
        ASSERT_GE(pen->stamps.size(), 2u);
        EXPECT_FLOAT_EQ(pen->stamps[0].centre.x, 0);
        EXPECT_FLOAT_EQ(pen->stamps[1].centre.x, 5);
        for (size_t i = 2; i < pen->stamps.size(); ++i) {
            const float gap = pen->stamps[i].centre.x - pen->stamps[i - 1].centre.x;
            EXPECT_GE(gap, 5 - 1e-3);
            EXPECT_LE(gap, 9 + 1e-3);
        }
    }
}

TEST_F(TZPenTest, StepSettersKeepTheLoopAdvancing) {
    RecordingPen* pen = makePen();
    // A step of zero or less would leave the stamping position in place or move it backwards, so
    // the setter raises it to 1.
    struct Case {
        int step;
        int want;
    } cases[] = {{0, 1}, {-5, 1}, {7, 7}};
    for (const Case& c : cases) {
        pen->setDrawStep(c.step);
        EXPECT_EQ(pen->getDrawStep(), c.want) << c.step;
    }
    pen->setDrawStepRandom(0, 0);
    EXPECT_EQ(pen->getDrawStep(), 1);
    EXPECT_EQ(pen->getDrawStepRandomEnd(), 0);
    // A range given the wrong way round has its end lifted to its start: 4 to 2 becomes 4 to 4.
    pen->setDrawStepRandom(4, 2);
    EXPECT_EQ(pen->getDrawStepRandomStart(), 4);
    EXPECT_EQ(pen->getDrawStepRandomEnd(), 4);
    pen->setDrawStepRandom(0, 0);
    // Random rotation with a range of 0 is a legal setting and must give an angle of 0, not a
    // failure. With the step back at 1, the 20-pixel line has 21 stamps, both ends included.
    pen->setRandomPenRotate(true, 0);
    pen->drawLine(eng::Point(0, 0), eng::Point(20, 0));
    EXPECT_EQ(pen->stamps.size(), 21u);
    for (const Stamp& s : pen->stamps) {
        EXPECT_FLOAT_EQ(s.rotation, 0);
    }
}

// A path needs two points, so shorter input and a null pointer are turned away before anything is
// stamped, even when the count given with the null is 5. Nothing drawn also means no dirty
// rectangle, and then a null output is accepted.
TEST_F(TZPenTest, TooFewPointsDrawNothing) {
    RecordingPen* pen = makePen(1);
    const eng::Point one[1] = {{10, 10}};
    const TZBezierPoint record[1] = {};
    pen->drawLine(one, 1);
    pen->drawLine(record, 1);
    pen->drawBezier(record, 1);
    pen->drawLine(static_cast<const eng::Point*>(nullptr), 5);
    EXPECT_TRUE(pen->stamps.empty());
    EXPECT_FALSE(pen->getDrawedRect(nullptr));
}

TEST_F(TZPenTest, ScatterRotationAndFlipFollowTheSeed) {
    RecordingPen* pen = makePen(10);
    pen->setRandomRadius(6, 2, true);
    pen->setRandomPenRotate(true, 30);
    pen->setRandomFlipX(true);
    pen->setPenSizeRandom(0.5f, 1.5f);
    seedRandom(1234);
    pen->drawLine(eng::Point(20, 20), eng::Point(60, 20));
    // Two stamps per path position, read back from the quads the batch drew.
    eng::TextureAtlas* atlas = pen->getBatchAtlas();
    // Five path positions, x = 20 to 60 in steps of 10, with two stamps each make 10 quads.
    ASSERT_EQ(atlas->getTotalQuads(), 10u);

    // The same draws in the documented order, taken straight from the source.
    seedRandom(1234);
    // Each pass must use up random numbers exactly as the pen did: size, radius, x offset, y
    // offset, angle, flip. One draw too many or too few shifts all the values after it.
    for (unsigned i = 0; i < atlas->getTotalQuads(); ++i) {
        const eng::V3F_C4B_T2F_Quad& q = atlas->getQuads()[i];
        // The midpoint of two opposite corners is the centre whatever the rotation or scale; the
        // bottom edge then gives both length and angle.
        const float cx = (q.bl.vertices.x + q.tr.vertices.x) / 2;
        const float cy = (q.bl.vertices.y + q.tr.vertices.y) / 2;
        const float ex = q.br.vertices.x - q.bl.vertices.x;
        const float ey = q.br.vertices.y - q.bl.vertices.y;
        const float scale = std::sqrt(ex * ex + ey * ey) / 4;
        // Node rotation is clockwise.
        const float rotation = -std::atan2(ey, ex) * 180 / 3.14159265f;
        // Flipping swaps the texture coordinates and leaves the corners where they are, so it does
        // not disturb the angle measured above.
        const bool flipped = q.bl.texCoords.u > q.br.texCoords.u;

        // Dividing by 2 to the power 31 maps the number into 0 to 1. The size range from 0.5 to
        // 1.5 is 1 wide, so the scale is just 0.5 plus that fraction.
        const float r = static_cast<float>(static_cast<double>(TZUtils::rand()) / 2147483648.0);
        EXPECT_NEAR(scale, 0.5f + r, 1e-4) << i;
        int radius = 6;
        // An even number asks for a second draw that picks a radius from 1 to 6; an odd one keeps
        // 6. The number of draws for a stamp therefore varies, and the branch has to match the
        // pen's.
        if (TZUtils::rand() % 2 == 0) {
            radius = TZUtils::rand() % 6 + 1;
        }
        // With a radius of 6 the remainder runs from 0 to 11, so the offset runs from -5 to 6.
        const int ox = radius - TZUtils::rand() % (2 * radius);
        const int oy = radius - TZUtils::rand() % (2 * radius);
        // Integer division pairs the quads: 0 and 1 belong to x = 20, 2 and 3 to x = 30.
        EXPECT_NEAR(cx, 20 + 10 * static_cast<float>(i / 2) + static_cast<float>(ox), 1e-3) << i;
        EXPECT_NEAR(cy, 20 + static_cast<float>(oy), 1e-3) << i;
        // A range of 30 gives angles from -29 to 30 degrees.
        EXPECT_NEAR(rotation, static_cast<float>(30 - TZUtils::rand() % 60), 1e-2) << i;
        EXPECT_EQ(flipped, TZUtils::rand() % 2 == 0) << i;
    }
}

TEST_F(TZPenTest, BatchedAndUnbatchedStrokesPaintAlike) {
    // Starts each run from a cleared render, a new pen and the same seed, which leaves batching as
    // the one difference between the two strokes.
    auto stroke = [&](bool batched) {
        m_render->clear(0, 0, 0, 0);
        RecordingPen* pen = makePen(3);
        pen->setSupportBatchDraw(batched);
        pen->setPenColor({200, 40, 90});
        pen->setPenOpacity(180);
        pen->setPenSize(1.5f);
        pen->setRandomPenRotate(true, 45);
        seedRandom(99);
        const TZBezierPoint points[3] = {{{10, 10}, {}, {20, 50}, false, 0, 0.5f},
                                         {{60, 40}, {40, 10}, {70, 50}, false, 0, 0.5f},
                                         {{85, 55}, {80, 60}, {}, false, 0, 0.5f}};
        pen->drawBezier(points, 3);
        return readRender(m_render);
    };
    const painttest::Pixels batched = stroke(true);
    const painttest::Pixels single = stroke(false);
    ASSERT_EQ(batched.bytes.size(), single.bytes.size());
    int differing = 0;
    int painted = 0;
    for (size_t i = 0; i < batched.bytes.size(); i += 4) {
        painted += batched.bytes[i + 3] > 0;
        for (int k = 0; k < 4; ++k) {
            // Rounding may differ a little between the two ways of drawing, so channels may be 2
            // apart. The break counts a pixel once, however many of its channels differ.
            if (std::abs(batched.bytes[i + k] - single.bytes[i + k]) > 2) {
                ++differing;
                break;
            }
        }
    }
    EXPECT_GT(painted, 200);
    // Allows one differing pixel for every fifty painted: with 500 painted, at most 10 may differ.
    EXPECT_LE(differing, painted / 50);
}

TEST_F(TZPenTest, BatchDrawsOncePerPass) {
    RecordingPen* pen = makePen(2);
    const unsigned before = eng::Director::getInstance()->getDrawCallsInFrame();
    // Eighty-eight pixels at a step of 2 make 45 stamps, sent in a single draw call. The atlas
    // keeps its quads after drawing, so they can still be counted.
    pen->drawLine(eng::Point(2, 2), eng::Point(90, 2));
    EXPECT_EQ(eng::Director::getInstance()->getDrawCallsInFrame() - before, 1u);
    ASSERT_NE(pen->getBatchAtlas(), nullptr);
    EXPECT_EQ(pen->getBatchAtlas()->getTotalQuads(), pen->stamps.size());

    pen->setSupportBatchDraw(false);
    // The recorder keeps adding from stroke to stroke, so it is emptied to make its size equal the
    // draw calls of the unbatched stroke alone.
    pen->stamps.clear();
    const unsigned single = eng::Director::getInstance()->getDrawCallsInFrame();
    pen->drawLine(eng::Point(2, 2), eng::Point(90, 2));
    EXPECT_EQ(eng::Director::getInstance()->getDrawCallsInFrame() - single, pen->stamps.size());
}

TEST_F(TZPenTest, FullAtlasFlushesGrowsAndStartsAgainWithTheNewStamp) {
    RecordingPen* pen = makePen(1);
    // The outer beginDraw keeps the pass open after the line, so the quads added by hand, and the
    // flushes they cause, still have a render to go to.
    pen->beginDraw();
    pen->drawLine(eng::Point(0, 5), eng::Point(299, 5));
    eng::TextureAtlas* atlas = pen->getBatchAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getCapacity(), 300u);
    EXPECT_EQ(atlas->getTotalQuads(), 300u);
    const unsigned before = eng::Director::getInstance()->getDrawCallsInFrame();
    // The atlas is full at 300. One more quad draws the 300 in one call, grows the capacity to 400
    // and leaves the new quad as the sole content, so no stamp is lost or drawn twice.
    pen->addQuad();
    EXPECT_EQ(eng::Director::getInstance()->getDrawCallsInFrame() - before, 1u);
    EXPECT_EQ(atlas->getCapacity(), 400u);
    EXPECT_EQ(atlas->getTotalQuads(), 1u);

    // Near the ceiling: the last growth stops at 10000, after which the atlas is reused.
    ASSERT_TRUE(atlas->resizeCapacity(9950));
    // One quad is left from the previous step, so the loop fills up to the new capacity by count
    // and not by a fixed number of additions.
    while (atlas->getTotalQuads() < 9950) {
        pen->addQuad();
    }
    pen->addQuad();
    EXPECT_EQ(atlas->getCapacity(), 10000u);
    EXPECT_EQ(atlas->getTotalQuads(), 1u);
    while (atlas->getTotalQuads() < 10000) {
        pen->addQuad();
    }
    // At the ceiling a full atlas is still flushed and started again with the new quad; the
    // capacity just stays at 10000.
    pen->addQuad();
    EXPECT_EQ(atlas->getCapacity(), 10000u);
    EXPECT_EQ(atlas->getTotalQuads(), 1u);
    pen->endDraw();
}

TEST_F(TZPenTest, ManualBatchCollectsAcrossPasses) {
    RecordingPen* pen = makePen(10);
    // From here strokes collect their quads and paint nothing: three stamps from each line, six in
    // all.
    pen->prepareBatchDrawManual();
    EXPECT_TRUE(pen->isBatchDrawManual());
    pen->drawLine(eng::Point(10, 10), eng::Point(30, 10));
    pen->drawLine(eng::Point(10, 40), eng::Point(30, 40));
    EXPECT_TRUE(paintedCentroids().empty());
    EXPECT_EQ(pen->getBatchAtlas()->getTotalQuads(), 6u);
    // Completing the batch draws into whatever render is active, so the caller opens and closes
    // the render around it.
    m_render->begin();
    pen->completeBatchDrawManual();
    m_render->end();
    EXPECT_FALSE(pen->isBatchDrawManual());
    EXPECT_EQ(paintedCentroids().size(), 6u);

    pen->prepareBatchDrawManual();
    pen->drawLine(eng::Point(60, 20), eng::Point(80, 20));
    // Discarding drops the three waiting quads and leaves manual mode. The count of painted
    // patches stays at the earlier six.
    pen->discardBatchDrawManual();
    EXPECT_FALSE(pen->isBatchDrawManual());
    EXPECT_EQ(pen->getBatchAtlas()->getTotalQuads(), 0u);
    EXPECT_EQ(paintedCentroids().size(), 6u);

    // Without batch support the request is ignored, so callers should ask isBatchDrawManual and
    // not assume that the mode is on.
    pen->setSupportBatchDraw(false);
    pen->prepareBatchDrawManual();
    EXPECT_FALSE(pen->isBatchDrawManual());
}

TEST_F(TZPenTest, EraserClearsWhatItStamps) {
    // The render starts fully white so that erased pixels stand out. The tip reaches 2 pixels from
    // (20, 20), which leaves (30, 20) untouched.
    m_render->clear(1, 1, 1, 1);
    RecordingPen* pen = makePen(8);
    pen->setPenEraserMode(true);
    EXPECT_TRUE(pen->isPenEraseMode());
    pen->drawPoint(eng::Point(20, 20));
    const painttest::Pixels pixels = readRender(m_render);
    EXPECT_EQ(pixels.at(20, 20), (eng::Color4B{0, 0, 0, 0}));
    EXPECT_EQ(pixels.at(30, 20), (eng::Color4B{255, 255, 255, 255}));
    pen->setPenEraserMode(false);
    EXPECT_FALSE(pen->isPenEraseMode());
    // Leaving eraser mode must bring back the normal blend for colours already multiplied by
    // alpha, or later strokes would go on erasing.
    EXPECT_EQ(pen->getPenBlendMode(), (eng::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
}

TEST_F(TZPenTest, BlendEquationAppliesOnlyWhileThePenDraws) {
    m_render->clear(0.5f, 0.5f, 0.5f, 0.5f);
    RecordingPen* pen = makePen(8);
    pen->setPenColor({0, 0, 0});
    pen->setPenBlendMode({GL_ONE, GL_ONE});
    pen->setPenBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    pen->drawPoint(eng::Point(20, 20));
    // Reads the GL state itself: the equation is shared by all drawing, so one left behind would
    // change whatever is drawn next.
    GLint equation = 0;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    EXPECT_EQ(equation, GL_FUNC_ADD);
    const painttest::Pixels pixels = readRender(m_render);
    // dst - src with a black opaque tip: colour stays 128 - 0, alpha 128 - 255 clamps to 0.
    EXPECT_EQ(pixels.at(20, 20).a, 0);
    EXPECT_EQ(pixels.at(20, 20).r, 128);
}

TEST_F(TZPenTest, DirtyRectangleIsPaddedByTheDrawingSize) {
    RecordingPen* pen = makePen(8);
    pen->setPenSize(1.5f); // 4 x 1.5 + 4 = 10
    ASSERT_EQ(pen->getPenDrawingSize(), 10);
    pen->drawPoint(eng::Point(10.7f, 20.2f));
    eng::Rect rect;
    ASSERT_TRUE(pen->getDrawedRect(&rect));
    // The box reaches 8 pixels out from the point: 10.7 - 8 = 2.7, cut to 2. A single point counts
    // as 1 pixel wide, so the width is 1 + 16 = 17.
    EXPECT_EQ(rect.origin.x, 2);
    EXPECT_EQ(rect.origin.y, 12);
    EXPECT_EQ(rect.size.width, 17);
    EXPECT_EQ(rect.size.height, 17);
    // Reading hands the rectangle over once; until something new is drawn, the answer is false.
    EXPECT_FALSE(pen->getDrawedRect(&rect));

    pen->drawPoint(eng::Point(30, 25));
    ASSERT_TRUE(pen->getDrawedRect(&rect));
    // The left edge is still 2, so reading did not forget the first point. The span 30 - 10.7 =
    // 19.3 is cut to 19 before the 16 of padding is added.
    EXPECT_EQ(rect.origin.x, 2);
    EXPECT_EQ(rect.size.width, 19 + 16);
    pen->clearDrawedRect();
    EXPECT_FALSE(pen->getDrawedRect(&rect));
}

TEST_F(TZPenTest, DrawingSizeCountsRandomSizeAndScatter) {
    RecordingPen* pen = makePen();
    pen->setPenSizeRandom(1, 2);
    pen->setRandomRadius(3, 1, false);
    // The largest random size counts, 4 x 2 = 8, then the scatter on both sides, 2 x 3 = 6, and
    // the fixed 4, which makes 18.
    EXPECT_EQ(pen->getPenDrawingSize(), 4 * 2 + 6 + 4);
    EXPECT_FLOAT_EQ(pen->getPenSize(), 1);
    // A fixed size replaces the random range. The texture size is then the tip alone, 4 x 2.5 =
    // 10, with neither scatter nor the fixed part.
    pen->setPenSize(2.5f);
    EXPECT_FALSE(pen->isPenSizeRandom());
    EXPECT_EQ(pen->getPenTextureSize(), 10);
}

TEST_F(TZPenTest, PercentScalesFromTheSavedValues) {
    RecordingPen* pen = makePen(8);
    pen->setPenSize(0.8f);
    pen->saveCurrentProperties();
    // Scaling covers size and spacing together: 0.8 becomes 0.4 and the step 8 becomes 4, so a
    // smaller pen keeps its look.
    pen->setPenPercent(0.5f);
    EXPECT_FLOAT_EQ(pen->getPenSize(), 0.4f);
    EXPECT_EQ(pen->getDrawStep(), 4);

    // A saved size of 0 would stay 0 at any percentage, so scaling takes 1 in its place and gives
    // 0.5.
    pen->setPenSize(0);
    pen->saveCurrentProperties();
    pen->setPenPercent(0.5f);
    EXPECT_FLOAT_EQ(pen->getPenSize(), 0.5f);
}

TEST_F(TZPenTest, ScatterAndRandomSizeSurviveATinyPercent) {
    RecordingPen* pen = makePen(10);
    pen->setPenSizeRandom(0.5f, 1);
    pen->setRandomRadius(20, 3, true);
    pen->saveCurrentProperties();
    // At one percent the radius is 20 x 0.01 = 0.2, which drops to 0 and turns scatter off. Going
    // back to 1 restores everything, because scaling starts from the saved values and not from the
    // current ones.
    pen->setPenPercent(0.01f);
    EXPECT_FALSE(pen->isRandomRadius());
    pen->setPenPercent(1);
    EXPECT_EQ(pen->getRandomRadius(), 20);
    EXPECT_EQ(pen->getRandomRadiusCount(), 3);
    EXPECT_TRUE(pen->isPenSizeRandom());
    EXPECT_FLOAT_EQ(pen->getPenSizeRandomEnd(), 1);
    EXPECT_EQ(pen->getDrawStep(), 10);
}

TEST_F(TZPenTest, PercentKeepsRandomSpacingOnAndAboveZero) {
    RecordingPen* pen = makePen();
    pen->setDrawStepRandom(4, 12);
    pen->saveCurrentProperties();
    // Scaling gives 0.4 and 1.2, and both ends become 1. An end of 0 would mean no random spacing,
    // and the setting would be lost on the way down.
    pen->setPenPercent(0.1f);
    EXPECT_EQ(pen->getDrawStepRandomStart(), 1);
    EXPECT_EQ(pen->getDrawStepRandomEnd(), 1);
    pen->setPenPercent(1);
    EXPECT_EQ(pen->getDrawStepRandomStart(), 4);
    EXPECT_EQ(pen->getDrawStepRandomEnd(), 12);
}

TEST_F(TZPenTest, CloneCopiesTheDrawingSettingsOnly) {
    RecordingPen* pen = makePen(6);
    pen->setPenSizeRandom(0.7f, 1.3f);
    pen->setPenColor({1, 2, 3});
    pen->setPenOpacity(77);
    pen->setRandomRadius(5, 2, true);
    pen->setPenRotate(33);
    pen->setRandomPenRotate(true, 12);
    pen->setPenAutoRotate(true);
    pen->setPenEraserMode(true);
    pen->setRandomFlipX(true);
    pen->setPenBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    TZPen* copy = pen->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPenImageFileName(), "tip4.png");
    EXPECT_FLOAT_EQ(copy->getPenSizeRandomStart(), 0.7f);
    EXPECT_FLOAT_EQ(copy->getPenSizeRandomEnd(), 1.3f);
    EXPECT_EQ(copy->getPenColor(), (eng::Color3B{1, 2, 3}));
    EXPECT_EQ(copy->getPenOpacity(), 77);
    EXPECT_EQ(copy->getDrawStep(), 6);
    EXPECT_EQ(copy->getRandomRadius(), 5);
    EXPECT_EQ(copy->getRandomRadiusCount(), 2);
    // Radius variation, random flip and the blend equation were all changed on the source pen, yet
    // the copy has their defaults. A caller that needs them must set them again.
    EXPECT_FALSE(copy->isRandomRadiusVary());
    EXPECT_FLOAT_EQ(copy->getPenRotate(), 33);
    EXPECT_TRUE(copy->isRandomPenRotate());
    EXPECT_EQ(copy->getRandomPenRotateRange(), 12);
    EXPECT_TRUE(copy->isPenAutoRotate());
    EXPECT_TRUE(copy->isPenEraseMode());
    EXPECT_FALSE(copy->isRandomFlipX());
    EXPECT_EQ(copy->getPenBlendEquation(), static_cast<GLenum>(GL_FUNC_ADD));
}

TEST_F(TZPenTest, TextureSequenceSwitchesBatchingOffAndCycles) {
    writeImage("red.png", {255, 0, 0, 255}, 4, 4);
    writeImage("green.png", {0, 255, 0, 255}, 4, 4);
    RecordingPen* pen = makePen(10);
    eng::Array* textures = eng::Array::create();
    textures->addObject(eng::TextureCache::getInstance()->addImage("red.png"));
    textures->addObject(eng::TextureCache::getInstance()->addImage("green.png"));
    pen->setPenTextures(textures, false);
    // A batch draws its quads with one texture, so a pen that changes texture from stamp to stamp
    // has to draw them singly.
    EXPECT_FALSE(pen->isSupportBatchDraw());
    // Taken after the textures are set, so the last check shows that switching textures between
    // stamps leaves the blend mode alone.
    const eng::BlendFunc blend = pen->getPenBlendMode();
    pen->drawLine(eng::Point(10, 10), eng::Point(40, 10));
    const painttest::Pixels pixels = readRender(m_render);
    EXPECT_EQ(pixels.at(10, 10), (eng::Color4B{255, 0, 0, 255}));
    EXPECT_EQ(pixels.at(20, 10), (eng::Color4B{0, 255, 0, 255}));
    EXPECT_EQ(pixels.at(30, 10), (eng::Color4B{255, 0, 0, 255}));
    EXPECT_EQ(pixels.at(40, 10), (eng::Color4B{0, 255, 0, 255}));
    EXPECT_EQ(pen->getPenBlendMode(), blend);
}

TEST_F(TZPenTest, CurvesFollowTheirFormula) {
    // Even a curve one unit long gets 2 segments, the least seen here.
    EXPECT_EQ(TZPen::calculateBezierSegments({0, 0}, {0, 0}, {1, 0}, {1, 0}), 2);
    // Midpoint (50, 37.5): chords 62.5 + 62.5.
    EXPECT_EQ(TZPen::calculateBezierSegments({0, 0}, {0, 50}, {100, 50}, {100, 0}), 125);
    EXPECT_TRUE(TZPen::isFlatWithTolerance({0, 0}, {0, 0}, {10, 0}, {10, 0}, 1));
    EXPECT_TRUE(TZPen::isFlatWithTolerance({0, 0}, {3, 0.05f}, {6, -0.05f}, {10, 0}, 1));
    // Control points 2 units off the straight line are too much at tolerance 1, while the 0.05 of
    // the case above still counts as flat.
    EXPECT_FALSE(TZPen::isFlatWithTolerance({0, 0}, {3, 2}, {6, 2}, {10, 0}, 1));

    // A quadratic raised to a cubic stamps on the quadratic: every stamp lies on the curve
    // (2t(1-t) * 40 high at the apex).
    RecordingPen* pen = makePen(4);
    pen->drawQuadraticBezier(eng::Point(10, 10), eng::Point(50, 50), eng::Point(90, 10));
    ASSERT_GT(pen->stamps.size(), 10u);
    // The first stamp may lie up to one step, 4 pixels, from the start at x = 10.
    EXPECT_LE(pen->stamps.front().centre.x, 14);
    float top = 0;
    for (const Stamp& s : pen->stamps) {
        // The middle point's x of 50 is halfway between 10 and 90, so x grows evenly with t and t
        // can be read back from it. At t = 0.5 the height is 10 + 40 x 0.5 = 30, hence the lower
        // limit of 28 for the top.
        const float t = (s.centre.x - 10) / 80;
        EXPECT_NEAR(s.centre.y, 10 + 40 * 2 * t * (1 - t), 0.6f) << s.centre.x;
        top = std::max(top, s.centre.y);
    }
    EXPECT_GT(top, 28);
}

} // namespace

namespace {

TEST_F(TZPenTest, TipQuadInParentSpaceFollowsTheTipTransform) {
    TZPen* pen = TZPen::create("tip4.png");
    ASSERT_NE(pen, nullptr);
    TZPenSprite* tip = pen->getPenSprite();
    tip->setPosition(eng::Point(10, 20));
    tip->setRotation(90);
    tip->setScale(2);
    tip->setVertexZ(0.5f);
    const eng::V3F_C4B_T2F_Quad quad = tip->getTransformQuadForParent();
    // Corners about the centre, doubled, turned a quarter clockwise, moved to (10, 20).
    EXPECT_FLOAT_EQ(quad.bl.vertices.x, 6);
    // The bottom-left corner traced through: (-2, -2) doubles to (-4, -4), a clockwise quarter
    // turn makes it (-4, 4), and the move gives (6, 24).
    EXPECT_FLOAT_EQ(quad.bl.vertices.y, 24);
    EXPECT_FLOAT_EQ(quad.tr.vertices.x, 14);
    EXPECT_FLOAT_EQ(quad.tr.vertices.y, 16);
    EXPECT_FLOAT_EQ(quad.br.vertices.x, 6);
    EXPECT_FLOAT_EQ(quad.br.vertices.y, 16);
    EXPECT_FLOAT_EQ(quad.tl.vertices.z, 0.5f);
    // The transform touches positions alone; texture coordinates and colours are passed on from
    // the tip's own quad.
    EXPECT_EQ(quad.tl.texCoords.u, tip->getQuad().tl.texCoords.u);
    EXPECT_EQ(quad.tl.colors, tip->getQuad().tl.colors);
}

TEST_F(TZPenTest, TipDrawsOnceAStampAndOnlyWhenAsked) {
    TZPen* pen = TZPen::create("tip4.png");
    ASSERT_NE(pen, nullptr);
    TZPenSprite* tip = pen->getPenSprite();
    tip->setPosition(eng::Point(30, 30));
    m_render->begin();
    // The tip is used here without the pen's drawing calls, so the test itself must open the
    // render and prepare the tip before visiting it.
    tip->prepareDraw();
    const unsigned before = eng::Director::getInstance()->getDrawCallsInFrame();
    // Hidden or not, visit draws: the pen shows and hides the tip, not the scene graph.
    tip->visit();
    m_render->end();
    EXPECT_EQ(eng::Director::getInstance()->getDrawCallsInFrame() - before, 1u);
    const std::vector<eng::Point> painted = paintedCentroids();
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_NEAR(painted[0].x, 30, 0.01f);
}

} // namespace
