#pragma once
// The director's GL frame: viewport, per-frame GL state and the clear, around the scene visit.
//
// The clear colour is set once, to opaque black, when the renderer starts; after that each
// frame clears colour and stencil with whatever clear colour is current, so code that sets
// its own (and restores it) is respected.

#include "engine/scene/frame_renderer.h"

#include <functional>
#include <vector>

namespace eng {

class GLRenderer : public FrameRenderer {
public:
    static GLRenderer* getInstance();

    // With a current context: reads the capabilities, loads the built-in programs, sets the
    // clear colour and installs this renderer into the director. False when a built-in
    // program fails.
    bool start();
    // Forgets GL objects (the context is going away) and leaves the director without renderer.
    void stop();
    bool isStarted() const { return m_started; }
    // Work tied to the context, for layers above this one: each start handler runs at the end
    // of every start() (and at once when added to a started renderer), each stop handler at
    // the beginning of stop(), while the context is still current; in registration order.
    void addStartHandler(std::function<void()> handler);
    void addStopHandler(std::function<void()> handler);

    // setupFrame(), then a clear of colour and stencil.
    void beginFrame() override;
    // The design viewport and the blend equation ADD.
    void setupFrame() override;
    void endFrame() override;
    void applyViewport(const Rect& viewportInPixels) override;
    // Enables GL_SCISSOR_TEST with the box rounded outwards to whole pixels.
    void setScissorInPixels(const Rect& scissorInPixels) override;
    bool isScissorEnabled() const override;
    Rect getScissorInPixels() const override;

private:
    bool m_started = false;
    std::vector<std::function<void()>> m_startHandlers;
    std::vector<std::function<void()>> m_stopHandlers;
};

} // namespace eng
