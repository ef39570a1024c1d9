#pragma once
// TZCanvas: the surface every brush paints on. A toolkit layer that owns a render texture the
// picture's size in pixels (`render`, centred, z 0), shows it through the render texture's
// sprite, and carries the current pen as a child (z 100). Touches become pen calls through the
// canvas's own targeted touch delegate: acceptance, smoothing and curve fitting, shake
// correction, the pencil taper at the end of a stroke, and the straight line, rectangle and
// ellipse tools with thin previews.
//
// The canvas draws through the pen inside drawing passes (beginDraw, pen calls, endDraw) that
// bind `render`, or `tempRender` (z 10, created on first use) while a continuous line is kept
// apart. It can show its texture through one of the blend shaders, read its pixels back
// (through a pixel buffer object when the owner gives one) and take images in place of or
// into its texture.
//
// A dual brush (TZPenDualBrush) draws into the canvas's render and its own dual-brush render
// itself, so passes bind nothing for it and clears reach its render too. A double pen
// (TZPenDouble) draws a continuous line into penRender1 and penRender2 (z 98 and 99), merged
// through tempRender. In the bezier modes each touch places or grabs one point of a path,
// and the whole path is drawn again after every change, with markers on the canvas's parent.
//
// The undo history is the canvas's second base (TZCanvasHistory): the canvas reads its pixels
// back and uploads images for it, and when undo is on the whole canvas goes into the history
// as each stroke's touch begins.
//
// Main (GL) thread only.

#include "paint/canvas/tz_canvas_cc_touch.h"
#include "paint/canvas/tz_canvas_history.h"
#include "paint/canvas/tz_canvas_render.h"
#include "paint/pen/tz_pen.h"
#include "toolkit/nodes/tz_layer.h"

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/gl/gl.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {
class GLProgram;
class Image;
class Sprite;
class SpriteBatchNode;
class Texture2D;
} // namespace eng

// Member-function handlers, called on the canvas's one callbackTarget with the canvas.
// (canvas, touch, 0): may the touch start drawing?
using SEL_TZCanvasDrawAble = bool (eng::Object::*)(eng::Node*, eng::Touch*, int);
// (canvas, touch, 0 at touch began; milliseconds since the touch began while drawing;
// milliseconds the touch lasted at its end).
using SEL_TZCanvasTouch = void (eng::Object::*)(eng::Node*, eng::Touch*, int);
// (canvas, kind): 0 history cleared, 1 image added or redone, 2 image undone.
using SEL_TZCanvasUndo = void (eng::Object::*)(eng::Node*, int);

#define tzcanvasdrawable_selector(SELECTOR) static_cast<::SEL_TZCanvasDrawAble>(&SELECTOR)
#define tzcanvastouch_selector(SELECTOR) static_cast<::SEL_TZCanvasTouch>(&SELECTOR)
#define tzcanvasundo_selector(SELECTOR) static_cast<::SEL_TZCanvasUndo>(&SELECTOR)

// Fragment sources of the blend shaders, GLSL ES 1.00, premultiplied textures: the canvas
// texture on E_Texture0, the blend texture on u_blendTex, the dual-brush texture on
// u_dualBrushTex. A transparent texel divides by nothing: it yields 0.
extern const char* const canvas_shader_normal_frag;
extern const char* const canvas_shader_subtract_frag;
extern const char* const canvas_shader_subtract_darken_frag;
extern const char* const canvas_shader_subtract_linearheight_frag;
extern const char* const canvas_shader_salixleaf_solid_frag;

class TZCanvas : public TZLayer, public TZCanvasHistory {
public:
    enum CanvasBlendTextureMode : int32_t {
        kCanvasBlendNone = 0,
        kCanvasBlendNormal = 1,
        kCanvasBlendSubtract = 2,
        kCanvasBlendSubtractDarken = 3,
        kCanvasBlendSubtractLinearHeight = 4,
        // Has no program: refused like an unknown mode.
        kCanvasBlendSubtractOverlay = 5,
        kCanvasBlendSalixLeafSolid = 6,
    };

    // Touch draw modes.
    static constexpr int kModeFree = 0;
    static constexpr int kModeBezierCurve = 1;
    static constexpr int kModeBezierPolyline = 2;
    static constexpr int kModeStraightLine = 3;
    static constexpr int kModeRect = 4;
    static constexpr int kModeCircle = 5;

    // When a stroke's taper finds no weight to start from, it starts at the stroke's middle
    // (pictures of data version 216 and later); true until the colouring scene says otherwise.
    static bool s_globalSimulatePencilFixBug216;

    static TZCanvas* create();

    TZCanvas();
    ~TZCanvas() override;

    // The toolkit layer's init, then TZUtils::randomize(). No render texture until
    // setCanvasSize.
    bool init() override;
    // Registers the canvas's own targeted delegate when handlesTouchDraw, and schedules the
    // bezier marker update when a marker file is set.
    void onEnter() override;
    void onExit() override;
    // Refreshes the bezier markers.
    void update(float dt) override;

    // With handlesTouchDraw off, all four behave as the toolkit layer's.
    bool ccTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void ccTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void ccTouchEnded(eng::Touch* touch, eng::Event* event) override;
    // A cancelled touch ends its stroke exactly like a lifted finger.
    void ccTouchCancelled(eng::Touch* touch, eng::Event* event) override;

    // Creation and size.
    // A new render texture of the canvas size (autoreleased), or null.
    virtual TZCanvasRender* _newRenderObj();
    // _newRenderObj(), anchored at its centre and placed at the canvas centre.
    TZCanvasRender* _createRender();
    // Nothing when unchanged. Otherwise the size, touchDrawRect and the content size follow,
    // the old render textures go (their pixels are lost; tempRender is made again at the new
    // size when next needed) and a new `render` is made. The flag has no effect.
    virtual void setCanvasSize(int width, int height, bool flag = false);
    eng::Size getCanvasSize() const;
    int getCanvasWidth() const override { return canvasWidth; }
    int getCanvasHeight() const override { return canvasHeight; }
    // The main render texture and its sprite; null before the size is set.
    TZCanvasRender* getRender() const { return render; }
    eng::Sprite* getCanvasSprite() const;
    // The continuous-line render texture, or null before its first use.
    TZCanvasRender* getTempRender() const { return tempRender; }
    void setRenderTextureFilter(GLenum minFilter, GLenum magFilter);
    void getRenderTextureFilter(GLenum& minFilter, GLenum& magFilter) const;
    // The render texture's upright image as a file; false without one.
    bool saveToFile(const std::string& path);

    // Pen.
    // The old pen leaves the tree; the new one (or null) becomes a child at z 100. A dual
    // brush then gets its dual-brush render and sets the blend shader itself; a plain pen
    // takes the canvas's blend shader away.
    void setPen(TZPen* newPen);
    TZPen* getPen() const { return pen; }

    // Drawing passes. Without a pen, beginDraw and endDraw do nothing.
    void beginDraw();
    void endDraw();
    void beginDrawWithClear(float r, float g, float b, float a);
    // Colours are floats 0..1, premultiplied as the texture holds them. A dual brush's render
    // is cleared the same way.
    void clear(float r, float g, float b, float a);
    // As clear, by drawing one solid quad over the target with blending off.
    void clearByDraw(float r, float g, float b, float a);
    // For callers that visit nodes into the canvas.
    void beginRenderVisit();
    void beginRenderVisitWithClear(float r, float g, float b, float a);
    // Ends `render`; the flag is for subclasses.
    virtual void endRenderVisit(bool flag);

    // Pen drawing calls, forwarded as they are; callers bracket them in a drawing pass.
    void drawPoint(const eng::Point& point);
    void drawLine(const eng::Point& from, const eng::Point& to);
    void drawLine(const eng::Point* points, int count);
    void drawLine(const TZBezierPoint* points, int count);
    void drawBezier(const eng::Point& start, const eng::Point& control1, const eng::Point& control2,
                    const eng::Point& end, int startWeight, int endWeight);
    void drawBezier(const TZBezierPoint* points, int count);

    // The same with the engine's line primitives: width 2, the pen's colour opaque, blend
    // (ONE, ONE_MINUS_SRC_ALPHA). Every point drawn grows the pen's dirty rectangle; a cubic
    // gets as many pieces as the pen's calculateBezierSegments says. Need a pen.
    void prepareCCDraw();
    void completeCCDraw();
    void drawPointCCDraw(const eng::Point& point);
    void drawLineCCDraw(const eng::Point& from, const eng::Point& to);
    void drawLineCCDraw(const eng::Point* points, int count);
    void drawLineCCDraw(const TZBezierPoint* points, int count);
    void drawBezierCCDraw(const eng::Point& start, const eng::Point& control1,
                          const eng::Point& control2, const eng::Point& end, int startWeight,
                          int endWeight);
    void drawBezierCCDraw(const TZBezierPoint* points, int count);

    // Continuous lines. With a double pen, the flag false or continuousLineInTempRender set,
    // the line is drawn into tempRender (cleared and shown) and merged into `render` at its
    // end; a double pen draws into the two pen renders (cleared), which each pass merges into
    // tempRender.
    void beginContinuousLine(const eng::Point& point, bool flag);
    // flag true with continuousLineInTempRender: tempRender is hidden without merging. A
    // double pen gives its renders back at the end.
    void endContinuousLine(bool flag);
    void createTempRender();
    void recreateTempRender();
    // The two renders of a double pen (hidden, z 98 and 99), made once.
    void createPenRender();
    void recreatePenRender();
    TZCanvasRender* getPenRender1() const { return penRender1; }
    TZCanvasRender* getPenRender2() const { return penRender2; }

    // Bezier modes: 1 a curve of cubic segments through the points, 2 a polyline.
    // On: both point lists emptied and mode 1 (curve) or 2; off: free drawing, the lists kept.
    void setTouchDrawBezier(bool on, bool curve);
    bool isTouchDrawBezier(bool curve) const;
    bool isTouchDrawBezier() const;
    // A bezier mode with at least one point.
    bool isTouchDrawBezierBegan() const;
    // Move the last point to the redo list (or back) and draw the path again with the pen;
    // false outside a bezier mode or when there is nothing to move.
    bool undoBezierPoint();
    bool redoBezierPoint();
    void clearBezierRedo() { bezierRedoPoints.clear(); }
    bool isRedoBezierAble() const;
    // -1 (automatic tangents) .. 10 (tension 1.0), clamped.
    void setTouchDrawBezierCurvature(int curvature);
    int getTouchDrawBezierCurvature() const { return bezierCurvature; }
    // At least 2.
    void setTouchDrawBezierSelectPointRadius(int radius);
    int getTouchDrawBezierSelectPointRadius() const { return bezierSelectRadius; }
    // The marker image and z-order; shows the markers. The update that draws them is
    // scheduled when the canvas enters the scene with a marker file set, or at once when the
    // canvas is already in one.
    void setTouchDrawBezierShowPoint(const std::string& file, int zOrder);
    // Only while a marker file is set.
    void setTouchDrawBezierShowPointEnabled(bool on);
    bool isTouchDrawBezierShowPointEnabled() const { return bezierShowMarkers; }
    void setTouchDrawBezierPointOffset(const eng::Point& offset) { bezierPointOffset = offset; }
    const eng::Point& getTouchDrawBezierPointOffset() const { return bezierPointOffset; }
    const std::vector<TZBezierPoint>& getBezierPoints() const { return bezierPoints; }
    const std::vector<TZBezierPoint>& getBezierRedoPoints() const { return bezierRedoPoints; }
    int getBezierSelectedIndex() const { return bezierSelectedIndex; }
    // Null until the first update with a path.
    eng::SpriteBatchNode* getBezierMarkerBatch() const { return bezierMarkerBatch.get(); }
    // Clears the canvas and draws the whole path: with the pen, or (usePen false, never for a
    // dual brush) with the primitives.
    void drawCurrentTouchBezier(bool usePen);

    // Touch settings.
    // Also resets the mode to free drawing.
    void setTouchDrawEnabled(bool enabled, bool inTempRender, bool smooth, bool clickOnly);
    void setTouchDrawEnabled2(bool enabled) { touchDrawEnabled = enabled; }
    bool isTouchDrawEnabled() const { return touchDrawEnabled; }
    void setTouchDrawPriority(int priority) { touchDrawPriority = priority; }
    void setTouchDrawSwallowsTouches(bool swallows) { touchDrawSwallowsTouches = swallows; }
    void setHandlesTouchDraw(bool handles) { handlesTouchDraw = handles; }
    bool getHandlesTouchDraw() const { return handlesTouchDraw; }
    void setTouchDrawOutside(bool outside) { touchDrawOutside = outside; }
    void setDrawOnTouchEnded(bool draw) { drawOnTouchEnded = draw; }
    bool isDrawOnTouchEnded() const { return drawOnTouchEnded; }
    void setIsTouchDrawing(bool drawing) { touchDrawing = drawing; }
    bool isTouchDrawing() const { return touchDrawing; }
    const eng::Point& getLastTouchDrawingPoint() const { return lastTouchDrawingPoint; }
    const eng::Point& getTouchStartPoint() const { return touchStartPoint; }
    void setTouchDrawRect(const eng::Rect& rect) { touchDrawRect = rect; }
    const eng::Rect& getTouchDrawRect() const { return touchDrawRect; }
    void setTouchDrawOffset(const eng::Point& offset) { touchDrawOffset = offset; }
    const eng::Point& getTouchDrawOffset() const { return touchDrawOffset; }
    void setTouchDrawFlipY(bool flip) { touchDrawFlipY = flip; }
    void setTouchDrawClickOnly(bool clickOnly) { touchDrawClickOnly = clickOnly; }
    bool isTouchDrawClickOnly() const { return touchDrawClickOnly; }
    void setContinuousLineInTempRender(bool inTemp) { continuousLineInTempRender = inTemp; }
    bool isContinuousLineInTempRender() const { return continuousLineInTempRender; }
    // A TZCanvasCCTouch's canvasPoint unchanged, else the touch in the canvas's node space.
    eng::Point convertTouchToNodeSpace(eng::Touch* touch) const;

    void pauseTouchDraw() { touchDrawPaused = true; }
    void resumeTouchDraw() { touchDrawPaused = false; }
    bool isTouchDrawPaused() const { return touchDrawPaused; }

    // n above 5 gives S 5, K 3; otherwise S = max(n, 3), K 3 for 5, else 2.
    void setHowManyTouchSmoothPointsStartDraw(int n);
    int getSmoothStartCount() const { return smoothStartCount; }
    int getSmoothKeepCount() const { return smoothKeepCount; }
    // Level 1..5 (clamped); 1 is off.
    void setShakeCorrection(int level);
    int getShakeCorrection() const { return shakeCorrection; }
    bool isShakeCorrection() const { return shakeCorrection > 1; }

    // Switching it off while the pen's manual batch is open draws the batch.
    void setOneTouchDrawOnce(bool once);
    virtual bool getOneTouchDrawOnce() const { return oneTouchDrawOnce; }
    virtual bool getDrawRectCircleAsSolid() const { return drawRectCircleAsSolid; }
    virtual void setDrawRectCircleAsSolid(bool solid) { drawRectCircleAsSolid = solid; }

    // Modes: each switch sets its mode, or free drawing when off.
    void setTouchDrawStraightLine(bool on) { touchDrawMode = on ? kModeStraightLine : kModeFree; }
    void setTouchDrawRectMode(bool on) { touchDrawMode = on ? kModeRect : kModeFree; }
    void setTouchDrawCircleMode(bool on) { touchDrawMode = on ? kModeCircle : kModeFree; }
    bool isTouchDrawStraightLine() const { return touchDrawMode == kModeStraightLine; }
    bool isTouchDrawRectMode() const { return touchDrawMode == kModeRect; }
    bool isTouchDrawCircleMode() const { return touchDrawMode == kModeCircle; }
    void setTouchDrawDefault() { touchDrawMode = kModeFree; }
    int getTouchDrawMode() const { return touchDrawMode; }

    virtual bool getTouchDrawBezierFirstPointDrawLine() const { return bezierFirstPointDrawLine; }
    virtual void setTouchDrawBezierFirstPointDrawLine(bool on) { bezierFirstPointDrawLine = on; }
    virtual bool getTouchDrawBezierSupportSimulatePencil() const { return bezierSimulatePencil; }
    virtual void setTouchDrawBezierSupportSimulatePencil(bool on) { bezierSimulatePencil = on; }
    bool getUseOldUndoRedoLogic() const override { return useOldUndoRedoLogic; }
    virtual void setUseOldUndoRedoLogic(bool old) { useOldUndoRedoLogic = old; }

    // The fitted points of the current stroke (for the pencil taper).
    const std::vector<TZBezierPoint>& getStrokePoints() const { return strokePoints; }
    int getStrokePointCount() const { return strokePointCount; }

    // Handlers: a non-null target replaces callbackTarget (null keeps it); the member function
    // goes into its slot. A handler runs only while callbackTarget is set.
    void setOnTouchDrawAble(eng::Object* target, SEL_TZCanvasDrawAble handler);
    void setOnTouchDrawBegan(eng::Object* target, SEL_TZCanvasTouch handler);
    void setOnTouchDrawBeganAfter(eng::Object* target, SEL_TZCanvasTouch handler);
    void setOnTouchDrawEnd(eng::Object* target, SEL_TZCanvasTouch handler);
    void setOnTouchDrawing(eng::Object* target, SEL_TZCanvasTouch handler);
    void setOnUndoChanged(eng::Object* target, SEL_TZCanvasUndo handler);
    // Called with the canvas whenever the GL texture behind `render` is replaced.
    virtual void setOnCanvasTextureSwap(std::function<void(eng::Node*)> handler);
    virtual const std::function<void(eng::Node*)>& getOnCanvasTextureSwap() const;
    void doEventUndoChanged(int kind) override;

    // Blend shaders. Modes 1 to 4 and 6 show the canvas texture through their program with
    // the blend texture on unit 2 and the dual-brush texture on unit 3; 0 (or above 6) gives
    // the sprite its own program back. Mode 5, and a mode without a blend texture, are refused
    // with a log line like an unknown mode. Both textures are retained (either may be null).
    void setCanvasBlendTexture(int mode, eng::Texture2D* blendTex, eng::Texture2D* dualBrushTex,
                               float param1, float param2, const eng::Color4F& color);
    void setCanvasBlendTextureParams(float param1, float param2, const eng::Color4F& color);
    bool isCanvasBlendedTexture() const { return canvasBlendMode != kCanvasBlendNone; }
    int getCanvasBlendMode() const { return canvasBlendMode; }
    // The program cached under the key, or one built from the standard position-texture-colour
    // vertex shader and the fragment source and cached; null when it does not build.
    static eng::GLProgram* getShaderByKey(const std::string& key, const char* fragmentSource);
    // The sprite's before-draw callback while a blend shader is set: binds the textures and
    // sets the uniforms.
    void onRenderBeforeDraw(eng::Node* node);

    // Read-back: the rectangle (x, y, w, h) of `render` as RGBA rows bottom-up into `pixels`
    // (w * h * 4 bytes); w or h 0 mean the canvas width or height. With usePixelBuffer and a
    // pixel buffer object, through it; otherwise, or when that fails, glReadPixels. The first
    // flag has no effect. False without a render texture.
    bool readCanvasImage(unsigned char* pixels, bool flag, bool usePixelBuffer, int x = 0,
                         int y = 0, int w = 0, int h = 0) override;
    // Into the image's pixel data, which must hold the rectangle.
    bool readCanvasImage(eng::Image* image, bool flag, bool usePixelBuffer, int x = 0, int y = 0,
                         int w = 0, int h = 0);
    // A new image of the whole canvas, the caller's (one reference): rows bottom-up, or top
    // first with flipY. The pixel buffer object is used whenever one is set; the second
    // argument has no effect. Null without a render texture.
    eng::Image* getCanvasImageNew(bool flipY, bool flag);

    // Image replacement. The render texture's texture becomes one made of the RGBA pixels,
    // its frame buffer is attached to it again and onCanvasTextureSwap is called. The flag has
    // no effect. False (and a log line) for an impossible size or without a render texture.
    bool replaceWithImage(const unsigned char* pixels, int width, int height,
                          bool flag = false) override;
    // The undo history's buffer forms of the read-back and the replacement.
    using TZCanvasHistory::readCanvasImage;
    using TZCanvasHistory::replaceWithImage;
    bool replaceWithImage(eng::Image* image, bool flag = false);
    // Uploads RGBA pixels into (x, y, w, h) of the texture through the texture unit, from the
    // pixel buffer object `pixelBuffer` when not 0. With swapFirst and a render texture that
    // can swap, it swaps first, uploads into the texture now shown and calls
    // onCanvasTextureSwap. flagA and flagB have no effect.
    bool updateWithImageData(const unsigned char* pixels, int x, int y, int w, int h,
                             GLuint textureUnit, bool flagA, GLuint pixelBuffer, bool swapFirst,
                             bool flagB) override;

    // The pixel buffer object for read-back, set by the owner (0 = none).
    GLuint pixelBufferObject = 0;

protected:
    // The steps of the touch pipeline, named so subclasses and tests can drive them.
    bool acceptsTouch(eng::Touch* touch);
    void doTouchBegan(eng::Touch* touch);
    bool doTouchMoved(eng::Touch* touch, bool isEnd);
    void doTouchEnded(eng::Touch* touch);
    // The canvas point of a touch: rounded half away from zero, plus touchDrawOffset, and
    // mirrored when touchDrawFlipY and `flip`.
    eng::Point touchPoint(eng::Touch* touch, bool flip) const;

    // Smoothing and fitting.
    void addSmoothPoint(const eng::Point& point, int weight);
    bool doShakeCorrection(eng::Point& out);
    void averagePoints(int from, int to);
    void paintFittedPoints(bool draw);
    void appendStrokePoint(const TZBezierPoint& point);
    void simulatePencilTaper();
    bool penSimulatesPencil() const;
    bool penDrawsAtEnd() const;

    // Shapes from touchStartPoint to q: previews with the primitives, final drawings with
    // the pen.
    void drawCurrentTouchStraightLine(const eng::Point& q, bool final);
    void drawCurrentTouchRect(const eng::Point& q, bool final);
    void drawCurrentTouchCircle(const eng::Point& q, bool final);
    void clearForShape();

    // Bezier touches with the canvas point p.
    void doTouchBeganBezier(eng::Touch* touch, const eng::Point& p);
    void doTouchMovedBezier(const eng::Point& p);
    TZBezierPoint newBezierPoint(const eng::Point& p) const;
    // Control points of the interior points from their neighbours.
    void computeBezierControls();

    // The render texture beginDraw binds for the pen now.
    TZCanvasRender* passTarget() const;
    // A double pen is drawing a continuous line (into the two pen renders).
    bool doublePenInLine() const;
    // Anchor at the centre, placed at the canvas centre.
    void centreRender(TZCanvasRender* target) const;
    void callTouchHandler(SEL_TZCanvasTouch handler, eng::Touch* touch, int value);
    void notifyTextureSwap();
    void restoreSpriteProgram();

    eng::Point touchStartPoint;
    eng::Point lastTouchDrawingPoint;
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    TZCanvasRender* render = nullptr;
    TZCanvasRender* tempRender = nullptr;
    TZCanvasRender* penRender1 = nullptr;
    TZCanvasRender* penRender2 = nullptr;
    TZPen* pen = nullptr;
    bool touchDrawing = false;
    bool touchDrawEnabled = false;
    bool touchDrawPaused = false;
    bool continuousLineInTempRender = false;
    bool touchDrawClickOnly = false;
    bool touchDrawOutside = false;
    eng::Rect touchDrawRect;
    eng::Point touchDrawOffset;
    bool touchDrawFlipY = false;
    int64_t touchBeginTime = 0;
    bool drawOnTouchEnded = true;
    std::vector<TZBezierPoint> strokePoints;
    int32_t strokePointCount = 0;
    eng::Object* callbackTarget = nullptr;
    SEL_TZCanvasDrawAble touchDrawAbleHandler = nullptr;
    SEL_TZCanvasTouch touchDrawBeganHandler = nullptr;
    SEL_TZCanvasTouch touchDrawBeganAfterHandler = nullptr;
    SEL_TZCanvasTouch touchDrawEndHandler = nullptr;
    SEL_TZCanvasTouch touchDrawingHandler = nullptr;
    SEL_TZCanvasUndo undoChangedHandler = nullptr;
    int32_t touchDrawMode = kModeFree;
    bool smoothTouchPoints = false;
    TZBezierPoint smoothRing[5];
    int32_t smoothStartCount = 3;
    int32_t smoothKeepCount = 2;
    int32_t smoothRingCount = 0;
    bool fittingStarted = false;
    std::vector<TZBezierPoint> bezierPoints;
    std::vector<TZBezierPoint> bezierRedoPoints;
    int32_t bezierSelectRadius = 10;
    int32_t bezierSelectedIndex = -1;
    int32_t bezierCurvature = 3;
    eng::Point bezierPointOffset;
    eng::Ref<eng::SpriteBatchNode> bezierMarkerBatch;
    int32_t bezierMarkerZOrder = 0;
    std::string bezierMarkerFile;
    bool bezierShowMarkers = false;
    bool handlesTouchDraw = true;
    int32_t touchDrawPriority = 0;
    bool touchDrawSwallowsTouches = true;
    bool useOldUndoRedoLogic = false;
    std::function<void(eng::Node*)> onCanvasTextureSwap;
    bool oneTouchDrawOnce = false;
    bool drawRectCircleAsSolid = false;
    bool bezierFirstPointDrawLine = false;
    bool bezierSimulatePencil = true;
    int32_t canvasBlendMode = kCanvasBlendNone;
    eng::Ref<eng::Texture2D> blendTexture;
    float blendParam1 = 0;
    float blendParam2 = 0;
    eng::Color4F blendParamColor;
    eng::Ref<eng::Texture2D> dualBrushTexture;
    GLint blendTexLocation = -1;
    GLint param1Location = -1;
    GLint param2Location = -1;
    GLint paramColorLocation = -1;
    GLint dualBrushTexLocation = -1;
    eng::Ref<eng::GLProgram> savedSpriteShader;
    int32_t shakeCorrection = 1;
    std::vector<TZBezierPoint> shakePoints;
    int32_t shakePointCount = 0;

private:
    // A non-null target replaces callbackTarget; the handler goes into its slot.
    template <class Handler> void setHandler(eng::Object* target, Handler& slot, Handler handler) {
        if (target) {
            callbackTarget = target;
        }
        slot = handler;
    }

    // The render textures open passes began (null: none), so each endDraw ends its own.
    std::vector<TZCanvasRender*> m_passRenders;
    // The delegate this canvas registered in onEnter.
    bool m_touchDrawRegistered = false;
    // The marker update this canvas scheduled in onEnter.
    bool m_markerUpdateScheduled = false;
};
