/*
 * Draws a filled closed shape as the finger moves: stamp positions become polygon points instead
 * of sprites. For a batch, prepareBatchDraw empties the list, _visitSprite gathers points,
 * completeBatchDraw fills the polygon, and endDraw then passes the same points to the outline pen,
 * so the list has to outlive the fill. When the line ends, the outline is closed back to its
 * start. Separately, at a blur radius of 2 or more, beforeCanvasVisit bakes the canvas and puts a
 * blur program on its sprite, and afterCanvasVisit puts the saved program and callback back.
 */
#include "paint/brushes/pen_ex_salix_leaf.h"

#include "paint/brushes/pen_ex_normal_x.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/gpu/tz_visit_texture.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "engine/core/log.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/shader_cache.h"
#include "engine/render/draw_primitives.h"
#include "engine/render/sprite.h"

#include <cmath>

bool PenExSalixLeaf::s_isSolid = false;
bool PenExSalixLeaf::s_antiAliasWhenBlur1 = true;

namespace {

constexpr const char* kTip = "nil.png";
constexpr float kPi = 3.14159265358979f;

} // namespace

PenExSalixLeaf* PenExSalixLeaf::create() {
    return eng::create<PenExSalixLeaf>();
}

// The mode is copied from s_isSolid here, so changing the static later affects new pens only. The
// flags are set before init because initDualBrushPen copies drawOnTouchEnded to the outline pen,
// and supportBatchDraw is written directly because its setter here does nothing.
PenExSalixLeaf::PenExSalixLeaf() : solidMode(s_isSolid) {
    drawOnTouchEnded = false;
    supportSimulatePencilSize = false;
    supportBatchDraw = true;
}

PenExSalixLeaf::~PenExSalixLeaf() {
    eng::safeRelease(savedCanvasShader);
}

// Fails without an outline pen as well as without the tip. The step goes through TZPen:: because
// this class's own setDrawStep is empty; at a retina scale of 2 it becomes 4.
bool PenExSalixLeaf::init() {
    if (!PenEx::init(kTip) || !dualBrushPen) {
        return false;
    }
    TZPen::setPenSize(1);
    TZPen::setDrawStep(static_cast<int>(2 * s_retinaScale));
    saveCurrentProperties();
    return true;
}

TZPen* PenExSalixLeaf::initDualBrushPen() {
    PenExNormalX* outline = PenExNormalX::create();
    if (!outline) {
        return nullptr;
    }
    outline->setPenSize(s_retinaScale == 1 ? 2 : 1);
    outline->setDrawSemiCircle(false);
    outline->setDrawStep(0);
    outline->setPenOpacity(175);
    outline->setDrawOnTouchEnded(drawOnTouchEnded);
    return outline;
}

// The cast relies on dualBrushPen being the object made by initDualBrushPen; null stays null.
PenExNormalX* PenExSalixLeaf::getOutlinePen() const {
    return static_cast<PenExNormalX*>(dualBrushPen);
}

void PenExSalixLeaf::initDualBrushCanvas() {
    refreshCanvasBlendMode();
}

// Does nothing until both the parent canvas and dualBrushRender exist, which is why
// initDualBrushCanvas calls it again. The white passed here is replaced by the pen colour when a
// solid line begins.
void PenExSalixLeaf::refreshCanvasBlendMode() {
    TZCanvas* canvas = getParentCanvas();
    if (!canvas || !dualBrushRender) {
        return;
    }
    canvas->setCanvasBlendTexture(
        solidMode ? TZCanvas::kCanvasBlendSalixLeafSolid : TZCanvas::kCanvasBlendNormal,
        dualBrushRender->getTexture(), nullptr, 1.0f, 1.0f, eng::Color4F{1, 1, 1, 1});
}

void PenExSalixLeaf::setIsSolid(bool solid) {
    if (solid != solidMode) {
        solidMode = solid;
        refreshCanvasBlendMode();
    }
}

void PenExSalixLeaf::beginDrawContinuousLine(const eng::Point& start) {
    TZPenDualBrush::beginDrawContinuousLine(start);
    fillCount = 0;
    outlineStarted = false;
    if (!solidMode) {
        return;
    }
    if (TZCanvas* canvas = getParentCanvas()) {
        if (canvas->getRender()) {
            // Alpha 0.5 is the zero level of the solid fill: completeBatchDraw moves it up or down
            // by 0.01 per triangle, leaving room for about 50 net steps either way.
            canvas->getRender()->clear(0, 0, 0, 0.5f);
        }
        const eng::Color3B& color = getPenColor();
        canvas->setCanvasBlendTextureParams(1.0f, 1.0f,
                                            eng::Color4F{static_cast<float>(color.r) / 255,
                                                         static_cast<float>(color.g) / 255,
                                                         static_cast<float>(color.b) / 255, 1});
    }
}

// This and the following drawing overrides call TZPen directly, bypassing the classes in between;
// the outline pen gets its points from endDraw instead.
void PenExSalixLeaf::drawLine(const eng::Point& from, const eng::Point& to) {
    TZPen::drawLine(from, to);
}

void PenExSalixLeaf::drawLine(const eng::Point* points, int count) {
    TZPen::drawLine(points, count);
}

void PenExSalixLeaf::drawLine(const TZBezierPoint* points, int count) {
    TZPen::drawLine(points, count);
}

void PenExSalixLeaf::drawBezier(const eng::Point& start, const eng::Point& control1,
                                const eng::Point& control2, const eng::Point& end, int startWeight,
                                int endWeight) {
    TZPen::drawBezier(start, control1, control2, end, startWeight, endWeight);
}

void PenExSalixLeaf::drawBezier(const TZBezierPoint* points, int count) {
    TZPen::drawBezier(points, count);
}

void PenExSalixLeaf::drawQuadraticBezier(const eng::Point& start, const eng::Point& control,
                                         const eng::Point& end) {
    TZPen::drawQuadraticBezier(start, control, end);
}

void PenExSalixLeaf::appendShapePoint(const eng::Point& point) {
    // Grows by a fixed chunk when full; clearing between batches keeps the capacity, so later
    // batches seldom allocate.
    if (shapePoints.size() == shapePoints.capacity()) {
        shapePoints.reserve(shapePoints.capacity() + kShapePointsGrowth);
    }
    shapePoints.push_back(point);
}

void PenExSalixLeaf::_visitSprite(const eng::Point& c, const eng::Point&, const eng::Point&, bool) {
    // Every batch is a polygon of its own, anchored at the start of the line and joined to the
    // last drawn point, so successive batches together cover the whole shape. Point 0 is therefore
    // the anchor and point 1 the joint, an order completeBatchDraw and endDraw depend on.
    if (shapePoints.empty()) {
        appendShapePoint(continuousLineStartPoint);
        appendShapePoint(lastDrawPoint);
    }
    appendShapePoint(c);
}

void PenExSalixLeaf::prepareBatchDraw() {
    shapePoints.clear();
}

void PenExSalixLeaf::discardBatchDraw() {
    shapePoints.clear();
}

void PenExSalixLeaf::completeBatchDraw() {
    const size_t n = shapePoints.size();
    if (n < 3) {
        return;
    }
    if (hasRenderer()) {
        const eng::Point* p = shapePoints.data();
        if (solidMode) {
            // Colour is zero, so only alpha changes. Each triangle of the fan around p[0]
            // subtracts 0.01 when the angle increases and adds it otherwise, so areas swept once
            // in each direction return to their earlier level.
            eng::gl::blendFunc(GL_ONE, GL_ONE);
            const eng::Color4F step{0, 0, 0, 0.01f};
            float previous = TZUtils::twoPointRadianNormal(p[1], p[0]);
            for (size_t i = 2; i < n; ++i) {
                const float angle = TZUtils::twoPointRadianNormal(p[i], p[0]);
                float turn = angle - previous;
                // Takes the short way round where the angle wraps: a raw turn of 6.1 becomes about
                // -0.18. Without this the triangle would count in the wrong direction.
                if (turn > kPi) {
                    turn -= 2 * kPi;
                } else if (turn <= -kPi) {
                    turn += 2 * kPi;
                }
                glBlendEquation(turn > 0 ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD);
                const eng::Point triangle[3] = {p[0], p[i - 1], p[i]};
                eng::draw::drawSolidPoly(triangle, 3, step);
                previous = angle;
            }
            // The equation is global GL state, so it must go back to addition before anything else
            // is drawn.
            glBlendEquation(GL_FUNC_ADD);
        } else {
            // The result is the source times (1 - destination alpha), the old pixel being dropped.
            // An empty pixel takes the opaque colour and an opaque one becomes empty, so covering
            // a spot twice clears it again.
            eng::gl::blendFunc(GL_ONE_MINUS_DST_ALPHA, GL_ZERO);
            const eng::Color3B& color = getPenColor();
            eng::draw::drawSolidPoly(p, static_cast<unsigned>(n),
                                     eng::Color4F{static_cast<float>(color.r) / 255,
                                                  static_cast<float>(color.g) / 255,
                                                  static_cast<float>(color.b) / 255, 1});
        }
    }
    // Counted even without a renderer, since endDraw uses it to recognise the first batch of the
    // line.
    ++fillCount;
}

void PenExSalixLeaf::endDraw() {
    TZPen::endDraw();
    const int n = static_cast<int>(shapePoints.size());
    TZPen* outline = dualBrushPen;
    if (n < 3 || !outline) {
        return;
    }
    if (fillCount == 1) {
        if (n == 3) {
            return;
        }
        // In the first batch the outline begins exactly at the line start: the joint is skipped
        // and the first stamp overwritten. With five points, start, joint, a, b, c, it draws
        // start, b, c. With only three points one would remain, so the outline waits for the next
        // batch.
        shapePoints[2] = shapePoints[0];
        outline->drawLine(shapePoints.data() + 2, n - 2);
        outlineStarted = true;
    } else if (outlineStarted) {
        // Skips the anchor and continues from the joint; including the anchor would draw a stray
        // edge across the shape.
        outline->drawLine(shapePoints.data() + 1, n - 1);
    } else {
        // Reached when the first batch was too short for an outline, so this one includes the line
        // start.
        outline->drawLine(shapePoints.data(), n);
        outlineStarted = true;
    }
}

bool PenExSalixLeaf::isNeedDrawAgainWhenEndContinuousLine() const {
    return outlineStarted;
}

// Adds the closing edge, from where the outline pen stopped to the start of the line.
void PenExSalixLeaf::drawAgainWhenEndContinuousLine() {
    if (dualBrushPen) {
        dualBrushPen->drawLine(dualBrushPen->getLastDrawPoint(), continuousLineStartPoint);
    }
}

// The step chosen in init stays fixed.
void PenExSalixLeaf::setDrawStep(int) {}

// Sizes below 2 are not scaled, matching getBlurRadius. Size 3 at a retina scale of 2 gives (6 +
// 2) * 2 = 16; size 1 gives 6 at any scale.
int PenExSalixLeaf::getPenDrawingSize() const {
    float x = getPenSize();
    if (x >= 2) {
        x *= s_retinaScale;
    }
    return (static_cast<int>(x) + 2) * 2;
}

void PenExSalixLeaf::setPenPercent(float percent) {
    TZPen::setPenPercent(percent);
}

// Ignored because the fill exists only through the batch calls.
void PenExSalixLeaf::setSupportBatchDraw(bool) {}

int PenExSalixLeaf::getBlurRadius() const {
    float radius = getPenSize();
    if (radius >= 2) {
        radius *= s_retinaScale;
    }
    return static_cast<int>(radius);
}

// Runs while bakeCanvas draws with the canvas sprite's program, and forwards to that sprite's own
// callback so its uniforms are set as in a normal visit.
void PenExSalixLeaf::onBakeBeforeDraw(eng::Node* node) {
    if (auto* program = dynamic_cast<eng::GLProgram*>(node->getShaderProgram())) {
        program->setUniformsForBuiltinsIdentity();
    }
    if (bakeSprite) {
        bakeSprite->onBeforeDraw();
    }
}

// Renders the canvas through its current program into a scratch target, then copies the result
// back. The detour is needed because GL cannot reliably sample a texture while rendering into it.
// Every failure returns before the canvas is written, leaving its pixels unchanged.
bool PenExSalixLeaf::bakeCanvas(TZCanvas* canvas) {
    TZCanvasRender* main = canvas->getRender();
    eng::Sprite* sprite = canvas->getCanvasSprite();
    if (!main || !sprite || !sprite->getShaderProgram()) {
        return false;
    }
    eng::RenderTexture* scratch = eng::RenderTexture::createWithoutSprite(
        canvas->getCanvasWidth(), canvas->getCanvasHeight());
    TZVisitTexture* painter = TZVisitTexture::create();
    if (!scratch || !painter) {
        eng::log("PenExSalixLeaf: no scratch target for the blur bake");
        return false;
    }
    painter->setShaderProgram(sprite->getShaderProgram());
    painter->reset(sprite->isFlipX(), sprite->isFlipY(), sprite->getColor(), sprite->getOpacity(),
                   {GL_ONE, GL_ZERO});
    painter->setOnBeforeDraw(this, callfuncN_selector(PenExSalixLeaf::onBakeBeforeDraw));
    bakeSprite = sprite;
    scratch->beginWithClear(0, 0, 0, 0);
    painter->visit(sprite->getTexture());
    scratch->end();
    bakeSprite = nullptr;

    TZVisitTexture* copier = TZVisitTexture::create();
    if (!copier) {
        return false;
    }
    copier->reset(false, true, eng::kWhite3B, 255, {GL_ONE, GL_ZERO});
    canvas->beginRenderVisit();
    copier->visit(scratch->getTexture());
    canvas->endRenderVisit(true);
    return true;
}

bool PenExSalixLeaf::beforeCanvasVisit(bool, TZVisitTexture*) {
    if (getBlurRadius() < 2) {
        return false;
    }
    TZCanvas* canvas = getParentCanvas();
    eng::Sprite* sprite = canvas ? canvas->getCanvasSprite() : nullptr;
    // A second call before afterCanvasVisit would otherwise save the blur program as the one to
    // restore.
    if (!sprite || canvasSwitchedToBlur) {
        return false;
    }
    eng::ShaderCache* cache = eng::ShaderCache::getInstance();
    eng::GLProgram* blur = cache->programForKey(kBlurProgramKey);
    if (!blur) {
        blur = TZShaderBlurProgram::create();
        if (!blur) {
            return false;
        }
        cache->addProgram(blur, kBlurProgramKey);
    }
    // Has to precede the switch below, since the bake uses the sprite's current program and
    // callback.
    if (!bakeCanvas(canvas)) {
        return false;
    }
    eng::assignRetained(savedCanvasShader, sprite->getShaderProgram());
    if (canvas->isCanvasBlendedTexture()) {
        savedCanvasBeforeDraw = [canvas](eng::Node* node) { canvas->onRenderBeforeDraw(node); };
    } else {
        savedCanvasBeforeDraw = nullptr;
    }
    sprite->setOnBeforeDraw(this, callfuncN_selector(PenExSalixLeaf::onCanvasVisitDrawBlur));
    sprite->setShaderProgram(blur);
    canvasSwitchedToBlur = true;
    return true;
}

void PenExSalixLeaf::onCanvasVisitDrawBlur(eng::Node* node) {
    auto* blur = dynamic_cast<TZShaderBlurProgram*>(node->getShaderProgram());
    TZCanvas* canvas = getParentCanvas();
    if (!blur || !canvas) {
        return;
    }
    const int radius = getBlurRadius();
    // The last argument grows by one for every 20 pixels of radius: 1 up to 20, 2 for 21 to 40.
    blur->setParamsOnDraw(canvas->getCanvasSize(), static_cast<float>(radius),
                          static_cast<float>((radius - 1) / 20 + 1));
}

bool PenExSalixLeaf::afterCanvasVisit(bool, TZVisitTexture*) {
    if (!canvasSwitchedToBlur) {
        return false;
    }
    // Cleared before the sprite is looked up, so the saved program is released and the next visit
    // can switch again even if the canvas has gone.
    canvasSwitchedToBlur = false;
    TZCanvas* canvas = getParentCanvas();
    eng::Sprite* sprite = canvas ? canvas->getCanvasSprite() : nullptr;
    if (sprite) {
        sprite->setShaderProgram(savedCanvasShader);
        sprite->setOnBeforeDraw(savedCanvasBeforeDraw);
    }
    eng::safeRelease(savedCanvasShader);
    savedCanvasBeforeDraw = nullptr;
    return true;
}
