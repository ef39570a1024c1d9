#pragma once
// UIRenderLayer: the layer that holds the colouring scene's whole interface. While a stroke is
// drawn the scene renders the interface once into a screen-sized texture and shows that
// texture instead of visiting every control each frame, so the frame time goes to the stroke.
// The cache has a stencil buffer, so clipped controls draw into it as they do on screen.
// Main (GL) thread only.

#include "engine/core/geometry.h"
#include "engine/render/layer.h"

namespace eng {
class RenderTexture;
} // namespace eng

class TZVisitTexture;

class UIRenderLayer : public eng::Layer {
public:
    static UIRenderLayer* create();

    ~UIRenderLayer() override;
    // The window's size centred on the window; the cache of the GL frame's pixel size. False
    // when the engine layer's init fails; a cache that cannot be made leaves the live drawing.
    bool init() override;
    // With the cache: one full-screen quad of the cached texture, no child visited.
    void visit() override;

    void setDrawCache(bool drawCache) { m_drawCache = drawCache; }
    bool isDrawCache() const { return m_drawCache; }
    // Draws the interface into the cache, leaving the bound frame buffer, the clear colour and
    // the cache switch as they were.
    void renderUIToCache();

    eng::RenderTexture* getCacheRender() const { return m_cacheRender; }
    const eng::Size& getCacheSize() const { return m_cacheSize; }

private:
    eng::RenderTexture* m_cacheRender = nullptr;
    TZVisitTexture* m_cacheDrawer = nullptr;
    eng::Size m_cacheSize;
    bool m_drawCache = false;
};
