#pragma once
// A node that draws its children only where its stencil node draws (or, inverted, only where
// it does not), through the stencil buffer of the current target.
//
// Each visit takes one bit plane of the stencil buffer: the plane is cleared (set when
// inverted), the stencil node is drawn into that plane alone, never into colour, and the
// children are then drawn where this plane and the planes of every enclosing clipping node
// pass. Clipping nodes nest one plane a level, as deep as the target has stencil bits (8 on
// screen).
//
// Alpha threshold: below 1, the stencil's textured nodes (those drawing with the standard
// "ShaderPositionTextureColor" program) draw the stencil pass through the alpha-discard
// program "ShaderPositionTextureColorAlphaTest", so only texels with alpha above the threshold
// count; they get their own program back afterwards. At 1 (the default) every fragment the
// stencil draws counts, and other programs always keep their own.
//
// In a target without stencil bits (or nested deeper than it has bits) the children are drawn
// unclipped, and the node logs that once. Without a stencil node, or with a hidden one, the
// clip is empty: no child is drawn, or every child when inverted.
//
// The stencil node is not a child: it is retained, transformed by the clipping node, and
// enters, exits and is cleaned up with it.

#include "engine/scene/node.h"

namespace eng {

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    ~ClippingNode() override;

    bool init() override;
    virtual bool init(Node* stencil);

    Node* getStencil() const { return m_stencil; }
    void setStencil(Node* stencil);
    // Clamped to 0..1.
    float getAlphaThreshold() const { return m_alphaThreshold; }
    void setAlphaThreshold(float threshold);
    bool isInverted() const { return m_inverted; }
    void setInverted(bool inverted) { m_inverted = inverted; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;

    void visit() override;

private:
    void drawStencil();
    void reportUnclipped(const char* why);

    // The plane of the clipping node being drawn; -1 outside every clipping node.
    static int s_layer;

    Node* m_stencil = nullptr;
    float m_alphaThreshold = 1;
    bool m_inverted = false;
    bool m_reportedUnclipped = false;
};

} // namespace eng
