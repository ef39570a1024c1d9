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

AppHook<void(Scene, const unsigned char*)> ColoringReplaySeams::playBackgroundRecord(
    "playBackgroundRecord",
    [](Scene, const unsigned char* record) { skipped("playBackgroundRecord", record); });

void ColoringReplaySeams::resetForTests() {
    setPenNewPenSizeAndOpacity.install(nullptr);
    playBackgroundRecord.install(nullptr);
}
