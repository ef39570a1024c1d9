#include "coloring/core/coloring_replay_seams.h"

#include "coloring/coloring_scene.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/pen/tz_pen.h"

#include "engine/core/log.h"
#include "engine/render/sprite.h"

#include <algorithm>

namespace {

void skipped(const char* what, const unsigned char* record) {
    eng::log("%s: command %d not built yet, skipped", what, record ? record[0] : -1);
}

void logged(const char* what) {
    eng::log("%s: not built yet", what);
}

void scalePen(ColoringScene& scene, float size, int opacity, bool, bool) {
    if (!scene.strokeCanvas) {
        return;
    }
    if (TZPen* pen = scene.strokeCanvas->getPen()) {
        const float saved = pen->getSavedPenSize();
        pen->setPenPercent(saved == 0 ? size : size / saved);
    }
    if (eng::Sprite* sprite = scene.strokeCanvas->getCanvasSprite()) {
        sprite->setOpacity(static_cast<uint8_t>(std::clamp(opacity, 0, 255)));
    }
}

} // namespace

using Scene = ColoringScene&;

AppHook<void(Scene, float, int, bool, bool)>
    ColoringReplaySeams::setPenNewPenSizeAndOpacity("setPenNewPenSizeAndOpacity", scalePen);
AppHook<void(Scene, bool)>
    ColoringReplaySeams::setCloseDrawingMode("setCloseDrawingMode",
                                             [](Scene, bool) { logged("setCloseDrawingMode"); });
AppHook<void(Scene, bool)> ColoringReplaySeams::setLineColorDrawingMode(
    "setLineColorDrawingMode", [](Scene, bool) { logged("setLineColorDrawingMode"); });
AppHook<void(Scene, bool, bool)> ColoringReplaySeams::setCanvasDrawingTouchDrawBezierOffset(
    "setCanvasDrawingTouchDrawBezierOffset",
    [](Scene, bool, bool) { logged("setCanvasDrawingTouchDrawBezierOffset"); });
AppHook<void(Scene, const unsigned char*)> ColoringReplaySeams::playDrawingModeRecord(
    "playDrawingModeRecord",
    [](Scene, const unsigned char* record) { skipped("playDrawingModeRecord", record); });

AppHook<void(Scene, const unsigned char*, const std::vector<const unsigned char*>&)>
    ColoringReplaySeams::playLayerEditRecord("playLayerEditRecord",
                                             [](Scene, const unsigned char* record,
                                                const std::vector<const unsigned char*>&) {
                                                 skipped("playLayerEditRecord", record);
                                             });

void ColoringReplaySeams::resetForTests() {
    setPenNewPenSizeAndOpacity.install(nullptr);
    setCloseDrawingMode.install(nullptr);
    setLineColorDrawingMode.install(nullptr);
    setCanvasDrawingTouchDrawBezierOffset.install(nullptr);
    playDrawingModeRecord.install(nullptr);
    playLayerEditRecord.install(nullptr);
}
