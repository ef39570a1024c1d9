/*
 * Supplies the default action of two replay hooks: both log the record's command number and leave
 * the scene untouched until another function is installed.
 */
#include "coloring/core/coloring_replay_seams.h"

#include "engine/core/log.h"

namespace {

// The command number is the record's first byte; a null record is logged as -1 and not read.
void skipped(const char* what, const unsigned char* record) {
    eng::log("%s: command %d not built yet, skipped", what, record ? record[0] : -1);
}

} // namespace

using Scene = ColoringScene&;

AppHook<void(Scene, const unsigned char*, const std::vector<const unsigned char*>&)>
    ColoringReplaySeams::playLayerEditRecord("playLayerEditRecord",
                                             [](Scene, const unsigned char* record,
                                                const std::vector<const unsigned char*>&) {
                                                 skipped("playLayerEditRecord", record);
                                             });

AppHook<void(Scene, const unsigned char*)> ColoringReplaySeams::playBackgroundRecord(
    "playBackgroundRecord",
    [](Scene, const unsigned char* record) { skipped("playBackgroundRecord", record); });

// A double left installed would stay in the static hooks for the next test.
void ColoringReplaySeams::resetForTests() {
    playLayerEditRecord.install(nullptr);
    playBackgroundRecord.install(nullptr);
}
