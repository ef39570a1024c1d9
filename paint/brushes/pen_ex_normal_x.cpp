/*
 * Builds lines from coloured quads in the batch atlas: a solid core, a feather on each side that
 * fades to transparent, and half-round caps. _drawLine makes one segment and hands its end edges
 * on to the next, so segments must come in stroke order. The cap at the far end is held back until
 * the line is known to be over, when drawAgainWhenEndContinuousLine adds it.
 * beginDrawContinuousLine clears a cap left pending by an earlier line.
 */
#include "paint/brushes/pen_ex_normal_x.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "engine/core/log.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/shader_cache.h"
#include "engine/gl/texture_atlas.h"
#include "engine/render/draw_primitives.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
// Segments that turn by more than this start a new piece with its own start cap.
constexpr float kJoinAngle = kPi / 12;

// The unit vector from `from` to `to`; (1, 0) when they coincide, so a tap still has a
// direction for its caps and edges.
eng::Point unitDirection(const eng::Point& from, const eng::Point& to) {
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) {
        return eng::Point(1, 0);
    }
    return eng::Point(dx / length, dy / length);
}

eng::Point offset(const eng::Point& p, const eng::Point& d, float amount) {
    return eng::Point(p.x + d.x * amount, p.y + d.y * amount);
}

// Texture coordinates are left alone, as the quads are drawn with the position and colour shader.
void setVertex(eng::V3F_C4B_T2F& vertex, const eng::Point& p, const eng::Color4B& color, float z) {
    vertex.vertices = eng::Vertex3F{p.x, p.y, z};
    vertex.colors = color;
}

} // namespace

PenExNormalX* PenExNormalX::create() {
    return eng::create<PenExNormalX>();
}

PenExNormalX::PenExNormalX() {
    supportBatchDraw = true;
    supportSimulatePencilSize = false;
}

PenExNormalX::~PenExNormalX() = default;

bool PenExNormalX::init() {
    if (!PenEx::init("nil.png")) {
        return false;
    }
    eng::TextureAtlas* atlas = eng::TextureAtlas::createWithCapacity(kAtlasCapacity);
    if (!atlas) {
        eng::log("PenExNormalX: no atlas of %u quads", kAtlasCapacity);
        return false;
    }
    // The pen takes its own reference to the atlas, which has to outlive this call.
    eng::assignRetained(batchAtlas, atlas);
    if (eng::GLProgram* program =
            eng::ShaderCache::getInstance()->programForKey(eng::kShaderPositionColor)) {
        setPenShader(program);
    }
    setTipScale(2);
    lineSize = 2;
    setPenOpacity(255);
    // The tip scale of 2 is part of the recorded values, while the width used for drawing is
    // lineSize, which setPenSize sets without touching the tip scale.
    saveCurrentProperties();
    setPenSize(2);
    return true;
}

void PenExNormalX::prepareBatchDraw() {
    if (!batchAtlas) {
        eng::assignRetained(batchAtlas, eng::TextureAtlas::createWithCapacity(kAtlasCapacity));
        return;
    }
    batchAtlas->removeAllQuads();
}

void PenExNormalX::setPenSize(float size, int) {
    // Fractions are dropped, so 4.9 draws as 4.
    lineSize = static_cast<float>(std::clamp(static_cast<int>(size), kMinSize, kMaxSize));
}

int PenExNormalX::getPenDrawingSize() const {
    return static_cast<int>((lineSize + 4) * s_retinaScale);
}

void PenExNormalX::beginDrawContinuousLine(const eng::Point& start) {
    PenEx::beginDrawContinuousLine(start);
    endCapPending = false;
}

bool PenExNormalX::isNeedDrawAgainWhenEndContinuousLine() const {
    return drawContinuousLine && endCapPending;
}

// Draws the held-back cap from the state that the last _drawLine left behind: its end point,
// direction, end width, feather and colours. Clearing the flag makes a second call do nothing.
void PenExNormalX::drawAgainWhenEndContinuousLine() {
    if (!endCapPending) {
        return;
    }
    beginDraw();
    drawLineSemiCircle(segmentEnd, unitDirection(segmentStart, segmentEnd), endWidth / 2,
                       featherWidth, coreColor, edgeColor);
    endDraw();
    endCapPending = false;
}

void PenExNormalX::updateCoreColor() {
    const eng::Color3B& color = getPenColor();
    const unsigned opacity = getPenOpacity();
    // The colour is multiplied by the opacity to suit a blend of (ONE, ONE_MINUS_SRC_ALPHA): a
    // component of 200 at opacity 128 becomes 100. The product is computed as unsigned, so it
    // can't overflow the byte before the division.
    coreColor =
        eng::Color4B{static_cast<uint8_t>(color.r * opacity / 255),
                     static_cast<uint8_t>(color.g * opacity / 255),
                     static_cast<uint8_t>(color.b * opacity / 255), static_cast<uint8_t>(opacity)};
    // Transparent black at the outer edge lets the GPU interpolate across the feather, which gives
    // the line its soft border.
    edgeColor = eng::Color4B{0, 0, 0, 0};
}

void PenExNormalX::addQuad(const eng::Point& c0, const eng::Point& c1, const eng::Point& c2,
                           const eng::Point& c3, const eng::Color4B& k0, const eng::Color4B& k1,
                           const eng::Color4B& k2, const eng::Color4B& k3, float z) {
    // The atlas draws (bl, tl, br) and (tr, br, tl): going round bl, tl, tr, br covers the quad.
    setVertex(scratchQuad.bl, c0, k0, z);
    setVertex(scratchQuad.tl, c1, k1, z);
    setVertex(scratchQuad.tr, c2, k2, z);
    setVertex(scratchQuad.br, c3, k3, z);
    addQuadToAtlas(scratchQuad);
}

// Draws a half disc as a fan around the centre, with a feather ring outside it. Without a feather
// nothing is drawn, so such lines end square.
void PenExNormalX::drawLineSemiCircle(const eng::Point& center, const eng::Point& direction,
                                      float radius, float feather, const eng::Color4B& core,
                                      const eng::Color4B& edge) {
    if (feather == 0) {
        return;
    }
    // k is the number of arc points, half the arc's length, which puts them about 2 pixels apart:
    // radius 10 gives 15 points and 14 steps of pi/14. Small radii use 3 points: one side, the
    // front and the other side.
    int k = static_cast<int>(kPi * radius / 2);
    float step = 0;
    if (k > 3) {
        step = kPi / static_cast<float>(k - 1);
    } else {
        k = 3;
        step = kPi / 2;
    }
    // The arc runs from the side normal p through `direction` to -p.
    const eng::Point p(-direction.y, direction.x);
    // Finds the angle whose (sin, cos) is p. The arc cosine alone covers only half the circle, so
    // the sign of p.x selects the other half. For direction (1, 0), p is (0, 1) and t0 is 0; a
    // quarter turn later the arc points along the direction. The clamp keeps rounding from pushing
    // p.y outside the range of acos.
    float t0 = std::acos(std::clamp(p.y, -1.0f, 1.0f));
    if (p.x < 0) {
        t0 = -t0;
    }
    auto unit = [&](int i) {
        const float t = t0 + static_cast<float>(i) * step;
        return eng::Point(std::sin(t), std::cos(t));
    };
    auto arc = [&](int i) { return offset(center, unit(i), radius); };
    // Each quad covers two wedges of the fan, so the index moves by 2.
    for (int i = 2; i < k; i += 2) {
        addQuad(arc(i), center, arc(i - 2), arc(i - 1), core, core, core, core);
    }
    for (int i = 1; i < k; ++i) {
        addQuad(offset(arc(i), unit(i), feather), arc(i), arc(i - 1),
                offset(arc(i - 1), unit(i - 1), feather), edge, core, core, edge);
    }
    // An even k has an odd number of wedges and leaves the last one open: with k = 4 the loop
    // covers points 0 to 2, and this quad adds 2 to 3. Its repeated corner makes the second
    // triangle empty.
    if (k % 2 == 0) {
        addQuad(center, arc(k - 2), arc(k - 1), arc(k - 1), core, core, core, core);
    }
}

bool PenExNormalX::_drawLine(const eng::Point& p1, const eng::Point& p2, bool lineEnd, float a,
                             float b) {
    const float r = s_retinaScale;
    updateCoreColor();
    // After the first segment the line continues from the last drawn point, whatever p1 is, so
    // there are no gaps between calls.
    const eng::Point A = firstStampPending ? p1 : lastDrawPoint;
    const eng::Point B = p2;

    // A line one pixel wide has no room for a core and feathers, so it is drawn directly as a GL
    // line and adds nothing to the atlas.
    if (r == 1 && lineSize == 1) {
        if (hasRenderer()) {
            eng::gl::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            eng::draw::lineWidth(1);
            eng::draw::drawColor4B(coreColor.r, coreColor.g, coreColor.b, coreColor.a);
            eng::draw::drawLine(A, B);
        }
        calculateDrawedRect(A);
        calculateDrawedRect(B);
        lastDrawPoint = B;
        firstStampPending = false;
        return true;
    }

    segmentStart = A;
    segmentEnd = B;
    // One feather of width r on each side replaces 2 units of the size: size 5 at scale 2 has a
    // core of 6 and two feathers of 2, together 10. Size 2 has no core and consists of feathers
    // only.
    float core = (lineSize - 2) * r;
    featherWidth = r;
    if (core < 0) {
        // Size 1 at scale 2 would give a core of -2; it becomes 0 with feathers of 1, which is
        // again 2 pixels in all.
        if (r != 1) {
            featherWidth = 1;
            core = 0;
        } else {
            featherWidth = 0;
            core = 1;
        }
    }
    // The factors a and b scale the core at the start and at the end, so a segment can taper. The
    // feather keeps its width.
    startWidth = std::max(0.0f, core * a);
    endWidth = std::max(0.0f, core * b);

    const eng::Point u = unitDirection(A, B);
    const eng::Point n(-u.y, u.x);
    endEdge1 = offset(B, n, endWidth / 2);
    endEdge2 = offset(B, n, -endWidth / 2);
    // Coinciding points have no angle, so a point one unit along u stands in for the end.
    segmentAngle = TZUtils::twoPointRadianNormal(A == B ? offset(A, u, 1) : B, A);

    const bool caps = featherWidth > 0 && drawSemiCircle;
    // A turn of more than pi/12, about 0.26 radians, starts a new piece. Its start cap fills the
    // wedge that opens on the outside of the bend.
    const bool newPiece =
        firstStampPending || std::fabs(segmentAngle - prevSegmentAngle) > kJoinAngle;
    if (newPiece) {
        if (caps) {
            drawLineSemiCircle(A, eng::Point(-u.x, -u.y), startWidth / 2, featherWidth, coreColor,
                               edgeColor);
        }
        startEdge1 = offset(A, n, startWidth / 2);
        startEdge2 = offset(A, n, -startWidth / 2);
    } else {
        // On a gentle bend the segment starts on the previous one's end edges, so the two share a
        // border with neither a gap nor an overlap that would blend twice.
        startEdge1 = prevEndEdge1;
        startEdge2 = prevEndEdge2;
    }

    if (lineEnd) {
        if (caps) {
            drawLineSemiCircle(B, u, endWidth / 2, featherWidth, coreColor, edgeColor);
        }
        endCapPending = false;
    } else {
        // More segments may follow, and a cap drawn now would lie under them and show through a
        // translucent line. It is only marked as pending.
        endCapPending = caps;
    }

    addQuad(startEdge1, startEdge2, endEdge2, endEdge1, coreColor, coreColor, coreColor, coreColor);
    prevEndEdge1 = endEdge1;
    prevEndEdge2 = endEdge2;
    prevSegmentAngle = segmentAngle;

    const float f = featherWidth;
    if (f > 0) {
        endFeather1 = offset(endEdge1, n, f);
        endFeather2 = offset(endEdge2, n, -f);
        if (newPiece) {
            startFeather1 = offset(startEdge1, n, f);
            startFeather2 = offset(startEdge2, n, -f);
        } else {
            startFeather1 = prevEndFeather1;
            startFeather2 = prevEndFeather2;
        }
        // The corners go round each feather strip with the transparent colour on the outer side
        // and the core colour on the inner one, so the strip joins the core without a step.
        addQuad(startFeather1, startEdge1, endEdge1, endFeather1, edgeColor, coreColor, coreColor,
                edgeColor);
        addQuad(startEdge2, startFeather2, endFeather2, endEdge2, coreColor, edgeColor, edgeColor,
                coreColor);
        prevEndFeather1 = endFeather1;
        prevEndFeather2 = endFeather2;
    }

    lastDrawPoint = B;
    firstStampPending = false;
    calculateDrawedRect(A);
    calculateDrawedRect(B);
    return true;
}

void PenExNormalX::drawPoint(const eng::Point& point) {
    beginDraw();
    updateCoreColor();
    const float s = lineSize * s_retinaScale;
    const float x = point.x;
    const float y = point.y;
    if (s == 1) {
        if (hasRenderer()) {
            eng::gl::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            eng::draw::pointSize(1);
            eng::draw::drawColor4B(coreColor.r, coreColor.g, coreColor.b, coreColor.a);
            eng::draw::drawPoint(point);
        }
    } else if (s == 2) {
        addQuad(point, eng::Point(x, y - 1), eng::Point(x + 1, y - 1), eng::Point(x + 1, y),
                coreColor, coreColor, coreColor, coreColor);
    } else if (s == 3) {
        addQuad(eng::Point(x - 1, y + 1), eng::Point(x - 1, y - 1), eng::Point(x + 1, y - 1),
                eng::Point(x + 1, y + 1), coreColor, coreColor, coreColor, coreColor);
    } else {
        const int savedStep = drawStep;
        drawStep = 0;
        // The stub of 0.1 gives the dot a direction, and lineEnd draws the end cap at once instead
        // of leaving it pending. At scale 1, size 6 has a core of 4, so the caps have radius 2
        // plus a feather of 1 and make a dot about 6 across.
        _drawLine(point, eng::Point(x, y + 0.1f), true, 1, 1);
        drawStep = savedStep;
    }
    endDraw();
    calculateDrawedRect(point);
}
