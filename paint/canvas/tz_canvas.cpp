// TZCanvas: creation, size, pen, scene membership, settings and handlers.
#include "paint/canvas/tz_canvas.h"

#include "app/utils/tz_utils.h"

#include "engine/core/log.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/texture2d.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch_node.h"
#include "engine/scene/director.h"

#include <algorithm>

bool TZCanvas::s_globalSimulatePencilFixBug216 = true;

namespace {
// Drawing order of the children, lowest first: the main render, the continuous-line render over
// it, the two double-pen renders, and the pen on top.
constexpr int kZRender = 0;
constexpr int kZTempRender = 10;
constexpr int kZPenRender1 = 98;
constexpr int kZPenRender2 = 99;
constexpr int kZPen = 100;
} // namespace

TZCanvas* TZCanvas::create() {
    return eng::create<TZCanvas>();
}

TZCanvas::TZCanvas() {
    setHowManyTouchSmoothPointsStartDraw(3);
}

// Out of line: the handles release types the header only declares.
TZCanvas::~TZCanvas() = default;

bool TZCanvas::init() {
    if (!TZLayer::init()) {
        return false;
    }
    TZUtils::randomize();
    return true;
}

// The two flags record what was really registered. handlesTouchDraw or bezierMarkerFile may change
// while the canvas is in the scene, and onExit must undo exactly what was done here, so it tests
// the flags and not the settings.
void TZCanvas::onEnter() {
    TZLayer::onEnter();
    if (handlesTouchDraw) {
        eng::Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(
            this, touchDrawPriority, touchDrawSwallowsTouches);
        m_touchDrawRegistered = true;
    }
    if (!bezierMarkerFile.empty()) {
        scheduleUpdate();
        m_markerUpdateScheduled = true;
    }
}

void TZCanvas::onExit() {
    if (m_markerUpdateScheduled) {
        unscheduleUpdate();
        m_markerUpdateScheduled = false;
    }
    if (m_touchDrawRegistered) {
        eng::Director::getInstance()->getTouchDispatcher()->removeDelegate(this);
        m_touchDrawRegistered = false;
    }
    TZLayer::onExit();
}

TZCanvasRender* TZCanvas::_newRenderObj() {
    return TZCanvasRender::create(canvasWidth, canvasHeight);
}

// The render comes back centred but not yet in the node tree. The caller adds it as a child, and
// that is what keeps it alive.
TZCanvasRender* TZCanvas::_createRender() {
    TZCanvasRender* created = _newRenderObj();
    if (created) {
        centreRender(created);
    }
    return created;
}

// Position has to refer to the centre anchor, so ignoring the anchor is switched off first. The
// halves are integer divisions, which keep the centre on a whole number: a width of 1025 gives
// 512, not 512.5.
void TZCanvas::centreRender(TZCanvasRender* target) const {
    target->ignoreAnchorPointForPosition(false);
    target->setAnchorPoint(eng::Point(0.5f, 0.5f));
    target->setPosition(
        eng::Point(static_cast<float>(canvasWidth / 2), static_cast<float>(canvasHeight / 2)));
}

void TZCanvas::setCanvasSize(int width, int height, bool /*flag*/) {
    // An unchanged size keeps the drawing. Past this point it is gone, since the old render is
    // removed and nothing is copied into the new one.
    if (width == canvasWidth && height == canvasHeight) {
        return;
    }
    canvasWidth = width;
    canvasHeight = height;
    touchDrawRect = eng::Rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    setContentSize(eng::Size(static_cast<float>(width), static_cast<float>(height)));
    // The saved program is the old sprite's; the new sprite's own is saved when the blend
    // shader is put on it again below.
    savedSpriteShader.reset();
    if (render) {
        removeChild(render, true);
        render = nullptr;
    }
    // A temporary render of the old size would no longer fit the canvas.
    if (tempRender) {
        removeChild(tempRender, true);
        tempRender = nullptr;
    }
    // The loop goes over the addresses of the members, so that it can null the members themselves;
    // a pointer left behind would dangle once the child is removed. These renders and the
    // temporary one are not made again here: createPenRender and createTempRender make them when
    // next called.
    for (TZCanvasRender** slot : {&penRender1, &penRender2}) {
        if (*slot) {
            removeChild(*slot, true);
            *slot = nullptr;
        }
    }
    render = _createRender();
    if (!render) {
        eng::log("TZCanvas: no render texture of %d x %d", width, height);
        return;
    }
    addChild(render, kZRender);
    // Hands the stored settings back in, to put the blend shader on the new sprite. With a dual
    // brush the dual-brush texture is still that of the old size here, until initDualBrushRender
    // below replaces it, so that step has to come after this one.
    if (canvasBlendMode != kCanvasBlendNone) {
        setCanvasBlendTexture(canvasBlendMode, blendTexture.get(), dualBrushTexture.get(),
                              blendParam1, blendParam2, blendParamColor);
    }
    // A dual brush drew into the old render: it moves to the new one with a render of the new
    // size and sets its blend shader up again.
    if (pen && pen->isDualBrush()) {
        pen->initDualBrushRender();
    }
}

eng::Size TZCanvas::getCanvasSize() const {
    return eng::Size(static_cast<float>(canvasWidth), static_cast<float>(canvasHeight));
}

// Null until setCanvasSize has made a render, so callers must test the result.
eng::Sprite* TZCanvas::getCanvasSprite() const {
    return render ? render->getSprite() : nullptr;
}

void TZCanvas::setRenderTextureFilter(GLenum minFilter, GLenum magFilter) {
    if (render) {
        render->setTextureFilter(minFilter, magFilter);
    }
}

// Without a render both references are left untouched, so the caller should give them values
// beforehand.
void TZCanvas::getRenderTextureFilter(GLenum& minFilter, GLenum& magFilter) const {
    if (render) {
        render->getTextureFilter(minFilter, magFilter);
    }
}

bool TZCanvas::saveToFile(const std::string& path) {
    return render && render->saveToFile(path);
}

// The node tree owns the pen and the member is a plain pointer. The new pen is retained before the
// old one is removed, so that nothing released by the removal can free it, and let go again once
// addChild holds it. Null is allowed and leaves the canvas without a pen.
void TZCanvas::setPen(TZPen* newPen) {
    if (newPen == pen) {
        return;
    }
    if (newPen) {
        newPen->retain();
    }
    if (pen) {
        pen->removeFromParentAndCleanup(true);
    }
    pen = newPen;
    if (pen) {
        // This has to come before initDualBrushRender, which finds the canvas through the pen's
        // parent and does nothing without one.
        addChild(pen, kZPen);
        pen->release();
    }
    // A dual brush sets the blend mode it needs itself; a plain pen shows the canvas as is.
    if (pen && pen->isDualBrush()) {
        pen->initDualBrushRender();
    } else if (canvasBlendMode != kCanvasBlendNone) {
        setCanvasBlendTexture(kCanvasBlendNone, nullptr, nullptr, blendParam1, blendParam2,
                              blendParamColor);
    }
}

// Does nothing when the render already exists, so its contents survive repeated calls;
// recreateTempRender is the way to get a fresh one.
void TZCanvas::createTempRender() {
    if (tempRender || canvasWidth <= 0 || canvasHeight <= 0) {
        return;
    }
    // A plain render texture whatever _newRenderObj makes: it is merged by an ordinary visit.
    tempRender = TZCanvasRender::create(canvasWidth, canvasHeight);
    if (!tempRender) {
        eng::log("TZCanvas: no continuous-line render of %d x %d", canvasWidth, canvasHeight);
        return;
    }
    centreRender(tempRender);
    // Hidden, so that the ordinary visit of the scene passes over it.
    tempRender->setVisible(false);
    addChild(tempRender, kZTempRender);
}

void TZCanvas::recreateTempRender() {
    if (tempRender) {
        removeChild(tempRender, true);
        tempRender = nullptr;
    }
    createTempRender();
}

void TZCanvas::createPenRender() {
    if (penRender1 || canvasWidth <= 0 || canvasHeight <= 0) {
        return;
    }
    TZCanvasRender* first = TZCanvasRender::create(canvasWidth, canvasHeight);
    TZCanvasRender* second = TZCanvasRender::create(canvasWidth, canvasHeight);
    // Both or neither: the members are set only when the two renders exist. That is why the test
    // of penRender1 alone, at the top, speaks for the pair.
    if (!first || !second) {
        eng::log("TZCanvas: no double-pen renders of %d x %d", canvasWidth, canvasHeight);
        return;
    }
    penRender1 = first;
    penRender2 = second;
    centreRender(penRender1);
    centreRender(penRender2);
    penRender1->setVisible(false);
    penRender2->setVisible(false);
    addChild(penRender1, kZPenRender1);
    addChild(penRender2, kZPenRender2);
}

void TZCanvas::recreatePenRender() {
    for (TZCanvasRender** slot : {&penRender1, &penRender2}) {
        if (*slot) {
            removeChild(*slot, true);
            *slot = nullptr;
        }
    }
    createPenRender();
}

// Also puts the draw mode back to free, so another mode has to be chosen after this call, not
// before it.
void TZCanvas::setTouchDrawEnabled(bool enabled, bool inTempRender, bool smooth, bool clickOnly) {
    touchDrawEnabled = enabled;
    continuousLineInTempRender = inTempRender;
    smoothTouchPoints = smooth;
    touchDrawClickOnly = clickOnly;
    touchDrawMode = kModeFree;
}

// Limits the start count to 3 to 5 and derives how many points are kept, which is always fewer.
// For example, 2 gives 3 and 2, 4 gives 4 and 2, and both 5 and 9 give 5 and 3.
void TZCanvas::setHowManyTouchSmoothPointsStartDraw(int n) {
    if (n > 5) {
        smoothStartCount = 5;
        smoothKeepCount = 3;
        return;
    }
    smoothStartCount = std::max(n, 3);
    smoothKeepCount = n == 5 ? 3 : 2;
}

void TZCanvas::setShakeCorrection(int level) {
    level = std::clamp(level, 1, 5);
    if (level == shakeCorrection) {
        return;
    }
    shakeCorrection = level;
    // The buffer only grows. Going from level 5 to 2 leaves five entries, so the number of points
    // to use must come from shakeCorrection and not from the size of shakePoints.
    if (shakePoints.size() < static_cast<size_t>(level)) {
        shakePoints.resize(static_cast<size_t>(level));
    }
}

// Switching the mode off while a manual batch is open completes that batch first, between
// beginDraw and endDraw. The flag is stored last, so those calls still run with the old setting.
void TZCanvas::setOneTouchDrawOnce(bool once) {
    if (oneTouchDrawOnce && !once && pen && pen->isBatchDrawManual()) {
        beginDraw();
        pen->completeBatchDrawManual();
        endDraw();
    }
    oneTouchDrawOnce = once;
}

// The undo and touch handlers are invoked on the one callbackTarget, not on a target of their own,
// so the setters from here to setOnUndoChanged should all be given the same object.
void TZCanvas::setOnTouchDrawAble(eng::Object* target, SEL_TZCanvasDrawAble handler) {
    setHandler(target, touchDrawAbleHandler, handler);
}

void TZCanvas::setOnTouchDrawBegan(eng::Object* target, SEL_TZCanvasTouch handler) {
    setHandler(target, touchDrawBeganHandler, handler);
}

void TZCanvas::setOnTouchDrawBeganAfter(eng::Object* target, SEL_TZCanvasTouch handler) {
    setHandler(target, touchDrawBeganAfterHandler, handler);
}

void TZCanvas::setOnTouchDrawEnd(eng::Object* target, SEL_TZCanvasTouch handler) {
    setHandler(target, touchDrawEndHandler, handler);
}

void TZCanvas::setOnTouchDrawing(eng::Object* target, SEL_TZCanvasTouch handler) {
    setHandler(target, touchDrawingHandler, handler);
}

void TZCanvas::setOnUndoChanged(eng::Object* target, SEL_TZCanvasUndo handler) {
    setHandler(target, undoChangedHandler, handler);
}

// Independent of callbackTarget: the function carries its own context. Passing an empty one turns
// the notification off, as notifyTextureSwap tests it before the call.
void TZCanvas::setOnCanvasTextureSwap(std::function<void(eng::Node*)> handler) {
    onCanvasTextureSwap = std::move(handler);
}

const std::function<void(eng::Node*)>& TZCanvas::getOnCanvasTextureSwap() const {
    return onCanvasTextureSwap;
}

void TZCanvas::doEventUndoChanged(int kind) {
    if (callbackTarget && undoChangedHandler) {
        (callbackTarget->*undoChangedHandler)(this, kind);
    }
}

// Touch events go out through here, so an unset handler or a missing target is simply skipped and
// callers need no test of their own.
void TZCanvas::callTouchHandler(SEL_TZCanvasTouch handler, eng::Touch* touch, int value) {
    if (callbackTarget && handler) {
        (callbackTarget->*handler)(this, touch, value);
    }
}

void TZCanvas::notifyTextureSwap() {
    if (onCanvasTextureSwap) {
        onCanvasTextureSwap(this);
    }
}
