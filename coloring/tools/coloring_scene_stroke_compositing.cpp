/*
 * Puts the stroke canvas's pixels into the target layer, both as a live preview and as the final
 * result. A composite first takes the previous preview back out of the target, then draws the
 * whole stroke again, either directly or through the mandala buffer. strokeComposited links one
 * call to the next by telling whether a preview has to be taken out first. In
 * colour-inside-the-lines mode the stroke canvas is cut by a region mask before it is drawn.
 */
#include "coloring/coloring_scene.h"

#include "app/utils/tz_utils.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/brushes/pen_ex.h"
#include "paint/brushes/pen_ex_blur_tool.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/tz_graphics.h"

#include "engine/gl/texture2d.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"

#include <algorithm>

namespace {

// Source-over for premultiplied colours: the source is added as it is and the destination is
// scaled by one minus the source alpha.
const eng::BlendFunc kNormalBlend{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
// Adds nothing of the source and multiplies the destination by the source alpha, so a stroke pixel
// under mask alpha 0 vanishes and one under 255 stays as it was.
const eng::BlendFunc kMaskBlend{GL_ZERO, GL_SRC_ALPHA};

} // namespace

void ColoringScene::renderCanvasDrawingToCanvas(bool final) {
    TZPen* pen = strokeCanvas ? strokeCanvas->getPen() : nullptr;
    if (!pen || !targetCanvas) {
        return;
    }
    PenEx* penEx = strokePenEx();
    const int id = penEx ? penEx->getBrushId() : -1;
    if (id == kLayerBucketPenId) {
        return;
    }
    // The blur tool writes to the target by itself, so strokeRect, the mask and the mandala are
    // bypassed. The flag is set only when it reports an update.
    if (id == kBlurToolPenId) {
        if (static_cast<PenExBlurTool*>(penEx)->updateImgaeToTexture(targetCanvas, final)) {
            strokeComposited = true;
        }
        return;
    }
    // A preview without a drawn rectangle ends here, but a final call goes on with what strokeRect
    // holds, because the stroke's last composite must still happen.
    const bool drawn = pen->getDrawedRect(&strokeRect);
    if (!final && !drawn) {
        return;
    }
    // Without its own snapshot the layer cannot be restored each frame: the stroke goes in
    // once, at its end, over the unchanged layer.
    if (!final && !useFBO && !strokeOwnsUndoSnapshot) {
        return;
    }
    const eng::Rect rect = strokeDirtyRect(strokeRect);
    if (rect.size.width <= 0 || rect.size.height <= 0) {
        return;
    }
    // The mask is drawn into the stroke canvas itself, so the composite below, plain or mandala,
    // picks up a stroke that is already cut. It waits for strokeMoved, so a touch that has not
    // moved builds no mask.
    if (closeDrawingMode && strokeMoved) {
        prepareCloseDrawing();
        if (closeMaskSprite && visitTexture) {
            strokeCanvas->beginRenderVisit();
            visitTexture->visit(closeMaskSprite.get(), false, false);
            strokeCanvas->endRenderVisit(true);
        }
    }
    if (final && penEx) {
        penEx->beforeCanvasVisit(true, visitTexture.get());
    }
    // The stroke canvas is shown just for the composite and hidden again below, since its pixels
    // reach the screen through the target.
    strokeCanvas->setVisible(true);
    if (isPainting && isMandala && mandalaRender && targetCanvas == defaultCanvas) {
        compositeMandalaStroke(final, rect, penEx);
    } else {
        compositePlainStroke(final, rect, penEx);
    }
    if (final && penEx) {
        penEx->afterCanvasVisit(true, visitTexture.get());
    }
    strokeCanvas->setVisible(false);
    strokeComposited = true;
}

void ColoringScene::restoreStrokeTarget(bool final, const eng::Rect& rect) {
    // The first composite of a stroke finds the target untouched, so there is nothing to take out.
    if (!strokeComposited) {
        return;
    }
    if (useFBO) {
        restoreCanvasToBeforeFromFbo(final, rect);
    } else if (strokeOwnsUndoSnapshot) {
        targetCanvas->undo(false, final, nullptr, nullptr, true, true);
    }
}

void ColoringScene::compositePlainStroke(bool final, const eng::Rect& rect, PenEx* penEx) {
    // The restore has to come before the target is opened for drawing; done afterwards it would
    // wipe the stroke just drawn.
    restoreStrokeTarget(final, rect);
    targetCanvas->beginRenderVisit();
    strokeCanvas->visitRectGridToRender(rect);
    eng::RenderTexture* dual = penEx ? penEx->needVisitDualBrushRender() : nullptr;
    if (dual && dual->getSprite() && visitTexture) {
        visitTexture->visit(dual->getSprite(), false, true);
    }
    targetCanvas->endRenderVisit(true);
}

// Stroke and mirror are gathered once in mandalaRender, and the finished pair is then stamped
// round the target. The target is restored only after the buffer is complete and before the first
// stamp.
void ColoringScene::compositeMandalaStroke(bool final, const eng::Rect& rect, PenEx* penEx) {
    eng::Sprite* strokeSprite = strokeCanvas->getCanvasSprite();
    mandalaRender->beginWithClear(0, 0, 0, 0);
    strokeCanvas->visitRectGridToRender(rect);
    if (strokeSprite) {
        // The grid selects cells by the stroke texture's own pixels and places them through
        // the flips, so the same rectangle lands mirrored across the canvas width.
        strokeSprite->setFlipX(!strokeSprite->isFlipX());
        strokeCanvas->visitRectGridToRender(rect);
        strokeSprite->setFlipX(!strokeSprite->isFlipX());
    }
    mandalaRender->end();

    restoreStrokeTarget(final, rect);
    targetCanvas->beginRenderVisit();
    drawMandalaRotations();
    targetCanvas->endRenderVisit(true);

    if (penEx && penEx->getBrushId() == kHollowPenId) {
        compositeMandalaDualBrush(penEx);
    }
}

void ColoringScene::drawMandalaRotations() {
    const int copies = std::max(1, mandalaCount);
    mandalaRender->setVisible(true);
    // With mandalaCount 6 the angles are 0, 60, 120, 180, 240 and 300 degrees. A count of 0 is
    // raised to 1, which avoids a division by zero and still draws the stroke once.
    for (int i = 0; i < copies; ++i) {
        mandalaRender->setRotation(static_cast<float>(i) * 360.0f / static_cast<float>(copies));
        mandalaRender->visit();
    }
    mandalaRender->setRotation(0);
    mandalaRender->setVisible(false);
}

void ColoringScene::compositeMandalaDualBrush(PenEx* penEx) {
    eng::RenderTexture* dual = penEx->needVisitDualBrushRender();
    eng::Sprite* dualSprite = dual ? dual->getSprite() : nullptr;
    eng::Sprite* mandalaSprite = mandalaRender->getSprite();
    if (!dualSprite || !mandalaSprite || !visitTexture) {
        return;
    }
    // Both blend functions are saved because they are swapped below. The dual brush is gathered
    // with the normal blend in a cleared buffer, and its own blend is then given to the mandala
    // sprite, so that it acts on the target's pixels.
    const eng::BlendFunc dualBlend = dualSprite->getBlendFunc();
    const eng::BlendFunc mandalaBlend = mandalaSprite->getBlendFunc();
    dualSprite->setBlendFunc(kNormalBlend);
    mandalaRender->beginWithClear(0, 0, 0, 0);
    visitTexture->visit(dualSprite, false, true);
    visitTexture->visit(dualSprite, true, true);
    mandalaRender->end();
    mandalaSprite->setBlendFunc(dualBlend);
    targetCanvas->beginRenderVisit();
    drawMandalaRotations();
    targetCanvas->endRenderVisit(true);
    dualSprite->setBlendFunc(dualBlend);
    mandalaSprite->setBlendFunc(mandalaBlend);
}

void ColoringScene::prepareCloseDrawing() {
    if (closeMaskReady || !closeMaskSprite) {
        return;
    }
    // Set before the checks, so a start outside the canvas or a missing image is not tried again
    // on each frame.
    closeMaskReady = true;
    const int width = static_cast<int>(canvasSize.width);
    const int height = static_cast<int>(canvasSize.height);
    const int x = static_cast<int>(strokeStartPoint.x);
    // Image rows run from the top while the stroke point counts from the bottom: with height 1000,
    // a point at y 0 is row 999.
    const int y = height - 1 - static_cast<int>(strokeStartPoint.y);
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return;
    }
    // Byte offset of the start pixel at four bytes each: width 100, x 5 and row 2 give (2 * 100 +
    // 5) * 4 = 820.
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4;
    eng::Image* mask = nullptr;
    // The size is compared before the pixel is read, which keeps the offset inside the image. A
    // nonzero byte means the stroke began in the outside region, whose ready image then serves as
    // the mask without a flood fill.
    if (outsideRegionImage && outsideRegionImage->getWidth() == width &&
        outsideRegionImage->getHeight() == height && outsideRegionImage->getData()[at] != 0) {
        mask = outsideRegionImage.get();
    } else if (regionMaskImage && lineArtImage && regionMaskImage->getWidth() == width &&
               regionMaskImage->getHeight() == height && fillStack) {
        // The image is reused between strokes, so the region filled last time must be cleared or
        // it would stay open to this stroke.
        std::fill(regionMaskImage->getData(),
                  regionMaskImage->getData() + regionMaskImage->getDataLen(), 0);
        TZGraphics::floodFillBorderColorWide(
            lineArtImage.get(), regionMaskImage.get(),
            eng::Point(static_cast<float>(x), static_cast<float>(y)),
            eng::Color4B{255, 255, 255, 255}, *fillStack, fillVisited.data());
        mask = regionMaskImage.get();
    }
    eng::Texture2D* texture = closeMaskSprite->getTexture();
    if (!mask || !texture) {
        return;
    }
    texture->updateWithData(mask->getData(), 0, 0, width, height);
    closeMaskSprite->setBlendFunc(kMaskBlend);
}
