#pragma once
// TZLayer: the toolkit's container node, an engine layer made touchable by TZBase.
//
// It forwards what the mixin asks of a single node (colour, opacity, fades, the pressed look,
// looks by suffix, texture loading, enabling) to its toolkit children: the children that are
// toolkit sprites or layers, in child order; labels and plain engine nodes are passed over.
// Its hit and layout rectangle is, by default, the union of its toolkit children's
// rectangles rather than its own content size.
//
// Clipping: with clipEnabled the layer and its children draw only inside clipArea. A clipped
// layer inside another one draws inside both rectangles and gives the enclosing clip back
// when it is done, so the outer layer's later children stay clipped. While an off-screen
// capture is drawn (TZUtils::s_isCaptureScreen) the cut stays where it was last drawn on
// screen; a layer not yet drawn on screen computes it from its current transform.
//
// Touches: a targeted delegate at touchPriority when click- or move-able; for zoom and
// rotation the engine layer's own all-at-once touch mode, a standard delegate at priority 0
// whatever touchPriority says.

#include "toolkit/base/tz_touch_forwarding.h"

#include "engine/render/layer.h"

#include <cstdint>

// White, what getColor2 answers for a layer without toolkit children.
extern eng::Color3B _colorWHITE;

class TZLayer : public TZTouchForwarding<eng::Layer> {
public:
    static TZLayer* create();

    TZLayer();
    ~TZLayer() override;

    // The engine layer's init: the window's size, the anchor ignored for positioning.
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void visit() override;

    // Adds the mixin's node with the engine's addChild of the same form.
    virtual void addChild2(TZBase* child);
    virtual void addChild2(TZBase* child, int zOrder);
    virtual void addChild2(TZBase* child, int zOrder, int tag);
    virtual bool getIncludeChildrenForRect() const { return m_includeChildrenForRect; }
    virtual void setIncludeChildrenForRect(bool include) { m_includeChildrenForRect = include; }

    // Each toolkit child's pressed look; the layer itself has none.
    void setEffect(bool on) override;
    // Shows the layer, then loads each toolkit child.
    void loadSpriteTexture(bool async) override;
    // Hides the layer, then unloads each toolkit child.
    void unloadSpriteTexture() override;
    // The layer's own box in world space, whatever includeChildrenForRect says.
    eng::Rect getSelfRectInWorld() override;
    // The size of getContentRectInWorld().
    eng::Size getContentScaleSize() override;
    // The union of the toolkit children's world rectangles (hidden ones too), or the own box
    // without toolkit children or with includeChildrenForRect off.
    eng::Rect getContentRectInWorld() override;
    // getContentRectInWorld() in the layer's space, or the own box with includeChildrenForRect
    // off.
    eng::Rect getContentRectNotTransform() override;
    void setOpacity2(uint8_t opacity) override;
    void setColor2(const eng::Color3B& color) override;
    // The first toolkit child's colour; _colorWHITE without one.
    eng::Color3B getColor2() override;
    // `depth` says how many levels below the layer hidden nodes are shown and faded too.
    void runActionFadeIn(float duration, float delay, bool evenIfHidden, int depth,
                         bool stopFirst) override;
    void runActionFadeOut(float duration, float delay, bool hideAtEnd, int depth,
                          bool stopFirst) override;
    void runActionFadeTo(float duration, uint8_t opacity, float delay, bool stopFirst) override;
    // A new layer with the same size and settings, its toolkit children cloned and, with
    // clonePlainSprites, its plain sprites (text labels among them) copied as engine sprites
    // showing the same texture.
    TZBase* clone(bool withEvents, bool clonePlainSprites) override;
    void setEnabled(bool enabled, bool recursive) override;
    void loadSpriteTextureAddSuffix(const std::string& separator, const std::string& suffixOrFile,
                                    bool async) override;
    void loadSpriteTextureRemoveSuffix(const std::string& separator, bool async) override;
    int tzInstanceType() const override { return kTZInstanceLayer; }

    // Switches clipping on with the rectangle, in the parent's space or the layer's own.
    void setClipArea(const eng::Rect& rect, bool inParentSpace);
    void setClipEnabled(bool enabled) { m_clipEnabled = enabled; }
    bool isClipAreaEnabled() const { return m_clipEnabled; }
    const eng::Rect& getClipArea() const { return m_clipArea; }
    // Callers switch clipping on and off through it directly.
    bool* getClipAreaEnabledPointor() { return &m_clipEnabled; }
    // The clip rectangle in frame pixels of the last on-screen draw.
    const eng::Rect& getScissorRect() const { return m_scissorRect; }

private:
    // clipArea in frame pixels through the current transforms and the GL view's fit.
    eng::Rect computeScissorRect() const;
    void visitClipped();

    bool m_clipEnabled = false;
    eng::Rect m_clipArea;
    bool m_clipInParentSpace = false;
    eng::Rect m_scissorRect;
    bool m_includeChildrenForRect = true;
    // m_scissorRect holds an on-screen draw's rectangle.
    bool m_hasScissorRect = false;
};
