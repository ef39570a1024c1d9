/*
 * The pen's drawing modes are switched here: five shapes held by strokeCanvas, and two scene flags
 * for colouring inside the lines and colouring the lines themselves. Shape changes go through
 * switchCanvasShapeMode, which alters the canvas and, outside a replay, also shows the tip,
 * updates the strip and writes the record. togglePenDrawingMode handles the strip's items and
 * decides which modes may be combined. playDrawingModeRecord calls the same enter and exit
 * methods, relying on isReplaying to keep them from recording again.
 */
#include "coloring/coloring_scene.h"

#include "app/utils/tz_utils.h"
#include "coloring/core/coloring_texts.h"
#include "coloring/saving/replay_commands.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/pen/tz_pen.h"
#include "toolkit/nodes/tz_layer.h"

#include "engine/core/log.h"
#include "engine/scene/action_ease.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"

#include <cmath>
#include <utility>

namespace {

// Offsets from B = historyColorCount of the pen strip's mode items.
constexpr int kInsideLinesItem = 1;
constexpr int kLineColourItem = 2;
constexpr int kStraightLineItem = 24;
constexpr int kRectItem = 25;
constexpr int kCircleItem = 26;
constexpr int kCurveItem = 27;
constexpr int kPolygonItem = 28;

// The curve point offset's distances in 768-wide canvas points.
constexpr float kSmallBezierOffset = 10;
constexpr float kLargeBezierOffset = 30;
// The small offset is chosen once the colouring layer's zoom passes this over canvasScale.
constexpr float kBezierOffsetScreenLimit = 5;

constexpr float kLightBarSeconds = 1;
constexpr uint8_t kLightBarOpacity = 100;
constexpr int kLightBarZ = 1;

// By CanvasShapeMode: the records of its enter and leave and the tip of its enter.
struct ShapeModeFacts {
    int onCommand, offCommand;
    const char *en, *zh, *ja;
};
// The rows are indexed by the numeric value of CanvasShapeMode and must keep that enum's order:
// straight line, curve, polygon, rectangle, circle.
constexpr ShapeModeFacts kShapeModes[] = {
    {ReplayCmdEnterStraightLine, ReplayCmdExitStraightLine, "Straight-Line", "直线", "直線"},
    {ReplayCmdEnterBezier, ReplayCmdExitBezier, "Curve", "曲线", "曲線"},
    {ReplayCmdEnterPolygon, ReplayCmdExitPolygon, "Polygon", "多边形", "多角形"},
    {ReplayCmdEnterRect, ReplayCmdExitRect, "Rectangle", "矩形", "長方形"},
    {ReplayCmdEnterCircle, ReplayCmdExitCircle, "Circle", "圆形", "円"}};

const char* freeModeText() {
    return inInterfaceLanguage("Free mode", "自由模式", "フリーモード");
}

} // namespace

bool ColoringScene::willEnterCanvasSpecialMode() {
    // These four pens are not carried into a shape mode; the normal pen replaces them, and the
    // strip's selection is refreshed to match. Other pens stay as they are.
    if (penId == kGlowPenId || penId == kSalixLeafPenId || penId == kBlurToolPenId ||
        penId == kLayerBucketPenId) {
        enterPenMode(kNormalPenId);
        refreshPenSelectedStatus();
    }
    return true;
}

bool ColoringScene::isCanvasShapeModeOn(CanvasShapeMode mode) const {
    // Without a canvas each shape counts as off. The scene keeps no flag of its own for shapes, so
    // the canvas is the one source to ask.
    if (!strokeCanvas) {
        return false;
    }
    switch (mode) {
    case CanvasShapeMode::StraightLine:
        // Curve and polygon share one canvas query; true asks for the curve and false for the
        // polygon.
        return strokeCanvas->isTouchDrawStraightLine();
    case CanvasShapeMode::Curve:
        return strokeCanvas->isTouchDrawBezier(true);
    case CanvasShapeMode::Polygon:
        return strokeCanvas->isTouchDrawBezier(false);
    case CanvasShapeMode::Rect:
        return strokeCanvas->isTouchDrawRectMode();
    case CanvasShapeMode::Circle:
        return strokeCanvas->isTouchDrawCircleMode();
    }
    return false;
}

void ColoringScene::switchCanvasShapeMode(CanvasShapeMode mode, bool on, bool tip) {
    // Asking for the state that already holds does nothing at all, so no tip is shown and no
    // record written for it.
    if (!strokeCanvas || isCanvasShapeModeOn(mode) == on) {
        return;
    }
    const bool bezier = mode == CanvasShapeMode::Curve || mode == CanvasShapeMode::Polygon;
    if (on) {
        // The pen is exchanged before the canvas changes, so the shape starts with a pen that is
        // allowed in it.
        willEnterCanvasSpecialMode();
    }
    switch (mode) {
    case CanvasShapeMode::StraightLine:
        strokeCanvas->setTouchDrawStraightLine(on);
        break;
    case CanvasShapeMode::Curve:
    case CanvasShapeMode::Polygon:
        strokeCanvas->setTouchDrawBezier(on, mode == CanvasShapeMode::Curve);
        break;
    case CanvasShapeMode::Rect:
        strokeCanvas->setTouchDrawRectMode(on);
        break;
    case CanvasShapeMode::Circle:
        strokeCanvas->setTouchDrawCircleMode(on);
        break;
    }
    // This stands before the replay return because it affects how strokes are drawn, so a replay
    // needs it as well.
    if (on && bezier) {
        setPenHollowPreserveEdgeOff();
    }
    // What follows is only for the live user: the tip, the strip with its toolbars, and the
    // record.
    if (isReplaying) {
        return;
    }
    // Only the curve and polygon may go without their tip.
    const ShapeModeFacts& facts = kShapeModes[static_cast<int>(mode)];
    if (tip || !bezier) {
        showTipInfo(on ? inInterfaceLanguage(facts.en, facts.zh, facts.ja) : freeModeText(), 1);
    }
    // The refresh reads the canvas state back instead of using the arguments, so it must come
    // after the switch above.
    refreshPenCanvasSpecialModeStatus();
    newRecordReplayCmd(on ? facts.onCommand : facts.offCommand);
}

void ColoringScene::enterCanvasStraightLineMode() {
    switchCanvasShapeMode(CanvasShapeMode::StraightLine, true, true);
}

void ColoringScene::exitCanvasStraightLineMode() {
    switchCanvasShapeMode(CanvasShapeMode::StraightLine, false, true);
}

void ColoringScene::enterCanvasBezierMode(bool tip) {
    switchCanvasShapeMode(CanvasShapeMode::Curve, true, tip);
}

void ColoringScene::exitCanvasBezierMode(bool tip) {
    switchCanvasShapeMode(CanvasShapeMode::Curve, false, tip);
}

void ColoringScene::enterCanvasPolygonMode(bool tip) {
    switchCanvasShapeMode(CanvasShapeMode::Polygon, true, tip);
}

void ColoringScene::exitCanvasPolygonMode(bool tip) {
    switchCanvasShapeMode(CanvasShapeMode::Polygon, false, tip);
}

void ColoringScene::enterCanvasRectMode(bool) {
    switchCanvasShapeMode(CanvasShapeMode::Rect, true, true);
}

void ColoringScene::exitCanvasRectMode(bool) {
    switchCanvasShapeMode(CanvasShapeMode::Rect, false, true);
}

void ColoringScene::enterCanvasCircleMode(bool) {
    switchCanvasShapeMode(CanvasShapeMode::Circle, true, true);
}

void ColoringScene::exitCanvasCircleMode(bool) {
    switchCanvasShapeMode(CanvasShapeMode::Circle, false, true);
}

void ColoringScene::exitCanvasAllSpecialMode() {
    // Shapes that are off return early, so only those really on produce a tip and an exit record.
    exitCanvasStraightLineMode();
    exitCanvasBezierMode(true);
    exitCanvasPolygonMode(true);
    exitCanvasRectMode(true);
    exitCanvasCircleMode(true);
}

void ColoringScene::restartCanvasBezierModeIfOn() {
    if (!strokeCanvas) {
        return;
    }
    if (strokeCanvas->isTouchDrawBezier(true)) {
        // Leaving silently and entering with a tip shows the mode's name without "Free mode"
        // before it. Outside a replay both the exit and the enter are recorded.
        exitCanvasBezierMode(false);
        enterCanvasBezierMode(true);
    } else if (strokeCanvas->isTouchDrawBezier(false)) {
        exitCanvasPolygonMode(false);
        enterCanvasPolygonMode(true);
    }
}

void ColoringScene::refreshPenCanvasSpecialModeStatus() {
    if (!strokeCanvas) {
        return;
    }
    const int base = historyColorCount;
    const bool curve = strokeCanvas->isTouchDrawBezier(true);
    const bool polygon = strokeCanvas->isTouchDrawBezier(false);
    const bool rect = strokeCanvas->isTouchDrawRectMode();
    const bool circle = strokeCanvas->isTouchDrawCircleMode();
    // Item numbers are relative to the recent colours at the head of the strip: with 10 of them,
    // the straight line is item 34 and the polygon item 38.
    setPenSubToolSelected(base + kStraightLineItem, strokeCanvas->isTouchDrawStraightLine());
    setPenSubToolSelected(base + kCurveItem, curve);
    setPenSubToolSelected(base + kPolygonItem, polygon);
    setPenSubToolSelected(base + kRectItem, rect);
    setPenSubToolSelected(base + kCircleItem, circle);
    // Curve and polygon share one toolbar, and the second argument tells it which of them is on.
    // Rectangle and circle share the other.
    showCanvasBezierToolbar(curve || polygon, curve);
    showRectCircleToolbar(rect || circle);
}

void ColoringScene::togglePenDrawingMode(PenDrawingModeItem mode) {
    switch (mode) {
    case PenDrawingModeItem::InsideLines:
        // Colouring the lines and colouring inside them exclude each other. The former is left
        // first, which also brings back the default layer; when it is off, the call does nothing.
        exitLineColorDrawingMode(true);
        if (closeDrawingMode) {
            exitCloseDrawingMode();
        } else {
            enterCloseDrawingMode();
        }
        return;
    case PenDrawingModeItem::LineColour: {
        // Inside-lines mode is left before the layer is checked, so it stays off even when the
        // line layer turns out to be invisible.
        exitCloseDrawingMode();
        if (lineColorDrawingMode) {
            exitLineColorDrawingMode(true);
            return;
        }
        const int line = getCanvasLayerInfoIndexByType(CanvasLayerTypeLine);
        // The index is negative when the picture has no line layer, so it must be tested before
        // layers is read.
        if (line >= 0 && layers[line].visible) {
            enterLineColorDrawingMode();
        } else {
            showTipInfo(inInterfaceLanguage("Drawing-Lines Layer invisible", "线稿图层不可见",
                                            "線画レイヤーが非表示です"),
                        1);
        }
        return;
    }
    default:
        break;
    }
    static constexpr std::pair<PenDrawingModeItem, CanvasShapeMode> kShapes[] = {
        {PenDrawingModeItem::StraightLine, CanvasShapeMode::StraightLine},
        {PenDrawingModeItem::Rectangle, CanvasShapeMode::Rect},
        {PenDrawingModeItem::Circle, CanvasShapeMode::Circle},
        {PenDrawingModeItem::Curve, CanvasShapeMode::Curve},
        {PenDrawingModeItem::Polygon, CanvasShapeMode::Polygon}};
    CanvasShapeMode shape = CanvasShapeMode::StraightLine;
    // The strip's items and the canvas shapes are separate enums, so they are matched by table
    // instead of by a cast. An item not in the table keeps the straight line.
    for (const auto& [item, canvasMode] : kShapes) {
        if (item == mode) {
            shape = canvasMode;
        }
    }
    // Curves and polygons cannot keep to the lines' regions.
    const bool bezier = shape == CanvasShapeMode::Curve || shape == CanvasShapeMode::Polygon;
    // Colouring the lines blocks all five shapes, while inside-lines mode blocks only curves and
    // polygons. A rectangle can therefore still be switched on inside the lines.
    if (lineColorDrawingMode || (bezier && closeDrawingMode)) {
        showTipInfo(inInterfaceLanguage("Disabled", "不可用", "使用できません"), 1);
        return;
    }
    switchCanvasShapeMode(shape, !isCanvasShapeModeOn(shape), true);
}

void ColoringScene::setCanvasDrawingTouchDrawBezierOffset(bool on, bool small) {
    if (!strokeCanvas) {
        return;
    }
    // Switching off zeroes the offset but leaves bezierOffsetSmall at the last choice.
    if (!on) {
        strokeCanvas->setTouchDrawBezierPointOffset({0, 0});
        return;
    }
    bezierOffsetSmall = small;
    // At a canvasScale of 1.25 the small distance is 12.5, and truncation gives (-12, 12).
    // Rounding down would give -13 and 12, so the two axes would differ.
    const float distance = (small ? kSmallBezierOffset : kLargeBezierOffset) * canvasScale;
    strokeCanvas->setTouchDrawBezierPointOffset({std::trunc(-distance), std::trunc(distance)});
}

void ColoringScene::setCanvasDrawingTouchDrawBezierOffsetByCanvasScale(bool on) {
    const float layerScale = coloringLayer ? coloringLayer->getScale() : 1;
    // At a canvasScale of 2 the limit is 5 / 2 = 2.5, so zoom 3 picks the small offset and zoom 2
    // the large one. The first test guards the division; without a colouring layer the zoom counts
    // as 1.
    const bool small = canvasScale > 0 && kBezierOffsetScreenLimit / canvasScale < layerScale;
    setCanvasDrawingTouchDrawBezierOffset(on, small);
}

void ColoringScene::setCanvasDrawingRectCircleSolid(bool solid) {
    if (strokeCanvas) {
        strokeCanvas->setDrawRectCircleAsSolid(solid);
    }
    // Byte 0 of a record is its command and byte 1 carries the setting, which
    // playDrawingModeRecord reads back. The pointer can be null, and then there is nothing to
    // write.
    if (unsigned char* record = newRecordReplayCmd(ReplayCmdDrawingRectCircleSolid)) {
        record[1] = solid ? 1 : 0;
    }
}

void ColoringScene::enterCloseDrawingMode() {
    if (closeDrawingMode) {
        return;
    }
    // The shapes are left first, so their "Free mode" tips are requested before this mode's own
    // tip. A rectangle, circle or straight line may be switched on again afterwards.
    exitCanvasAllSpecialMode();
    closeDrawingMode = true;
    showTipInfo(
        inInterfaceLanguage("Color-inside-the-lines mode", "线内涂色模式", "線の内側塗りモード"),
        1);
    // The bar rises when a mode is entered and falls when it is left.
    playLightBarAni(false);
    if (isReplaying) {
        return;
    }
    TZUtils::umengEvent1("PenType", "InsideLinesMode");
    setPenSubToolSelected(historyColorCount + kInsideLinesItem, true);
}

void ColoringScene::exitCloseDrawingMode() {
    if (!closeDrawingMode) {
        return;
    }
    closeDrawingMode = false;
    showTipInfo(freeModeText(), 1);
    playLightBarAni(true);
    if (!isReplaying) {
        setPenSubToolSelected(historyColorCount + kInsideLinesItem, false);
    }
}

void ColoringScene::enterLineColorDrawingMode() {
    if (lineColorDrawingMode) {
        return;
    }
    exitCanvasAllSpecialMode();
    lineColorDrawingMode = true;
    showTipInfo(inInterfaceLanguage("Coloring-the-lines mode", "线稿涂色模式", "線画塗りモード"),
                1);
    playLightBarAni(false);
    if (!isReplaying) {
        TZUtils::umengEvent1("PenType", "DrawingLineColorMode");
        setPenSubToolSelected(historyColorCount + kLineColourItem, true);
        // The pen tool has to be active before the pen is checked and adjusted below.
        if (toolMode != kToolPen) {
            onBottomToolsClick("pen");
        }
        // These two pens are not used for colouring the lines; the blur pen takes their place.
        if (penId == kLayerBucketPenId || penId == kHollowPenId) {
            selectPenTool(kBlurPenId);
        }
        // The pen is fetched only after the possible tool and pen changes, so the one now in use
        // keeps its size and gets full opacity, 255.
        if (TZPen* pen = strokeCanvas ? strokeCanvas->getPen() : nullptr) {
            setPenNewPenSizeAndOpacity(pen->getPenSize(), 255, true, true);
            showPenSizeAndOpacitySliderBar(true, true);
        }
    }
    // A replay needs this part too, since strokes must land on the line layer. A missing layer, or
    // a canvas that is not a TZCanvas, leaves the previous target in place.
    const int line = getCanvasLayerInfoIndexByType(CanvasLayerTypeLine);
    if (auto* canvas = line < 0 ? nullptr : dynamic_cast<TZCanvas*>(layers[line].canvas)) {
        currentLayerIndex = line;
        targetCanvas = canvas;
        setAllCanvasRenderCacheDirty(false);
        showSelectedCanvasLayerNameInfo();
    }
}

void ColoringScene::exitLineColorDrawingMode(bool backToDefaultLayer) {
    if (!lineColorDrawingMode) {
        return;
    }
    // Cleared before the calls below, so that a call back into this method would return at once.
    lineColorDrawingMode = false;
    showTipInfo(inInterfaceLanguage("Normal mode", "普通模式", "通常モード"), 1);
    playLightBarAni(true);
    setPenSubToolSelected(historyColorCount + kLineColourItem, false);
    // With false, currentLayerIndex and targetCanvas stay on the line layer, and choosing the next
    // layer is left to the caller.
    if (backToDefaultLayer) {
        selectDefaultPaintLayer();
    }
}

void ColoringScene::playLightBarAni(bool downward) {
    if (isReplaying) {
        return;
    }
    eng::Sprite* bar = eng::Sprite::create(kLightBarFile);
    if (!bar) {
        eng::log("playLightBarAni: no image %s", kLightBarFile);
        return;
    }
    const eng::Size size = bar->getContentSize();
    // Only the width is stretched, to span the visible area: an image 512 wide on a view 1024 wide
    // gets scale 2. The test keeps an empty image from dividing by zero.
    if (size.width > 0) {
        bar->setScaleX(visibleRect.size.width / size.width);
    }
    bar->setOpacity(kLightBarOpacity);
    const float x = visibleRect.getMidX();
    // Half the height beyond each edge hides the bar fully at both ends. With height 40 and a
    // visible top of 1000, it travels between y -20 and 1020.
    const eng::Point above{x, visibleRect.getMaxY() + size.height / 2};
    const eng::Point below{x, -size.height / 2};
    bar->setPosition(downward ? above : below);
    addChild(bar, kLightBarZ);
    // The bar removes itself after its run and no pointer to it is kept, so a quick second change
    // simply adds another bar.
    bar->runAction(eng::Sequence::createWithTwoActions(
        eng::EaseSineIn::create(eng::MoveTo::create(kLightBarSeconds, downward ? below : above)),
        eng::RemoveSelf::create()));
}

void ColoringScene::playDrawingModeRecord(const unsigned char* record) {
    // isReplaying must be set by now; otherwise the shape methods below would write new records
    // for the ones being played.
    switch (record[0]) {
    case ReplayCmdEnterStraightLine:
        enterCanvasStraightLineMode();
        break;
    case ReplayCmdExitStraightLine:
        exitCanvasStraightLineMode();
        break;
    case ReplayCmdEnterBezier:
        enterCanvasBezierMode(false);
        break;
    case ReplayCmdExitBezier:
        exitCanvasBezierMode(false);
        break;
    case ReplayCmdEnterPolygon:
        enterCanvasPolygonMode(false);
        break;
    case ReplayCmdExitPolygon:
        exitCanvasPolygonMode(false);
        break;
    case ReplayCmdEnterRect:
        enterCanvasRectMode(false);
        break;
    case ReplayCmdExitRect:
        exitCanvasRectMode(false);
        break;
    case ReplayCmdEnterCircle:
        enterCanvasCircleMode(false);
        break;
    case ReplayCmdExitCircle:
        exitCanvasCircleMode(false);
        break;
    case ReplayCmdShowControlPoints:
    case ReplayCmdHideControlPoints:
        // Both commands end in one call, with the command itself giving the on or off value.
        if (strokeCanvas) {
            strokeCanvas->setTouchDrawBezierShowPointEnabled(record[0] ==
                                                             ReplayCmdShowControlPoints);
        }
        break;
    case ReplayCmdDrawingRectCircleSolid:
        setCanvasDrawingRectCircleSolid(record[1] != 0);
        break;
    default:
        // An unknown command is logged and passed over, so it does not end the replay here.
        eng::log("replay: command %d is no drawing-mode record, skipped", record[0]);
        break;
    }
}
