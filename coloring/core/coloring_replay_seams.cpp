#include "coloring/core/coloring_replay_seams.h"

#include "engine/core/log.h"

namespace {

void skipped(const char* what, const unsigned char* record) {
    eng::log("%s: command %d not built yet, skipped", what, record ? record[0] : -1);
}

void logged(const char* what) {
    eng::log("%s: not built yet", what);
}

} // namespace

using Scene = ColoringScene&;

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

AppHook<void(Scene, const unsigned char*)> ColoringReplaySeams::playBackgroundRecord(
    "playBackgroundRecord",
    [](Scene, const unsigned char* record) { skipped("playBackgroundRecord", record); });

void ColoringReplaySeams::resetForTests() {
    setCloseDrawingMode.install(nullptr);
    setLineColorDrawingMode.install(nullptr);
    setCanvasDrawingTouchDrawBezierOffset.install(nullptr);
    playDrawingModeRecord.install(nullptr);
    playLayerEditRecord.install(nullptr);
    playBackgroundRecord.install(nullptr);
}
