/*
 * Turns the user's actions into binary records in recordReplayData, each identified by its first
 * byte. Most recorders get a zeroed record from newRecordReplayCmd and fill in its fields after it
 * has joined the list, while tool-state, touch and pause records come from pools and are appended
 * once ready. A stroke's start writes the tool state before the touch, so playback has the right
 * tool set when drawing begins. The same tool-state bytes also seed the random source, which ties
 * live and replayed strokes together.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"
#include "coloring/saving/replay_fields.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/brushes/pen_ex_hollow.h"
#include "paint/brushes/pen_ex_salix_leaf.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/pen/tz_pen.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Coordinates far outside the canvas stay at the int16 limits instead of wrapping round.
int16_t toInt16(double value) {
    // The cast drops the fraction, so callers round or truncate first. An input of 40000 is stored
    // as 32767.
    return static_cast<int16_t>(std::clamp<double>(value, std::numeric_limits<int16_t>::min(),
                                                   std::numeric_limits<int16_t>::max()));
}

// One flag moved to its place in a packed byte: bit(true, 4) is 16, and a false flag is 0 at any
// position, so results can be joined with OR.
uint8_t bit(bool on, int position) {
    return static_cast<uint8_t>((on ? 1 : 0) << position);
}

// FNV-1a over the bytes.
uint32_t hashBytes(const unsigned char* bytes, size_t count, uint32_t hash) {
    // The running hash comes in as a parameter, so separate byte ranges can be chained into one
    // result. The order of the chained calls matters, and the unsigned product wraps by design.
    for (size_t i = 0; i < count; ++i) {
        hash = (hash ^ bytes[i]) * 16777619u;
    }
    return hash;
}

constexpr uint32_t kHashBasis = 2166136261u;

// The hollow pen, the one pen with a preserve-edge option.
constexpr int kPreserveEdgePenId = 20;

} // namespace

bool ColoringScene::isRecordingReplay() const {
    return recordReplayData && !isReplaying;
}

void ColoringScene::initRecordReplayData() {
    // A second call keeps the list already being recorded instead of replacing it.
    if (isReplaying || recordReplayData) {
        return;
    }
    recordReplayData = std::make_unique<ReplayData>();
    unsigned char* head = recordReplayData->getHead();
    setBytesInt16Value(head + 4, static_cast<int16_t>(Common::getAppVersionNameAsNumber()));
    head[8] = s_isRetinaCanvas ? 1 : 0;
    head[9] = static_cast<unsigned char>(maxUndo);
    head[10] = static_cast<unsigned char>(getImgType());
    head[11] = static_cast<unsigned char>(getImgFrom());
    // One field with several meanings: 1 for a mandala, 2 for an avatar frame, otherwise the line
    // number. The player reads it as a kind only when the picture type in byte 10 is a painting.
    setBytesInt32Value(head + 12, isMandala ? 1 : isAvatarFrame ? 2 : getLineNo());
}

void ColoringScene::clearRecordReplayCmd() {
    if (isRecordingReplay()) {
        recordReplayData->clearCmd();
    }
}

unsigned char* ColoringScene::newRecordReplayCmd(int command, int beforeLast) {
    // Pooled commands are refused because their records have to come from the pool getters of
    // recordReplayData. Callers must test for null before writing fields.
    if (!isRecordingReplay() || isPooledReplayCmd(command)) {
        return nullptr;
    }
    unsigned char* record = ReplayData::newCmd(command);
    if (!record) {
        return nullptr;
    }
    // With beforeLast at 2, the new record lands ahead of the last two already in the list.
    if (beforeLast > 0) {
        recordReplayData->addNewCmd(record, beforeLast);
    } else {
        recordReplayData->addNewCmd(record);
    }
    return record;
}

void ColoringScene::addRecordReplayCmdClear() {
    newRecordReplayCmd(ReplayCmdClear);
}

// Leaves byte 0 to whoever supplies the record. Without a stroke canvas the pen size, opacity,
// shake and curve fields become 0. The byte positions are a stored format, so moving a field would
// break the reading of saved replays, and seedRandomForStroke picks its bytes by the same
// positions.
void ColoringScene::fillCurrentStatusCmd(unsigned char* record) const {
    TZPen* pen = strokeCanvas ? strokeCanvas->getPen() : nullptr;
    record[1] = static_cast<unsigned char>(toolMode);
    record[2] = static_cast<unsigned char>(currentLayerIndex);
    record[3] = selectedColor.r;
    record[4] = selectedColor.g;
    record[5] = selectedColor.b;
    record[6] = secondColor.r;
    record[7] = secondColor.g;
    record[8] = secondColor.b;
    // The mandala's count takes the place of the fill type here, so this byte can only be read
    // knowing which kind of picture is open.
    record[9] = static_cast<unsigned char>(isMandala ? mandalaCount : fillType);
    // A pattern fill keeps its hue here in whole percents, as the player reads it back.
    const bool pattern = fillType > historyColorCount + 5;
    const long hue = std::lround(std::clamp(fillTextureHue, 0.0f, 1.0f) * 100);
    // Pattern hues occupy 100 to 200, so a hue of 0.25 is stored as 125. The clamp above keeps the
    // sum within one byte.
    record[10] = static_cast<unsigned char>(pattern ? 100 + hue : starLightNo);
    record[11] = fillOpacity;
    record[12] = static_cast<unsigned char>(penId);
    setBytesFloatValue(record + 16, pen ? pen->getPenSize(0) : 0.0f);
    eng::Sprite* sprite = strokeCanvas ? strokeCanvas->getCanvasSprite() : nullptr;
    record[20] = sprite ? sprite->getOpacity() : 0;
    record[21] = closeDrawingMode ? 1 : 0;
    record[22] = lineColorDrawingMode ? 1 : 0;
    record[23] = static_cast<unsigned char>(textureNo);
    record[24] = static_cast<unsigned char>(topperNo);

    // Each field keeps to its bits, so a value out of range never spills into its neighbour.
    const int pencilMin = pen ? static_cast<int>(pen->getSimulatePencilMinScale() * 100.0f) : 0;
    // Bit 0 is the gradient switch and bits 1 to 7 the pencil's minimum scale in percent. A scale
    // of 0.5 with the switch on gives 50 * 2 + 1 = 101.
    record[25] = static_cast<uint8_t>(bit(gradientCenterAtTouch, 0) | (pencilMin & 0x7f) << 1);
    // Stays null for every other pen, which leaves the preserve-edge bit at 0.
    auto* hollow = penId == kPreserveEdgePenId ? dynamic_cast<PenExHollow*>(pen) : nullptr;
    const int shake = strokeCanvas ? strokeCanvas->getShakeCorrection() : 0;
    // Shake correction sits in bits 3 to 5. A correction of 5 with both pencil simulations on and
    // no preserved edge gives 40 + 3 = 43.
    record[26] =
        static_cast<uint8_t>(bit(pen && pen->isDoSimulatePencilSize(), 0) |
                             bit(pen && pen->isDoSimulatePencilOpacity(), 1) |
                             bit(hollow && hollow->isPreserveEdgeEnabled(), 2) | (shake & 7) << 3);
    record[27] = 0;
    if (strokeCanvas && strokeCanvas->isTouchDrawBezier()) {
        const eng::Point& offset = strokeCanvas->getTouchDrawBezierPointOffset();
        const bool offsetOn = offset.x != 0 || offset.y != 0;
        // The curvature is stored plus one, so curvature 0 still differs from the plain 0 written
        // when curve drawing is off. Curvature 2 with a small, nonzero offset gives 3 + 16 + 32 =
        // 51.
        record[27] =
            static_cast<uint8_t>(((strokeCanvas->getTouchDrawBezierCurvature() + 1) & 0x0f) |
                                 bit(offsetOn, 4) | bit(bezierOffsetSmall, 5));
    }
}

void ColoringScene::addRecordReplayCmdCurrentStatus() {
    // The list is dereferenced directly below, so this recorder needs its own guard; those built
    // on newRecordReplayCmd get it there.
    if (!isRecordingReplay()) {
        return;
    }
    unsigned char* record = recordReplayData->getOneCurrentStatusNewCmd();
    fillCurrentStatusCmd(record);
    recordReplayData->addNewCmd(record);
}

void ColoringScene::addRecordSceneInitedCmd() {
    addRecordReplayCmdCurrentStatus();
    newRecordReplayCmd(ReplayCmdSceneReady);
    // The solid switch is a static of the pen class and has no place in the tool-state record, so
    // it travels in a record of its own.
    if (unsigned char* record = newRecordReplayCmd(ReplayCmdSalixLeafSolid)) {
        record[1] = PenExSalixLeaf::s_isSolid ? 1 : 0;
    }
}

// Recording and seeding both take their point from here, which keeps the seed in step with the
// stored coordinates. Without a touch or a stroke canvas the result is a default point.
eng::Point ColoringScene::recordedTouchPoint(eng::Touch* touch) const {
    if (!touch || !strokeCanvas) {
        return {};
    }
    const eng::Point p = strokeCanvas->convertTouchToNodeSpace(touch);
    return {std::round(p.x), std::round(p.y)};
}

void ColoringScene::addRecordReplayCmdTouch(int command, eng::Touch* touch, int id) {
    if (!isRecordingReplay()) {
        return;
    }
    // A touch record under another command byte would misframe every record after it.
    if (replayCmdSize(command) != kReplayTouchNewSize || !isPooledReplayCmd(command)) {
        eng::log("addRecordReplayCmdTouch: %d is not a touch command", command);
        return;
    }
    unsigned char* record = recordReplayData->getOneTouchNewCmd();
    // The touch pool serves several commands, so the command byte is set on each use.
    record[0] = static_cast<unsigned char>(command);
    const eng::Point p = recordedTouchPoint(touch);
    setBytesInt16Value(record + 2, toInt16(p.x));
    setBytesInt16Value(record + 4, toInt16(p.y));
    setBytesInt32Value(record + 8, id);
    recordReplayData->addNewCmd(record);
}

void ColoringScene::addRecordReplayCmdTouchAble(eng::Touch* touch, int id, int command) {
    addRecordReplayCmdCurrentStatus();
    addRecordReplayCmdTouch(command, touch, id);
}

void ColoringScene::addRecordReplayCmdTouchMoving(eng::Touch* touch, int id) {
    addRecordReplayCmdTouch(ReplayCmdTouchMovedNew, touch, id);
}

void ColoringScene::addRecordReplayCmdTouchEnded(eng::Touch* touch, int id, int command) {
    addRecordReplayCmdTouch(command, touch, id);
}

void ColoringScene::addRecordReplayCmdClearUndo() {
    newRecordReplayCmd(ReplayCmdClearUndo);
}

void ColoringScene::addRecordReplayCmdPauseTouchDrawing() {
    if (isRecordingReplay()) {
        recordReplayData->addNewCmd(recordReplayData->getOnePauseDrawingCmd());
    }
}

void ColoringScene::addRecordReplayCmdResumeTouchDrawing() {
    newRecordReplayCmd(ReplayCmdResumeDrawing);
}

void ColoringScene::addRecordReplayCmdPushUndo() {
    newRecordReplayCmd(ReplayCmdPushUndo);
}

void ColoringScene::addRecordReplayCmdUndo() {
    newRecordReplayCmd(ReplayCmdUndo);
}

void ColoringScene::addRecordReplayCmdRedo() {
    newRecordReplayCmd(ReplayCmdRedo);
}

void ColoringScene::addRecordReplayCmdClearCanvas() {
    newRecordReplayCmd(ReplayCmdClearDefaultCanvas);
}

void ColoringScene::addRecordReplayCmdFill(const eng::Point& point) {
    if (unsigned char* record = newRecordReplayCmd(ReplayCmdFillCanvas)) {
        // Fill points are truncated where touches are rounded: 99.7 is stored as 99 here but as
        // 100 in a touch record.
        setBytesInt16Value(record + 2, toInt16(std::trunc(point.x)));
        setBytesInt16Value(record + 4, toInt16(std::trunc(point.y)));
    }
}

void ColoringScene::addRecordReplayCmdTopper(int command, eng::Node* sticker, int number) {
    // The list position is the sticker's only identity in the record, so playback relies on its
    // own list having the same order at this point. It also means the call must come while the
    // sticker is still listed.
    const auto found = std::find(stickers.begin(), stickers.end(), sticker);
    if (!sticker || found == stickers.end()) {
        return;
    }
    unsigned char* record = newRecordReplayCmd(command);
    if (!record) {
        return;
    }
    record[1] = static_cast<unsigned char>(found - stickers.begin());
    record[2] = static_cast<unsigned char>(number);
    setBytesInt16Value(record + 4, toInt16(std::trunc(sticker->getPosition().x)));
    setBytesInt16Value(record + 6, toInt16(std::trunc(sticker->getPosition().y)));
    setBytesFloatValue(record + 8, sticker->getScaleX());
    setBytesFloatValue(record + 12, sticker->getRotation());
    auto* sprite = dynamic_cast<eng::Sprite*>(sticker);
    // A node that is not a sprite is recorded as unflipped.
    record[16] = sprite && sprite->isFlipX() ? 1 : 0;
}

// The parameter maxUndo hides the scene's member of the same name, so the caller's value is what
// gets stored.
void ColoringScene::addRecordReplayCmdCanvasSize(int width, int height, int maxUndo,
                                                 int maxLayers) {
    if (unsigned char* record = newRecordReplayCmd(ReplayCmdCanvasSize)) {
        setBytesInt16Value(record + 4, static_cast<int16_t>(width));
        record[6] = static_cast<unsigned char>(maxLayers);
        record[7] = static_cast<unsigned char>(maxUndo);
        setBytesInt16Value(record + 8, static_cast<int16_t>(height));
    }
}

void ColoringScene::addRecordReplayCmdAppVersion(int version, int value) {
    if (unsigned char* record = newRecordReplayCmd(ReplayCmdSessionStart)) {
        setBytesInt32Value(record + 4, version);
        setBytesInt32Value(record + 8, value);
    }
}

void ColoringScene::restartRecordReplayData() {
    // Emptying has to come first, since it would also drop the records added below.
    clearRecordReplayCmd();
    addRecordReplayCmdClear();
    addRecordSceneInitedCmd();
}

// Works without a recording, because a replay has no list yet must reach the same seed. Two
// strokes with equal hashed settings and the same starting point therefore draw the same random
// numbers.
void ColoringScene::seedRandomForStroke(const eng::Point& touchPoint) {
    unsigned char status[kReplayCurrentStatusNewSize] = {};
    fillCurrentStatusCmd(status);
    unsigned char point[4];
    setBytesInt16Value(point, toInt16(std::round(touchPoint.x)));
    setBytesInt16Value(point + 2, toInt16(std::round(touchPoint.y)));
    // Tool mode, colour, pen id and pen size, as the tool-state record holds them.
    uint32_t hash = hashBytes(status + 1, 1, kHashBasis);
    hash = hashBytes(status + 3, 3, hash);
    hash = hashBytes(status + 12, 1, hash);
    hash = hashBytes(status + 16, 4, hash);
    hash = hashBytes(point, sizeof point, hash);
    // Both generators get the same seed, so drawing code may use either one.
    eng::Random::instance().seed(hash);
    TZUtils::seedRandomInt(hash);
}

void ColoringScene::seedRandomForStroke(eng::Touch* touch) {
    seedRandomForStroke(recordedTouchPoint(touch));
}
