/*
 * Fills the region of the line art under a point with a colour, a gradient or a tiled image. The
 * painting happens on a CPU copy of the default layer: doFillCanvas takes the undo snapshot,
 * renews a stale copy, lets paintFillRegion write copy and mask, and then uploads the grown
 * rectangle or starts a reveal. With a reveal the upload waits until doUpdateFillAni passes the
 * end value or finishRunningFillAnimation cuts it short. The copy, the mask and filledRect thus
 * outlive the call, so a new fill has to complete the running one first.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/canvas/tz_canvas_buffer.h"
#include "paint/raster/tz_graphics_pixels.h"
#include "paint/tz_graphics.h"
#include "toolkit/nodes/tz_layer.h"

#include "engine/core/log.h"
#include "engine/gl/texture2d.h"
#include "engine/input/touch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The gradient route floods the mask with this value and then looks for the same value in it, so
// both steps have to use one constant.
const eng::Color4B kRegionKey{255, 255, 255, 255};

// The first pattern type (B + 6) and how many follow it.
constexpr int kFirstPatternOffset = 6;
// With the first offset of 6 the types run from base + 6 to base + 196.
constexpr int kPatternTypes = 191;

// Fill types are counted from the number of history colours, so each test needs the base: with a
// base of 10 the transparent fill is type 14.
bool isTransparentFill(int type, int base) {
    return type == base + 4;
}

// Transparent belongs here because it takes the same route as a colour and differs only in the
// value painted.
bool isColorFill(int type, int base) {
    return type == base + 1 || isTransparentFill(type, base);
}

bool isGradientFill(int type, int base) {
    return type == base + 2;
}

// Random-colour mode leaves out the three patterns at B + 20 to B + 22.
bool isExcludedRandomPattern(int type, int base) {
    return type >= base + 20 && type <= base + 22;
}

} // namespace

void ColoringScene::doFillCanvas(eng::Touch* touch) {
    if (!touch || !coloringLayer) {
        return;
    }
    // Node space takes the layer's position and scale out of the touch, which leaves the canvas
    // point that the other form expects.
    doFillCanvas(coloringLayer->convertToNodeSpace(touch->getLocation()));
}

void ColoringScene::doFillCanvas(const eng::Point& tapped) {
    eng::Image* lineArt = lineArtImage.get();
    eng::Image* copy = defaultCanvasImage.get();
    eng::Image* mask = regionMaskImage.get();
    const int width = static_cast<int>(canvasSize.width);
    const int height = static_cast<int>(canvasSize.height);
    // One byte offset serves the line art and the CPU copy alike, so the line art must have
    // exactly the canvas's size. Leaving here touches neither undo nor records.
    if (!defaultCanvas || !lineArt || !copy || !mask || !fillStack || width < 1 || height < 1 ||
        lineArt->getWidth() != width || lineArt->getHeight() != height) {
        eng::log("doFillCanvas: no line art or fill images for this canvas");
        return;
    }
    // A fill of auto fill or of a replay may come while a reveal runs; its own upload would
    // leave the revealed fill out of the layer.
    finishRunningFillAnimation();
    // 1. The point, and the image point with its rows from the top.
    const eng::Point point(std::round(tapped.x), std::round(tapped.y));
    // The clock starts after a running reveal was completed, so that upload does not count against
    // this fill's time limit.
    const int64_t started = TZUtils::millisecond();
    const eng::Point world = coloringLayer ? coloringLayer->convertToWorldSpace(point) : point;
    const int px = std::clamp(static_cast<int>(point.x), 0, width - 1);
    // Flips the row: with a height of 1000, y 0 becomes row 999 and y 999 becomes row 0. A y of
    // 1000 would give -1 and is held at 0.
    const int py = std::clamp(height - 1 - static_cast<int>(point.y), 0, height - 1);
    const eng::Point p(static_cast<float>(px), static_cast<float>(py));
    const size_t at = (static_cast<size_t>(py) * width + px) * 4;

    // 2. A tap on a line.
    if (lineArt->getData()[at + 3] > kFillLineAlpha) {
        return;
    }
    const bool autoFilling = autoFillRunning;
    // One mark per pixel for the floods. The buffer is only renewed when it is too small, so later
    // fills on the same canvas reuse it.
    if (fillVisited.size() < static_cast<size_t>(width) * height) {
        fillVisited.assign(static_cast<size_t>(width) * height, 0);
    }
    // The pick comes before the type test below, which has to judge the fill that will really be
    // painted.
    if (randomColorFill) {
        pickRandomFill();
    }
    const int base = historyColorCount;
    // A pattern or star-light fill needs its tile ready. Testing here ends the call before an undo
    // step is pushed for a fill that paints nothing.
    if (!isColorFill(fillType, base) && !isGradientFill(fillType, base) && !fillTextureImage) {
        eng::log("doFillCanvas: fill type %d has no prepared image; nothing filled", fillType);
        return;
    }

    // 3. The undo snapshot of the whole layer, and a fresh CPU copy.
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    bool refreshed = false;
    if (!autoFilling && !isReplaying) {
        // The CPU copy holds the picture's rows top first, the history the canvas's rows.
        const bool taken = defaultCanvas->pushUndo(
            defaultCanvasImageStale ? nullptr : copy->getData(), true, true);
        addRecordReplayCmdPushUndo();
        // The snapshot replaces a second read of the canvas, but only when it covers the whole
        // canvas from 0, 0; a partial one would leave old pixels in the copy. Its rows run the
        // other way, hence the flip.
        if (defaultCanvasImageStale && taken) {
            const TZCanvasBuffer* snapshot = defaultCanvas->getUndoLastImage();
            if (snapshot && snapshot->holdsRect() && snapshot->rectX == 0 && snapshot->rectY == 0 &&
                snapshot->rectWidth == width && snapshot->rectHeight == height &&
                copy->getDataLen() >= bytes) {
                TZGraphicsPixels::copyImageFlipY(copy->getData(), snapshot->pixels, width, height);
                refreshed = true;
            }
        }
    }
    // Auto fill and replay push no snapshot, so a stale copy is read from the canvas for them.
    if (defaultCanvasImageStale && !refreshed) {
        refreshed = readPictureFromCanvas(defaultCanvas, copy);
    }
    // After a failed read the flag stays set, and the next fill tries again.
    if (refreshed) {
        defaultCanvasImageStale = false;
    }

    // 5. The region outside the line art is filled by its mask.
    std::memset(mask->getData(), 0, mask->getDataLen());
    const bool outside = outsideRegionImage && outsideRegionImage->getWidth() == width &&
                         outsideRegionImage->getHeight() == height &&
                         outsideRegionImage->getData()[at] != 0;
    // The outside route paints by a stored region image and gets no rectangle back, so the bounds
    // kept with that image are set here for the upload.
    if (outside) {
        filledRect = outsideRegionRect;
    }

    // 6, 7.
    paintFillRegion(p, outside);

    // 8, 9.
    const bool animate = fillAniInfo && TZUtils::millisecond() - started <= kFillAnimatedMaxMs &&
                         !isTransparentFill(fillType, base) && !autoFilling && !isReplaying;
    // The time covers undo, reading and painting: 299 ms still gets the reveal, 300 ms does not.
    if (animate) {
        startFillAnimation(p);
    } else {
        changeFilledRectToPOT(filledRect);
        updateFilledRectToCanvas();
    }

    // 10.
    if (autoFilling) {
        // Auto fill is recorded like a tap but skips endColoring and the fill count.
        if (!isReplaying) {
            addRecordReplayCmdCurrentStatus();
            addRecordReplayCmdFill(point);
        }
        return;
    }
    if (isReplaying) {
        return;
    }
    endColoring(convertToNodeSpace(world), animate);
    ++fillCount;
    // The status goes in ahead of the fill, so a player that runs the records in order has it
    // before it fills.
    addRecordReplayCmdCurrentStatus();
    addRecordReplayCmdFill(point);
}

void ColoringScene::pickRandomFill() {
    const int base = historyColorCount;
    if (TZUtils::randomInt(2) == 0) {
        const int palettes = getGradientColorPlistPaletteCount();
        // Without a palette both colours keep their values, and the gradient fill is still
        // entered.
        if (palettes > 0) {
            getGradientColorPlistColor(TZUtils::randomInt(palettes), -1, &secondColor,
                                       &selectedColor);
        }
        enterFillMode(base + 2, 0, false);
        return;
    }
    int type = base + kFirstPatternOffset + TZUtils::randomInt(kPatternTypes);
    // Offsets 20 to 22 lie inside the drawn range of 6 to 196. Drawing again, instead of shifting
    // the result, keeps the neighbouring patterns from coming up more often.
    while (isExcludedRandomPattern(type, base)) {
        type = base + kFirstPatternOffset + TZUtils::randomInt(kPatternTypes);
    }
    enterFillMode(type, 0, false);
}

// Each kind of fill has two routes: the outside region is painted by its stored image, any other
// region is flooded from p with the line art as border. The floods set filledRect; the outside
// route relies on the caller having set it.
bool ColoringScene::paintFillRegion(const eng::Point& p, bool outside) {
    eng::Image* lineArt = lineArtImage.get();
    eng::Image* copy = defaultCanvasImage.get();
    eng::Image* mask = regionMaskImage.get();
    eng::Image* region = outsideRegionImage.get();
    unsigned char* visited = fillVisited.data();
    const int base = historyColorCount;
    const eng::Color4B c1{selectedColor.r, selectedColor.g, selectedColor.b, fillOpacity};
    const eng::Color4B c2{secondColor.r, secondColor.g, secondColor.b, fillOpacity};
    if (isColorFill(fillType, base)) {
        const eng::Color4B color =
            isTransparentFill(fillType, base) ? eng::Color4B{0, 0, 0, 0} : c1;
        if (outside) {
            TZGraphics::fillColorByMask(region, kRegionKey, copy, mask, color);
        } else {
            TZGraphics::floodFillBorderColor(lineArt, copy, mask, p, color, *fillStack, visited,
                                             filledRect);
        }
        return true;
    }
    if (isGradientFill(fillType, base)) {
        if (!outside) {
            // This pass floods the mask alone, with no copy to paint, because the gradient's
            // centre and radius depend on a rectangle that is known only after the flood.
            TZGraphics::floodFillBorderColor(lineArt, nullptr, mask, p, kRegionKey, *fillStack,
                                             visited, filledRect);
        }
        eng::Point centre;
        const int radius =
            calcGradientFillCenterAndRadius(p, filledRect, gradientCenterAtTouch, centre);
        TZGraphics::fillColorGradientByMask(outside ? region : mask, kRegionKey, copy, mask, c2, c1,
                                            centre, radius);
        return true;
    }
    if (!fillTextureImage) {
        return false;
    }
    if (outside) {
        TZGraphics::fillImageByMask(region, kRegionKey, copy, mask, fillTextureImage.get(),
                                    fillOpacity, fillTextureHasAlpha);
    } else {
        TZGraphics::floodFillBorderImage(lineArt, copy, mask, p, *fillStack, visited,
                                         fillTextureImage.get(), fillOpacity, filledRect);
    }
    return true;
}

void ColoringScene::startFillAnimation(const eng::Point& p) {
    // The reveal is sized by the fill's own rectangle, while filledRect is grown for the later
    // upload.
    const eng::Rect filled = filledRect;
    changeFilledRectToPOT(filledRect);
    eng::Image* mask = regionMaskImage.get();
    if (fillAniInfo->texture) {
        // In the layers' row order, as the compositor samples it beside them.
        const std::vector<unsigned char> rows = canvasRowsOfPicture(mask);
        fillAniInfo->texture->updateWithData(rows.data(), 0, 0, mask->getWidth(),
                                             mask->getHeight());
    }
    const float width = canvasSize.width;
    const float height = canvasSize.height;
    fillAniInfo->playing = true;
    fillAniInfo->started = false;
    fillAniInfo->value = 0;
    switch (fillAniInfo->kind) {
    case 1: {
        // p counts rows from the top, the reveal's centre from the bottom as the layers do.
        fillAniInfo->center =
            eng::Point(p.x / width, ((height - 1 - p.y) / height) / fillAniInfo->ratio);
        // No pixel of the rectangle lies farther from a point inside it than the diagonal, so a
        // radius that grows this far uncovers the whole fill.
        const float diagonal = std::hypot(filled.size.width, filled.size.height);
        // With a retina scale of 2 a diagonal of 1600 gives 0.4 s, while one of 400 gives 0.1 s
        // and is raised to 0.3 s. On a canvas 2000 wide the first case ends at 0.8 and runs at 2
        // per second.
        const float seconds = std::clamp(diagonal / s_retinaScale / 2000.0f, kFillRevealMinSeconds,
                                         kFillRevealMaxSeconds);
        fillAniInfo->endValue = diagonal / width;
        fillAniInfo->speed = fillAniInfo->endValue / seconds;
        break;
    }
    // An end value of 1 at a speed of 5 takes 0.2 s whatever the size of the fill.
    case 2:
        fillAniInfo->endValue = 1;
        fillAniInfo->speed = 5;
        break;
    default:
        fillAniInfo->speed = fillAniInfo->endValue / 0.2f;
        break;
    }
}

int ColoringScene::calcGradientFillCenterAndRadius(const eng::Point& point, const eng::Rect& rect,
                                                   bool atTouch, eng::Point& centre) {
    const float left = rect.origin.x;
    const float top = rect.origin.y;
    const float right = left + rect.size.width;
    const float bottom = top + rect.size.height;
    if (atTouch) {
        centre = point;
        int radius = 0;
        // For a 60 by 80 rectangle touched at its top left corner the farthest corner is 100 away,
        // so the radius is 100; from the centre it would be 50.
        for (const eng::Point& corner : {eng::Point(left, top), eng::Point(right, top),
                                         eng::Point(left, bottom), eng::Point(right, bottom)}) {
            radius = std::max(radius, static_cast<int>(point.distance(corner)));
        }
        return radius;
    }
    centre = eng::Point(left + rect.size.width / 2, top + rect.size.height / 2);
    return static_cast<int>(centre.distance(rect.origin));
}

void ColoringScene::changeFilledRectToPOT(eng::Rect& rect) const {
    const eng::Image* copy = defaultCanvasImage.get();
    if (!copy) {
        return;
    }
    const float imageWidth = static_cast<float>(copy->getWidth());
    const float imageHeight = static_cast<float>(copy->getHeight());
    // A span starting at 10 with width 20 becomes one starting at 6 with width 28, four pixels
    // more on each side.
    const float width = std::trunc(rect.size.width + 8);
    const float height = std::trunc(rect.size.height + 8);
    rect.origin.x -= std::trunc((width - rect.size.width) / 2);
    rect.origin.y -= std::trunc((height - rect.size.height) / 2);
    rect.size = eng::Size(width, height);
    // In an image 100 wide a span from 80 with width 28 would end at 108, so it moves back to 72.
    // This shift can push the origin below 0, which is why the tests for that come last.
    if (rect.origin.x + width > imageWidth) {
        rect.origin.x -= rect.origin.x + width - imageWidth;
    }
    if (rect.origin.y + height > imageHeight) {
        rect.origin.y -= rect.origin.y + height - imageHeight;
    }
    if (rect.origin.x < 0) {
        rect.origin.x = 0;
        rect.size.width = imageWidth;
    }
    if (rect.origin.y < 0) {
        rect.origin.y = 0;
        rect.size.height = imageHeight;
    }
}

// Takes the pixels that the copy holds at the time of the call, so nothing else may replace them
// while a reveal is still waiting for its upload. The rectangle must already lie inside the copy.
void ColoringScene::updateFilledRectToCanvas() {
    eng::Image* copy = defaultCanvasImage.get();
    eng::Image* mask = regionMaskImage.get();
    const int x = static_cast<int>(filledRect.origin.x);
    const int y = static_cast<int>(filledRect.origin.y);
    const int w = static_cast<int>(filledRect.size.width);
    const int h = static_cast<int>(filledRect.size.height);
    if (!defaultCanvas || !copy || !mask || w < 1 || h < 1) {
        return;
    }
    uploadPictureRectToCanvas(defaultCanvas, copy, eng::Rect(x, y, w, h));
    setDefaultCanvasDirty();
}

void ColoringScene::doUpdateFillAni(float dt) {
    if (!fillAniInfo || !fillAniInfo->playing) {
        return;
    }
    // The first dt may include the time the fill itself took, so it is dropped and the reveal
    // starts from 0.
    if (!fillAniInfo->started) {
        fillAniInfo->started = true;
        return;
    }
    fillAniInfo->value += fillAniInfo->speed * dt;
    if (fillAniInfo->value > fillAniInfo->endValue) {
        fillAniInfo->playing = false;
        fillAniInfo->started = false;
        updateFilledRectToCanvas();
    }
}

void ColoringScene::finishRunningFillAnimation() {
    if (!isFillAnimationRunning()) {
        return;
    }
    // Clearing the flag keeps a later doUpdateFillAni from uploading the same fill again.
    fillAniInfo->playing = false;
    fillAniInfo->started = false;
    updateFilledRectToCanvas();
}

bool ColoringScene::isFillAnimationRunning() const {
    return fillAniInfo && fillAniInfo->playing;
}
