#pragma once
// The stamp brush: an invisible node that paints by stamping its tip (a TZPenSprite child)
// along the points, segments, polylines and bezier curves the canvas hands it, into the render
// texture the current drawing pass has bound.
//
// Spacing is measured from the last stamp, never from the last touch point, so any number of
// short moves still gives stamps exactly one step apart. Passes (beginDraw .. endDraw) nest in
// a continuous line (beginDrawContinuousLine .. endDrawContinuousLine), and all segments of a
// line share one spacing. Stamps go one draw call each, or into a quad atlas drawn once a pass
// (or once a stroke with the manual batch).
//
// Random draws: "rand()" below is TZUtils::rand() (the seedable process source, 31 bits) and
// randomInt is TZUtils::randomInt. Main (GL) thread only.

#include "paint/pen/tz_bezier_point.h"
#include "paint/pen/tz_pen_sprite.h"

#include "engine/core/array.h"
#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/gl/gl.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/texture_atlas.h"
#include "engine/render/render_texture.h"
#include "engine/scene/node.h"

#include <cstdint>
#include <string>

class TZPen : public eng::Node {
public:
    static constexpr unsigned kBatchInitialCapacity = 300;
    static constexpr unsigned kBatchCapacityGrowth = 100;
    static constexpr unsigned kBatchMaxCapacity = 10000;
    // The weight at which a pencil factor reaches 1.
    static constexpr float kPencilFullWeight = 50;

    // Null when init fails (the tip image does not load).
    static TZPen* create(const std::string& penImageFile);

    TZPen() = default;
    ~TZPen() override;

    // Drawing passes and lines.
    virtual void beginDraw();
    virtual void endDraw();
    // Stamps along p1 -> p2 with the pencil factors a at p1 and b at p2; true when anything
    // was stamped. The line-end flag says the segment ends a line (TZPen ignores it).
    virtual bool _drawLine(const eng::Point& p1, const eng::Point& p2, bool lineEnd, float a,
                           float b);
    virtual void beginDrawContinuousLine(const eng::Point& start);
    // Pays the owed start stamp of an automatically rotated line first.
    virtual void endDrawContinuousLine();
    // The two-point drawLine from the point to itself.
    virtual void drawPoint(const eng::Point& point);
    virtual void drawLine(const eng::Point& from, const eng::Point& to);
    // Consecutive pairs; fewer than two points draw nothing.
    virtual void drawLine(const eng::Point* points, int count);
    // The same on the points' positions, with pencil factors from their weights.
    virtual void drawLine(const TZBezierPoint* points, int count);
    virtual void drawBezier(const eng::Point& start, const eng::Point& control1,
                            const eng::Point& control2, const eng::Point& end, int startWeight,
                            int endWeight);
    // For each pair i, i+1: point i, control2 of i, control1 of i+1, point i+1.
    virtual void drawBezier(const TZBezierPoint* points, int count);
    // Raised to a cubic; no pencil effect.
    virtual void drawQuadraticBezier(const eng::Point& start, const eng::Point& control,
                                     const eng::Point& end);
    // One stamp at c, turned along p -> q; `repeat` lets scatter add its extra stamps.
    virtual void _visitSprite(const eng::Point& c, const eng::Point& p, const eng::Point& q,
                              bool repeat);
    // Runs before every draw of the tip, with the tip sprite; nothing in TZPen.
    virtual void onPenBeforeDraw(eng::Node* sprite);

    // Quad atlas of the current batch.
    virtual void prepareBatchDraw();
    virtual void completeBatchDraw();
    virtual void discardBatchDraw();

    virtual bool isDoublePen() const { return false; }
    virtual bool isDualBrush() const { return false; }
    // The dual-brush render a dual brush keeps beside the canvas's own (TZPenDualBrush): the
    // canvas makes it at attachment and clears it (r, g, b, a, byDraw) with its render. A plain pen
    // has none.
    virtual void initDualBrushRender() {}
    virtual void clearDualBrushRender(float, float, float, float, bool) {}

    using eng::Node::init;
    // Loads the tip through the texture cache; false (logged with the file name) when it does
    // not load.
    virtual bool init(const std::string& penImageFile);

    // Settings. The index arguments are ignored: they are there for pens with several tips.
    // Sets the tip scale and switches random size off.
    virtual void setPenSize(float size, int index = 0);
    // The random start while random size is on, else the tip's horizontal scale.
    virtual float getPenSize(int index = 0) const;
    virtual void setPenSizeRandom(float start, float end);
    bool isPenSizeRandom() const { return penSizeRandomEnd > 0; }
    float getPenSizeRandomStart() const { return penSizeRandomStart; }
    float getPenSizeRandomEnd() const { return penSizeRandomEnd; }
    virtual void setPenColor(const eng::Color3B& color, int index = 0);
    const eng::Color3B& getPenColor(int index = 0) const;
    void setPenOpacity(uint8_t opacity, int index = 0);
    uint8_t getPenOpacity(int index = 0) const;
    virtual void setPenRotate(float degrees, int index = 0);
    float getPenRotate(int index = 0) const;
    virtual void setRandomPenRotate(bool on, int range);
    bool isRandomPenRotate() const { return randomRotate; }
    int getRandomPenRotateRange() const { return randomRotateRange; }
    virtual void setPenAutoRotate(bool on);
    bool isPenAutoRotate() const { return penAutoRotate; }
    // True with automatic rotation while the line's start stamp is still owed.
    virtual bool isNeedDrawAgainWhenEndContinuousLine() const;
    virtual void drawAgainWhenEndContinuousLine();
    // Random spacing off; a step of 0 or less becomes 1.
    virtual void setDrawStep(int step);
    int getDrawStep() const { return drawStep; }
    // The diameter one stamp can cover, in pixels.
    virtual int getPenDrawingSize() const;
    virtual int getDrawingSizeOffset() const { return drawingSizeOffset; }
    virtual void setDrawingSizeOffset(int offset) { drawingSizeOffset = offset; }
    // The start is kept at 1 or more and a non-zero end at the start or more, so the stamping
    // loop always advances.
    virtual void setDrawStepRandom(int start, int end);
    int getDrawStepRandomStart() const { return drawStepRandomStart; }
    int getDrawStepRandomEnd() const { return drawStepRandomEnd; }
    // Rescales size, spacing and scatter from the saved 100 % values (1 is 100 %).
    virtual void setPenPercent(float percent);
    virtual float getSimulatePencilMinScale() const { return simulatePencilMinScale; }
    virtual void setSimulatePencilMinScale(float scale) { simulatePencilMinScale = scale; }
    virtual void setSupportBatchDraw(bool support) { supportBatchDraw = support; }
    bool isSupportBatchDraw() const { return supportBatchDraw; }
    // A batch across passes, for a stroke drawn once at its end.
    virtual void prepareBatchDrawManual();
    virtual void completeBatchDrawManual();
    virtual void discardBatchDrawManual();
    bool isBatchDrawManual() const { return manualBatchActive; }
    // Copies the drawing settings of `from` onto `to` through `to`'s setters.
    virtual void copyProperties(TZPen* from, TZPen* to);
    // A new pen (autoreleased) on the same tip with this pen's settings; null when it cannot
    // be made.
    virtual TZPen* clone();
    virtual void setPenShader(eng::GLProgram* program);
    virtual eng::GLProgram* getPenShader() const;
    // A retained array of Texture2D, or null; switches batching off (an atlas has one texture).
    virtual void setPenTextures(eng::Array* textures, bool random);
    eng::Array* getPenTextures() const { return penTextures; }
    bool isRandomTextures() const { return randomTextures; }
    virtual void setRandomRadius(int radius, int count, bool vary);
    int getRandomRadius() const { return randomRadius; }
    bool isRandomRadius() const { return randomRadius > 0; }
    int getRandomRadiusCount() const { return randomRadiusCount; }
    bool isRandomRadiusVary() const { return randomRadiusVary; }
    virtual void setRandomFlipX(bool on) { randomFlipX = on; }
    bool isRandomFlipX() const { return randomFlipX; }
    // Records size, random size end, opacity, spacing, scatter radius and random spacing end
    // as the 100 % values.
    virtual void saveCurrentProperties();
    virtual void setContinuousLineStartPoint(const eng::Point& point);
    const eng::Point& getContinuousLineStartPoint() const { return continuousLineStartPoint; }

    float getSavedPenSize() const { return savedPenSize; }
    float getSavedPenSizeRandomEnd() const { return savedPenSizeRandomEnd; }
    uint8_t getSavedPenOpacity() const { return savedPenOpacity; }
    int getSavedDrawStep() const { return savedDrawStep; }
    int getSavedRandomRadius() const { return savedRandomRadius; }
    int getSavedDrawStepRandomEnd() const { return savedDrawStepRandomEnd; }

    eng::Texture2D* getPenTexture() const;
    // The larger of the tip's scaled width and height, truncated.
    int getPenTextureSize() const;
    void setPenBlendMode(const eng::BlendFunc& blendFunc);
    const eng::BlendFunc& getPenBlendMode() const;
    // (ZERO, ONE_MINUS_SRC_ALPHA) when erasing, else (ONE, ONE_MINUS_SRC_ALPHA).
    void setPenEraserMode(bool erase);
    bool isPenEraseMode() const;
    void setPenBlendEquation(GLenum equation) { penBlendEquation = equation; }
    GLenum getPenBlendEquation() const { return penBlendEquation; }
    // Not owned; null when the caller binds the target itself.
    void setPenRender(eng::RenderTexture* render) { penRender = render; }
    eng::RenderTexture* getPenRender() const { return penRender; }

    void setSupportSimulatePencilSize(bool support) { supportSimulatePencilSize = support; }
    bool isSupportSimulatePencilSize() const { return supportSimulatePencilSize; }
    void setDoSimulatePencilSize(bool on) {
        doSimulatePencilSize = on && supportSimulatePencilSize;
    }
    bool isDoSimulatePencilSize() const { return doSimulatePencilSize; }
    void setSupportSimulatePencilOpacity(bool support) { supportSimulatePencilOpacity = support; }
    bool isSupportSimulatePencilOpacity() const { return supportSimulatePencilOpacity; }
    void setDoSimulatePencilOpacity(bool on) {
        doSimulatePencilOpacity = on && supportSimulatePencilOpacity;
    }
    bool isDoSimulatePencilOpacity() const { return doSimulatePencilOpacity; }
    void setDrawOnTouchEnded(bool on) { drawOnTouchEnded = on; }
    bool isDrawOnTouchEnded() const { return drawOnTouchEnded; }

    const eng::Point& getLastDrawPoint() const { return lastDrawPoint; }
    bool isDrawContinuousLine() const { return drawContinuousLine; }
    const std::string& getPenImageFileName() const { return penImageFileName; }
    TZPenSprite* getPenSprite() const { return penSprite; }
    // Null until the first batch.
    eng::TextureAtlas* getBatchAtlas() const { return batchAtlas; }

    // Dirty rectangle: the stamp centres since clearDrawedRect.
    void calculateDrawedRect(const eng::Point& point);
    // When something was stamped since the last report: the rectangle padded by
    // getPenDrawingSize() + 6, the flag cleared, true.
    bool getDrawedRect(eng::Rect* rect);
    void clearDrawedRect();
    const eng::Rect& getDrawedRectRaw() const { return drawedRect; }

    // Curve helpers, shared with the canvas's previews.
    // trunc of the two-chord length estimate through the curve's midpoint, 2 at most 2.
    static int calculateBezierSegments(const eng::Point& p0, const eng::Point& c1,
                                       const eng::Point& c2, const eng::Point& p3);
    static bool isFlatWithTolerance(const eng::Point& p0, const eng::Point& c1,
                                    const eng::Point& c2, const eng::Point& p3, float tolerance);
    // The pencil factor of a weight: m + (1 - m) * min(w / 50, 1), m the minimum scale.
    float pencilFactor(int weight) const;

protected:
    // Without a frame renderer (no GL) passes run but nothing reaches GL.
    static bool hasRenderer();
    bool isSimulatingPencil() const { return doSimulatePencilSize || doSimulatePencilOpacity; }
    void beginDrawStep();
    // Stamps the cubic curve (the drawing pass is the caller's).
    void _drawBezier(const eng::Point& p0, const eng::Point& c1, const eng::Point& c2,
                     const eng::Point& p3, int startWeight, int endWeight);
    void _drawQuadraticBezier(const eng::Point& p0, const eng::Point& control,
                              const eng::Point& p2);
    // The dirty rectangle grows by c, then the virtual _visitSprite.
    void doVisitSprite(const eng::Point& c, const eng::Point& p, const eng::Point& q, bool repeat);
    // Appends the tip's quad; a full atlas is drawn, grown and started again with it.
    void addQuadToAtlas(const eng::V3F_C4B_T2F_Quad& quad);
    // Sets the tip scale without touching the random size range.
    void setTipScale(float scale);

    std::string penImageFileName;
    TZPenSprite* penSprite = nullptr;
    eng::TextureAtlas* batchAtlas = nullptr;
    bool supportBatchDraw = true;
    bool manualBatchActive = false;
    eng::Point lastDrawPoint;
    bool firstStampPending = false;
    int drawStep = 1;
    int drawStepDepth = 0;
    int drawStepRandomStart = 0;
    int drawStepRandomEnd = 0;
    bool drawContinuousLine = false;
    eng::RenderTexture* penRender = nullptr;
    eng::Point continuousLineStartPoint;
    bool randomRotate = false;
    int randomRotateRange = 0;
    bool penAutoRotate = false;
    bool autoRotateFirstStampPending = false;
    eng::Array* penTextures = nullptr;
    int penTextureIndex = 0;
    bool randomTextures = false;
    int randomRadius = 0;
    int randomRadiusCount = 1;
    bool randomRadiusVary = false;
    float penSizeRandomStart = 0;
    float penSizeRandomEnd = 0;
    bool randomFlipX = false;
    float savedPenSize = 0;
    float savedPenSizeRandomEnd = 0;
    uint8_t savedPenOpacity = 255;
    int savedDrawStep = 1;
    int savedRandomRadius = 0;
    int savedDrawStepRandomEnd = 0;
    bool drawOnTouchEnded = true;
    bool supportSimulatePencilSize = true;
    bool doSimulatePencilSize = false;
    bool supportSimulatePencilOpacity = false;
    bool doSimulatePencilOpacity = false;
    GLenum penBlendEquation = GL_FUNC_ADD;
    eng::Rect drawedRect;
    bool hasDrawedRect = false;
    int drawingSizeOffset = 4;
    float simulatePencilMinScale = 0;
};
