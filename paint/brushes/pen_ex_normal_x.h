#pragma once
// PenExNormalX: the anti-aliased line pen (brush id 16 by default, and the outline pen of the
// closed-shape brush). Lines are coloured quads in a texture-less atlas drawn with the engine's
// position-colour program once a pass: a core of (size - 2) * r pixels with a rim of r pixels
// on each side fading to transparent, and semicircle caps where a piece of the line starts
// and where the line ends. Consecutive segments that turn by 15 degrees or less share their
// edge points; a sharper turn starts a new piece with its own start cap. Size 1 on a normal
// canvas draws 1-pixel GL lines instead. Main (GL) thread only.

#include "paint/brushes/pen_ex.h"

#include "engine/core/color.h"
#include "engine/core/vertex.h"

class PenExNormalX : public PenEx {
public:
    static constexpr unsigned kAtlasCapacity = 1000;
    static constexpr int kMinSize = 1;
    static constexpr int kMaxSize = 50;

    // Null when "nil.png" does not load or the atlas cannot be made.
    static PenExNormalX* create();

    // Batching on for good, no size simulation, semicircle caps on.
    PenExNormalX();
    ~PenExNormalX() override;

    using PenEx::init;
    // On "nil.png" with its own texture-less atlas of kAtlasCapacity quads and the
    // "ShaderPositionColor" program; opacity 255; size 2 recorded as the 100 % size.
    bool init() override;

    // One segment of the line (see the header comment). A segment from a point to itself is
    // taken as pointing along +x, so it draws a round dot with both caps. Always true.
    bool _drawLine(const eng::Point& p1, const eng::Point& p2, bool lineEnd, float a,
                   float b) override;
    // As the dual-brush pen; no end cap owed yet.
    void beginDrawContinuousLine(const eng::Point& start) override;
    // Sizes (times r) 1: a GL point; 2: a 1 x 1 quad; 3: a 2 x 2 quad around the point; any
    // other: a tiny upward segment with both caps.
    void drawPoint(const eng::Point& point) override;
    // trunc(size) clamped to 1..50.
    void setPenSize(float size, int index = 0) override;
    float getPenSize(int = 0) const override { return lineSize; }
    // While a line is open and its end cap is still owed.
    bool isNeedDrawAgainWhenEndContinuousLine() const override;
    // Draws the owed end cap at the end of the last segment.
    void drawAgainWhenEndContinuousLine() override;
    // Stored as given, 0 included: the pen draws no stamps.
    void setDrawStep(int step) override { drawStep = step; }
    // trunc((size + 4) * r).
    int getPenDrawingSize() const override;
    // Batching cannot be switched off: every line of a pass is one draw.
    void setSupportBatchDraw(bool) override { supportBatchDraw = true; }
    // Empties the atlas and keeps it without a texture.
    void prepareBatchDraw() override;

    virtual bool getDrawSemiCircle() const { return drawSemiCircle; }
    virtual void setDrawSemiCircle(bool on) { drawSemiCircle = on; }

    // Puts one coloured quad, corners in order around it, into the pen's atlas at depth z.
    void addQuad(const eng::Point& c0, const eng::Point& c1, const eng::Point& c2,
                 const eng::Point& c3, const eng::Color4B& k0, const eng::Color4B& k1,
                 const eng::Color4B& k2, const eng::Color4B& k3, float z = 0);
    // The semicircle of radius `radius` around `center` on the side facing `direction` (a unit
    // vector), filled in the core colour, with a rim `feather` wide fading to the edge colour;
    // nothing when `feather` is 0.
    void drawLineSemiCircle(const eng::Point& center, const eng::Point& direction, float radius,
                            float feather, const eng::Color4B& core, const eng::Color4B& edge);

    float getStartWidth() const { return startWidth; }
    float getEndWidth() const { return endWidth; }
    float getFeatherWidth() const { return featherWidth; }
    const eng::Color4B& getCoreColor() const { return coreColor; }
    bool isEndCapPending() const { return endCapPending; }

private:
    // The pen colour premultiplied by the opacity, with the opacity as alpha.
    void updateCoreColor();

    float lineSize = 2;
    eng::V3F_C4B_T2F_Quad scratchQuad;
    eng::Point segmentStart;
    eng::Point segmentEnd;
    float startWidth = 0;
    float endWidth = 0;
    float featherWidth = 0;
    eng::Color4B coreColor;
    eng::Color4B edgeColor;
    eng::Point startEdge1;
    eng::Point startEdge2;
    eng::Point endEdge1;
    eng::Point endEdge2;
    eng::Point startFeather1;
    eng::Point endFeather1;
    eng::Point startFeather2;
    eng::Point endFeather2;
    eng::Point prevEndEdge1;
    eng::Point prevEndEdge2;
    eng::Point prevEndFeather1;
    eng::Point prevEndFeather2;
    float segmentAngle = 0;
    float prevSegmentAngle = 0;
    bool endCapPending = false;
    bool drawSemiCircle = true;
};
