/*
 * Auto fill clears the default layer behind one undo step and then colours the picture one empty
 * region at a time. startAutoFill takes the snapshot, zeroes the CPU copy and resets the scan
 * position. The frame update then calls doUpdateAutoFill, which resumes at autoFillX and
 * autoFillY, fills at the first empty pixel and returns. Reaching the end ends in finishAutoFill,
 * while stopAutoFill alone leaves the toolbar as it is.
 */
#include "coloring/coloring_scene.h"

#include "app/utils/tz_utils.h"
#include "coloring/saving/replay_commands.h"
#include "paint/canvas/tz_canvas.h"

#include <cstring>

void ColoringScene::startAutoFill() {
    if (autoFillRunning) {
        return;
    }
    TZUtils::umengEvent1("FillType", "AutoFill");
    autoFillRunning = true;
    autoFillUsed = true;
    // A time in the future keeps the difference negative during the wait. Started at 5000, this
    // holds 6000, so the first fill comes once the clock passes 6020.
    autoFillLastStep = TZUtils::millisecond() + kAutoFillStartDelayMs;
    if (fillOpacity < kAutoFillMinOpacity) {
        fillOpacity = kAutoFillMinOpacity;
    }
    // The snapshot must hold a running reveal's fill, or the undo would lose it.
    finishRunningFillAnimation();
    eng::Image* copy = defaultCanvasImage.get();
    if (defaultCanvas) {
        const bool fromCopy = copy && !defaultCanvasImageStale;
        defaultCanvas->pushUndo(fromCopy ? copy->getData() : nullptr, true, fromCopy);
        defaultCanvas->clearByDraw(0, 0, 0, 0);
        setDefaultCanvasDirty();
        setAllCanvasRenderCacheDirty(false);
    }
    // After the marks, which make the copy stale: zeroed, it matches the cleared layer.
    if (copy) {
        std::memset(copy->getData(), 0, copy->getDataLen());
        defaultCanvasImageStale = false;
    }
    if (!isReplaying) {
        addRecordReplayCmdPushUndo();
        newRecordReplayCmd(ReplayCmdClearDefaultCanvas);
        newRecordReplayCmd(ReplayCmdAutoFillStart);
    }
    autoFillX = 0;
    autoFillY = 0;
    zoomColoringLayerToMin();
    showOrHideBottomToolbar(false, true);
    enterFillMode(historyColorCount + 2, 0, false);
}

void ColoringScene::doUpdateAutoFill(float) {
    if (!autoFillRunning || TZUtils::millisecond() - autoFillLastStep <= kAutoFillStepMs) {
        return;
    }
    const eng::Image* copy = defaultCanvasImage.get();
    const eng::Image* lines = lineArtImage.get();
    const int width = static_cast<int>(canvasSize.width);
    const int height = static_cast<int>(canvasSize.height);
    // The scan indexes both images with the canvas width, so a differing size would read wrong or
    // foreign bytes.
    if (!copy || !lines || copy->getWidth() != width || copy->getHeight() != height ||
        lines->getWidth() != width || lines->getHeight() != height) {
        finishAutoFill();
        return;
    }
    const unsigned char* paint = copy->getData();
    const unsigned char* line = lines->getData();
    for (; autoFillY < height; ++autoFillY, autoFillX = 0) {
        for (; autoFillX < width; ++autoFillX) {
            // Four bytes per pixel, alpha last: at width 100, column 5 of row 2 gives (200 + 5) *
            // 4 + 3 = 823.
            const size_t alpha = (static_cast<size_t>(autoFillY) * width + autoFillX) * 4 + 3;
            if (paint[alpha] != 0 || line[alpha] != 0) {
                continue;
            }
            const int count = getColorPlistPaletteColorCount(0);
            secondColor = getColorPlistColor(0, TZUtils::randomInt(count));
            selectedColor = getColorPlistColor(0, TZUtils::randomInt(count));
            // Image rows count from the top and canvas points from the bottom: with height 100,
            // row 0 becomes y 99.
            doFillCanvas(eng::Point(static_cast<float>(autoFillX),
                                    static_cast<float>(height - autoFillY - 1)));
            autoFillLastStep = TZUtils::millisecond();
            // The position moves on even if the fill left this pixel empty, so the scan cannot
            // stall on it.
            if (++autoFillX == width) {
                autoFillX = 0;
                if (++autoFillY == height) {
                    finishAutoFill();
                }
            }
            return;
        }
    }
    finishAutoFill();
}

void ColoringScene::finishAutoFill() {
    stopAutoFill();
    showOrHideBottomToolbar(true, true);
}

void ColoringScene::stopAutoFill() {
    if (!autoFillRunning) {
        return;
    }
    autoFillRunning = false;
    if (!isReplaying) {
        newRecordReplayCmd(ReplayCmdAutoFillStop);
    }
}
