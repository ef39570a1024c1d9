// What a stroke records, curve strokes over several touches, the blend functions by tool and
// layer, the mandala's copies, the seed that makes a stroke draw the same numbers twice, and
// the colouring effect.

#include "coloring/tests/gl/stroke_fixture.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "coloring/saving/replay_commands.h"
#include "engine/image/image.h"
#include "paint/brushes/pen_ex.h"
#include "paint/canvas/tz_canvas_buffer.h"
#include "paint/tz_graphics.h"

#include "engine/core/array.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using coloringtest::Bytes;
using coloringtest::StrokeGLTest;

// The stroke shared by the tests that need no special place. Its second point, (320, 310), is the
// pixel that the line art and photo-paint tests read back, so moving the points means changing
// those reads too.
const std::vector<eng::Point> kShortStroke = {{300, 300}, {320, 310}, {340, 320}, {360, 330}};

// Pixels are four bytes each, row after row, so with w = 768 the pixel (320, 310) starts at byte
// (310 * 768 + 320) * 4 = 953600. Nothing is range checked: x and y must lie inside the canvas and
// w must be the width the bytes were read with.
eng::Color4B texel(const Bytes& pixels, int w, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(w) + x) * 4;
    return eng::Color4B{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

class StrokeRecords : public StrokeGLTest {};

TEST_F(StrokeRecords, AStrokeRecordsItsToolStateAndEveryTouch) {
    ColoringScene* scene = openPen();
    // Empties the list after opening, so that it can be compared whole, with nothing in it from
    // the set-up.
    scene->recordReplayData->clearCmd();
    drawStroke(scene, kShortStroke);
    // One state record comes first. Then the four points give one began and three moved, and the
    // lift adds the ended.
    const std::vector<int> want = {ReplayCmdCurrentStatusNew, ReplayCmdTouchBeganNew,
                                   ReplayCmdTouchMovedNew,    ReplayCmdTouchMovedNew,
                                   ReplayCmdTouchMovedNew,    ReplayCmdTouchEndedNew};
    EXPECT_EQ(recorded(scene), want);
}

TEST_F(StrokeRecords, AReplayingSceneRecordsNothingAndStillPaints) {
    ColoringScene* scene = openPen();
    scene->isReplaying = true;
    fillWithStripes(scene, scene->defaultCanvas);
    const Bytes before = readCanvas(scene->defaultCanvas);
    // Taken after the stripes are painted, so that any difference later can only come from the
    // stroke.
    const std::vector<int> records = recorded(scene);
    drawStroke(scene, kShortStroke);
    EXPECT_EQ(recorded(scene), records);
    // Without this check the test would also pass if replaying stopped the stroke altogether.
    EXPECT_FALSE(near(readCanvas(scene->defaultCanvas), before, width(scene), 0));
}

// The snapshot is taken at the first point only; every touch of the curve re-composites the
// whole shape over it.
TEST_F(StrokeRecords, ACurveRecordsItsStartOnceAndKeepsItsSnapshot) {
    ColoringScene* scene = openPen();
    // Has to come before the first touch: with it the touches are recorded as curve commands
    // instead of the began, moved and ended ones of a plain stroke.
    scene->strokeCanvas->setTouchDrawBezier(true, true);
    scene->recordReplayData->clearCmd();
    // The first touch of the curve adds one undo entry and the second adds none, so a curve of
    // several touches is a single step to undo.
    const unsigned entries = scene->undoArray->count();
    strokeBegin(scene, {200, 200});
    stepFrame();
    strokeEnd(scene, {200, 200});
    EXPECT_TRUE(scene->strokeComposited);
    EXPECT_EQ(recorded(scene),
              (std::vector<int>{ReplayCmdCurrentStatusNew, ReplayCmdCurveStart,
                                ReplayCmdCurveTouchBegan, ReplayCmdCurveTouchEnded}));
    EXPECT_EQ(scene->undoArray->count(), entries + 1);
    // Cleared between the touches, so that the second list shows by itself that the curve's start
    // is not recorded again.
    scene->recordReplayData->clearCmd();
    strokeBegin(scene, {300, 260});
    // Looked at between press and lift: the composite of the first touch still stands and the
    // second touch has not asked for a new snapshot.
    EXPECT_TRUE(scene->strokeComposited);
    EXPECT_FALSE(scene->snapshotPending);
    stepFrame();
    strokeEnd(scene, {300, 260});
    EXPECT_EQ(recorded(scene),
              (std::vector<int>{ReplayCmdCurrentStatusNew, ReplayCmdCurveTouchBegan,
                                ReplayCmdCurveTouchEnded}));
    EXPECT_EQ(scene->undoArray->count(), entries + 1);
    EXPECT_TRUE(scene->strokeComposited);
}

class Blend : public StrokeGLTest {
protected:
    // A scene whose default layer is opaque on the left half of the canvas and empty on the
    // right, and a stroke across the middle.
    ColoringScene* openHalfFilled(int tool) {
        ColoringScene* scene = openPen();
        scene->toolMode = tool;
        const int w = width(scene);
        const int h = height(scene);
        // Starts as all zeros, so the right half, which the loop below never reaches, stays fully
        // transparent.
        Bytes pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w / 2; ++x) {
                unsigned char* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
                // Green with little red, so that the red chosen below is easy to tell from the
                // ground: the red byte goes from 30 to over 200 where paint lands.
                p[0] = 30;
                p[1] = 200;
                p[2] = 30;
                p[3] = 255;
            }
        }
        scene->defaultCanvas->replaceWithImage(pixels.data(), w, h);
        // The pixels were put into the layer directly and not by a stroke, so the scene's image of
        // the layer is marked as out of date before anything is drawn.
        scene->defaultCanvasImageStale = true;
        scene->selectedColor = eng::Color3B{250, 0, 0};
        return scene;
    }
    std::vector<eng::Point> acrossTheMiddle(ColoringScene* scene) const {
        const float w = scene->canvasSize.width;
        // Two points on each side of the middle, 40 apart. The tests read at w / 2 - 40 and w / 2
        // + 40, halfway between two points and well away from the border of the filled half.
        return {{w / 2 - 60, 400}, {w / 2 - 20, 400}, {w / 2 + 20, 400}, {w / 2 + 60, 400}};
    }
};

TEST_F(Blend, TheEraserClearsANormalLayer) {
    ColoringScene* scene = openHalfFilled(3);
    drawStroke(scene, acrossTheMiddle(scene));
    const Bytes after = readCanvas(scene->defaultCanvas);
    const int w = width(scene);
    EXPECT_EQ(texel(after, w, w / 2 - 40, 400).a, 0);
    // Sixty rows from the stroke's path the layer must still be opaque, which shows that the
    // eraser cleared its own track and not the whole layer.
    EXPECT_EQ(texel(after, w, w / 2 - 40, 460).a, 255);
}

TEST_F(Blend, ATransparencyLockPaintsOnlyWhereTheLayerHasAlpha) {
    ColoringScene* scene = openHalfFilled(1);
    // Set after the layer is half filled and before the stroke, so the lock works on alpha that is
    // already there.
    scene->layers[0].lockedOpacity = true;
    drawStroke(scene, acrossTheMiddle(scene));
    const Bytes after = readCanvas(scene->defaultCanvas);
    const int w = width(scene);
    const eng::Color4B left = texel(after, w, w / 2 - 40, 400);
    EXPECT_GT(left.r, 200);
    EXPECT_EQ(left.a, 255);
    const eng::Color4B right = texel(after, w, w / 2 + 40, 400);
    EXPECT_EQ(right.a, 0);
    // Red is checked as well as alpha: colour left behind in a pixel with zero alpha would not
    // show up in the alpha check.
    EXPECT_EQ(right.r, 0);
}

TEST_F(Blend, ColouringTheLinesPaintsIntoTheLineArtLayerOnly) {
    ColoringScene* scene = openPen();
    ASSERT_TRUE(scene->lineArtLayerCanvas);
    // Opaque black, so a red byte over 200 can only come from the stroke, and the alpha of 255
    // must survive it.
    scene->lineArtLayerCanvas->clearByDraw(0, 0, 0, 1);
    scene->lineColorDrawingMode = true;
    // The mode and the target are set together by hand: the stroke is meant for the line art
    // canvas, and the comparison at the end shows that the default layer did not change by a
    // single byte.
    scene->targetCanvas = scene->lineArtLayerCanvas;
    scene->selectedColor = eng::Color3B{250, 0, 0};
    const Bytes layerBefore = readCanvas(scene->defaultCanvas);
    drawStroke(scene, kShortStroke);
    const Bytes lines = readCanvas(scene->lineArtLayerCanvas);
    const eng::Color4B painted = texel(lines, width(scene), 320, 310);
    EXPECT_GT(painted.r, 200);
    EXPECT_EQ(painted.a, 255);
    EXPECT_TRUE(near(readCanvas(scene->defaultCanvas), layerBefore, width(scene), 0));
}

class Mandala : public StrokeGLTest {
protected:
    // Runs before the scene is opened, which is when the picture becomes a mandala. The number at
    // the end of the key must be the same as the picture's number.
    Mandala() {
        ColoringScene::s_coloringNo = 100001;
        store()->setBoolForKey("isMandala100001", true);
    }

    // The canvas point at that angle on a circle round the centre, well inside the canvas.
    static eng::Point markAt(ColoringScene* scene, float degrees) {
        // On a 768 x 1024 canvas the centre is (384, 512) and the radius 384 * 0.6 = 230.4, so 20
        // degrees gives (601, 591). The result is rounded to whole points because the tests cast
        // it to int to read one pixel.
        const eng::Point centre(scene->canvasSize.width / 2, scene->canvasSize.height / 2);
        const float radius = std::min(centre.x, centre.y) * 0.6f;
        const float r = degrees * 3.14159265f / 180;
        return eng::Point(std::round(centre.x + radius * std::cos(r)),
                          std::round(centre.y + radius * std::sin(r)));
    }
};

// Twelve marks: six turns of the stroke and six of its mirror image, nothing between them.
TEST_F(Mandala, SixCopiesAndTheirMirrorsAndAWholeCanvasUndoEntry) {
    ColoringScene* scene = openPen();
    ASSERT_TRUE(scene->isMandala);
    ASSERT_TRUE(scene->mandalaRender);
    scene->mandalaCount = 6;
    // A dab small against the painting's canvas, so the twelve marks stay apart.
    scene->strokeCanvas->getPen()->setPenSize(0.25f);
    scene->selectedColor = eng::Color3B{0, 0, 200};
    auto at = [scene](float degrees) { return markAt(scene, degrees); };
    const Bytes before = readCanvas(scene->defaultCanvas);
    eng::DrawFeedbackCheck::setEnabled(true);
    drawStroke(scene, {at(20), at(20) + eng::Point(1, 0), at(20) + eng::Point(2, 0)});
    EXPECT_EQ(eng::DrawFeedbackCheck::getOffendingDraws(), 0u);
    const Bytes after = readCanvas(scene->defaultCanvas);
    const int w = width(scene);
    auto blue = [&](const Bytes& pixels, float degrees) {
        const eng::Point p = at(degrees);
        return static_cast<int>(texel(pixels, w, static_cast<int>(p.x), static_cast<int>(p.y)).b);
    };
    // The stroke is at 20 degrees and six copies are 60 degrees apart: 20, 80, 140 and so on up to
    // 320. The mirror image of 20 is 160, and its turns are 220, 280, 340, then 400 and 460, which
    // are 40 and 100. Another mandalaCount needs other angles here.
    for (float degrees : {20, 80, 140, 200, 260, 320, 160, 220, 280, 340, 40, 100}) {
        EXPECT_GT(blue(after, degrees), blue(before, degrees) + 100) << degrees;
    }
    // Each of these is 20 degrees from the nearest mark on either side, for example 60 between 40
    // and 80. The values must be exactly equal, so even a faint extra copy fails.
    for (float degrees : {0, 60, 120, 180, 240, 300}) {
        EXPECT_EQ(blue(after, degrees), blue(before, degrees)) << degrees;
    }
    // The stroke itself is only a few points long, but its copies land all round the centre, so
    // the entry has to cover the full canvas for an undo to take them all back.
    TZCanvasBuffer* entry = scene->defaultCanvas->getUndoLastImage();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->rectWidth, w);
    EXPECT_EQ(entry->rectHeight, height(scene));
}

class Seed : public StrokeGLTest {};

// Scatter and random rotation draw from the seedable source, reseeded from the stroke's own
// records at its start: draws in between change nothing.
TEST_F(Seed, AScatteredStrokeDrawnTwiceGivesTheSamePixels) {
    ColoringScene* scene = openPen();
    scene->enterPenMode(7);
    // Makes sure the pen was really taken, as the test says nothing about scatter if another pen
    // draws.
    ASSERT_EQ(scene->strokePenId(), 7);
    const Bytes before = readCanvas(scene->defaultCanvas);
    drawStroke(scene, kShortStroke);
    const Bytes first = readCanvas(scene->defaultCanvas);
    // Two strokes that paint nothing would also be equal, so the first must have changed the
    // layer.
    ASSERT_FALSE(near(first, before, width(scene), 0));
    ASSERT_TRUE(scene->defaultCanvas->undo(true, false, nullptr, nullptr, true, true));
    // The second stroke must start from exactly the same ground, or a difference in the result
    // would say nothing about the seed.
    ASSERT_TRUE(near(readCanvas(scene->defaultCanvas), before, width(scene), 0));
    // Moves the random source on, so that the second stroke can only match if it is reseeded at
    // its start and does not just carry on from where the first one stopped.
    for (int i = 0; i < 17; ++i) {
        TZUtils::rand();
    }
    drawStroke(scene, kShortStroke);
    EXPECT_TRUE(near(readCanvas(scene->defaultCanvas), first, width(scene), 0));
}

class Effect : public StrokeGLTest {
protected:
    // The five second limit is kept under this name outside the scene, so an effect played by an
    // earlier test could otherwise block the first one here.
    Effect() { TZUtils::resetCanClick("coloringEffect"); }
    // The two flags are globals and outlive the test, so they are put back for the tests that
    // follow.
    ~Effect() override {
        s_isRetinaDevice = false;
        s_isRetinaDeviceDefault = false;
    }
};

TEST_F(Effect, OnlyOnARetinaDeviceAtMostEveryFiveSecondsWithOneSystem) {
    ColoringScene* scene = openPen();
    // The two flags are given opposite values to show which one counts: with s_isRetinaDevice off
    // there is no effect, whatever the default says.
    s_isRetinaDevice = false;
    s_isRetinaDeviceDefault = true;
    scene->playColoringEffect({100, 100});
    EXPECT_FALSE(scene->clickParticle);
    s_isRetinaDevice = true;
    scene->isReplaying = true;
    scene->playColoringEffect({100, 100});
    EXPECT_FALSE(scene->clickParticle);
    scene->isReplaying = false;
    // Played with no wait after the two refused calls, so a refusal does not use up the five
    // seconds.
    scene->playColoringEffect({100, 100});
    ASSERT_TRUE(scene->clickParticle);
    eng::ParticleSystem* particle = scene->clickParticle.get();
    EXPECT_EQ(particle->getParent(), scene);
    // Still within five seconds of the last effect: the call is ignored and the system stays at
    // (100, 100).
    scene->playColoringEffect({200, 200});
    EXPECT_EQ(particle->getPosition(), eng::Point(100, 100));
    stepSeconds(5.1);
    scene->playColoringEffect({200, 200});
    // Once the time is over the same system is moved to the new point; no second one is made.
    EXPECT_EQ(scene->clickParticle.get(), particle);
    EXPECT_EQ(particle->getPosition(), eng::Point(200, 200));
    EXPECT_EQ(particle->getParent(), scene);
}

} // namespace

namespace {

class InsideTheLines : public StrokeGLTest {
protected:
    // A line art with one opaque vertical line down the middle: two regions by construction.
    ColoringScene* openWithMiddleLine() {
        ColoringScene* scene = openPen();
        const int w = width(scene);
        const int h = height(scene);
        unsigned char* lines = useBlankLineArt(scene)->getData();
        for (int y = 0; y < h; ++y) {
            // Four columns wide, 382 to 385 on a canvas of 768, and as high as the canvas, so
            // there is no gap at the top or bottom through which the two sides could join.
            for (int x = w / 2 - 2; x < w / 2 + 2; ++x) {
                unsigned char* p = &lines[(static_cast<size_t>(y) * w + x) * 4];
                // Only the alpha is written: it is the opacity that makes these pixels a line.
                p[3] = 255;
            }
        }
        scene->closeDrawingMode = true;
        scene->selectedColor = eng::Color3B{250, 0, 0};
        return scene;
    }
};

TEST_F(InsideTheLines, AStrokeThatCrossesTheLineStaysInItsRegion) {
    ColoringScene* scene = openWithMiddleLine();
    const float w = scene->canvasSize.width;
    drawStroke(
        scene,
        {{w / 2 - 80, 500}, {w / 2 - 40, 500}, {w / 2, 500}, {w / 2 + 40, 500}, {w / 2 + 80, 500}});
    const Bytes after = readCanvas(scene->defaultCanvas);
    const int iw = width(scene);
    EXPECT_GT(texel(after, iw, iw / 2 - 40, 500).a, 200);
    // The line's last column is iw / 2 + 1, so this starts just beyond it. It runs to iw / 2 + 99,
    // past the stroke's last point at + 80, and covers all of the path on the far side.
    for (int x = iw / 2 + 3; x < iw / 2 + 100; ++x) {
        ASSERT_EQ(texel(after, iw, x, 500).a, 0) << x;
    }
    EXPECT_TRUE(scene->closeMaskReady);
}

// The region around the picture is found at set-up; a stroke that starts in it uses that image
// as it is (here smaller than the flood fill would make it).
TEST_F(InsideTheLines, AStrokeInTheOutsideRegionUsesItWithoutAFill) {
    ColoringScene* scene = openWithMiddleLine();
    const int iw = width(scene);
    const int ih = height(scene);
    unsigned char* outside = scene->outsideRegionImage->getData();
    for (int y = 0; y < ih; ++y) {
        // Stops 28 columns short of the line. A flood fill from the stroke's start would go right
        // up to the line, so paint in that strip would show that a fill had been made.
        for (int x = 0; x < iw / 2 - 30; ++x) {
            unsigned char* p = &outside[(static_cast<size_t>(y) * iw + x) * 4];
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    }
    const float w = scene->canvasSize.width;
    // Starts inside the white part, which is what selects the ready image, then leaves it and goes
    // on to the line.
    drawStroke(scene, {{w / 2 - 80, 500}, {w / 2 - 50, 500}, {w / 2 - 20, 500}, {w / 2, 500}});
    const Bytes after = readCanvas(scene->defaultCanvas);
    EXPECT_GT(texel(after, iw, iw / 2 - 60, 500).a, 200);
    // The white part ends at iw / 2 - 31, so these columns are outside it although the stroke
    // passes over many of them.
    for (int x = iw / 2 - 29; x < iw / 2 + 20; ++x) {
        ASSERT_EQ(texel(after, iw, x, 500).a, 0) << x;
    }
}

class LayerBucket : public StrokeGLTest {};

// Outside the canvas the bucket fills nothing and still leaves a 2 x 2 entry for the records
// that count entries; inside it fills at the touch with y from the top: an opaque block around
// the touch (rows as the layer holds them, image rows from the top) takes the colour, and the
// undo entry is the block's rectangle in canvas rows.
TEST_F(LayerBucket, OutsideTheCanvasATwoByTwoEntryInsideAFillAtTheTouch) {
    ColoringScene* scene = openPen();
    scene->enterPenMode(ColoringScene::kLayerBucketPenId);
    scene->strokeCanvas->getPen()->setPenSize(10);
    const int w = width(scene);
    const int h = height(scene);
    // Placed round the touch at canvas point (100, 200). With h = 1024 the block holds rows 793 to
    // 852 and columns 80 to 119, and the touch falls on row 1024 - 1 - 200 = 823, which is 30 rows
    // into the 60 and 20 columns into the 40.
    const eng::Rect block(80, static_cast<float>(h - 1 - 230), 40, 60);
    Bytes pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    for (int y = 0; y < static_cast<int>(block.size.height); ++y) {
        for (int x = 0; x < static_cast<int>(block.size.width); ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(block.origin.y + y) * w +
                                        static_cast<size_t>(block.origin.x + x)) *
                                       4];
            p[0] = 200;
            p[1] = 10;
            p[2] = 10;
            p[3] = 255;
        }
    }
    scene->defaultCanvas->replaceWithImage(pixels.data(), w, h);
    scene->selectedColor = eng::Color3B{0, 0, 255};
    const Bytes before = readCanvas(scene->defaultCanvas);
    // Touches are sent in world points, so both places are converted from the canvas's own space.
    const eng::Point inside = scene->coloringLayer->convertToWorldSpace({100, 200});
    const eng::Point beyond = scene->coloringLayer->convertToWorldSpace({-50, 200});
    touchBegin(0, inside.x, inside.y);
    stepFrame();
    // The finger goes down on the block and is lifted outside the canvas. Nothing is filled, so a
    // start inside is not enough for a fill.
    touchMove(0, beyond.x, beyond.y);
    stepFrame();
    touchEnd(0, beyond.x, beyond.y);
    stepFrame();
    TZCanvasBuffer* entry = scene->defaultCanvas->getUndoLastImage();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->rectX, 0);
    EXPECT_EQ(entry->rectY, 0);
    EXPECT_EQ(entry->rectWidth, 2);
    EXPECT_EQ(entry->rectHeight, 2);
    EXPECT_TRUE(near(readCanvas(scene->defaultCanvas), before, width(scene), 0));

    // Forgets what came before, so that exactly one request can be expected from the tap alone.
    keys.clearRequests();
    stepSeconds(0.1);
    tap(inside.x, inside.y);
    stepFrame();
    EXPECT_EQ(keys.fires(9).size(), 1u);
    entry = scene->defaultCanvas->getUndoLastImage();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->rectX, 80);
    EXPECT_EQ(entry->rectWidth, 40);
    EXPECT_EQ(entry->rectHeight, 60);
    // Turns the block's first row, counted from the top, into the lowest row counted from the
    // bottom. With h = 1024 that is 1024 - 793 - 60 = 171, and rows 171 to 230 hold the touch at
    // 200.
    EXPECT_EQ(entry->rectY, h - static_cast<int>(block.origin.y) - 60);
    const Bytes after = readCanvas(scene->defaultCanvas);
    for (size_t i = 0; i < after.size(); i += 4) {
        // The old alpha tells the block from the empty ground. The block's blue was 10, so a pixel
        // the fill missed fails, and so does one coloured outside the block.
        const bool inBlock = before[i + 3] == 255;
        ASSERT_EQ(after[i + 2], inBlock ? 255 : 0) << i / 4;
        ASSERT_EQ(after[i + 3], inBlock ? 255 : 0) << i / 4;
    }
}

} // namespace

namespace {

class PhotoPaintBlend : public StrokeGLTest {
protected:
    // As with the mandala, the number and its matching key have to be in place before the scene is
    // opened.
    PhotoPaintBlend() {
        ColoringScene::s_coloringNo = 200001;
        store()->setIntegerForKey("importType200001", 1);
    }
};

// Erasing a photo-paint picture's default layer paints its grey ground back.
TEST_F(PhotoPaintBlend, TheEraserRestoresTheGreyGround) {
    ColoringScene* scene = openPen();
    ASSERT_TRUE(scene->isPhotoPaint);
    scene->toolMode = 3;
    // Solid red, so the grey found later can only have been put there by the eraser.
    scene->defaultCanvas->clearByDraw(1, 0, 0, 1);
    scene->defaultCanvasImageStale = true;
    drawStroke(scene, kShortStroke);
    const eng::Color4B erased = texel(readCanvas(scene->defaultCanvas), width(scene), 320, 310);
    EXPECT_NEAR(erased.r, 127, 1);
    EXPECT_NEAR(erased.g, 127, 1);
    EXPECT_NEAR(erased.b, 127, 1);
    // On a normal layer the eraser leaves an alpha of 0; here the pixel must stay opaque.
    EXPECT_EQ(erased.a, 255);
}

// On a mandala's default layer the eraser's copies clear the layer where they land.
TEST_F(Mandala, TheEraserClearsEveryCopy) {
    ColoringScene* scene = openPen();
    ASSERT_TRUE(scene->isMandala);
    scene->toolMode = 3;
    scene->mandalaCount = 6;
    scene->strokeCanvas->getPen()->setPenSize(0.25f);
    // The whole layer is opaque at first, so a low alpha means that a copy of the eraser landed
    // there.
    scene->defaultCanvas->clearByDraw(0, 0, 1, 1);
    scene->defaultCanvasImageStale = true;
    auto at = [scene](float degrees) { return markAt(scene, degrees); };
    drawStroke(scene, {at(20), at(20) + eng::Point(1, 0), at(20) + eng::Point(2, 0)});
    const Bytes after = readCanvas(scene->defaultCanvas);
    const int w = width(scene);
    for (float degrees : {20, 80, 140, 200, 260, 320, 160, 220, 280, 340, 40, 100}) {
        const eng::Point p = at(degrees);
        // A mark has to lose over three quarters of its alpha, 60 out of 255 being the limit, but
        // need not be completely empty.
        EXPECT_LT(texel(after, w, static_cast<int>(p.x), static_cast<int>(p.y)).a, 60) << degrees;
    }
    // Zero degrees lies midway between the marks at 340 and 20. It must stay fully opaque, which
    // rules out an eraser that simply clears everything.
    const eng::Point gap = at(0);
    EXPECT_EQ(texel(after, w, static_cast<int>(gap.x), static_cast<int>(gap.y)).a, 255);
}

} // namespace
