#pragma once
// What the director calls around the visit of each frame. The scene layer knows nothing of GL:
// without a renderer (the null renderer) frames are visited but nothing is drawn; the GL layer
// installs one that clears, sets the viewport and the per-frame GL state.

#include "engine/core/geometry.h"

namespace eng {

class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    // Before the running scene is visited.
    virtual void beginFrame() = 0;
    // The per-frame state beginFrame sets, without its clear and without binding anything:
    // for drawing the running scene into a framebuffer the caller bound.
    virtual void setupFrame() = 0;
    // After the visit, before the view presents the frame.
    virtual void endFrame() = 0;
    // Applies the design viewport (the view's viewport rectangle, in frame pixels) again.
    virtual void applyViewport(const Rect& viewportInPixels) = 0;
    // Scissoring in frame pixels (origin bottom left), for the view's point-based calls.
    virtual void setScissorInPixels(const Rect& scissorInPixels) = 0;
    virtual bool isScissorEnabled() const = 0;
    virtual Rect getScissorInPixels() const = 0;
};

} // namespace eng
