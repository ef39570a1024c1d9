#pragma once
// CanvasLayerRenderGroup: one pass of the layer compositor, the render-list range
// [first, end): a clipping group or a single layer, drawn with a generated program or the
// compositor sprite's own one, live or from a cache render texture.

#include "engine/core/object.h"

#include <cstdint>

namespace eng {
class GLProgram;
class RenderTexture;
} // namespace eng

class CanvasLayerRenderGroup : public eng::Object {
public:
    static CanvasLayerRenderGroup* create();
    bool init() { return true; }
    ~CanvasLayerRenderGroup() override;

    virtual eng::GLProgram* getProgram() const { return m_program; }
    // Retains the new program and releases the old one.
    virtual void setProgram(eng::GLProgram* program);
    virtual eng::RenderTexture* getCacheRender() const { return m_cacheRender; }
    // Retains the new render texture and releases the old one.
    virtual void setCacheRender(eng::RenderTexture* render);

    // True: the program is a generated ColoringCanvasLayersRenderProgram; false: the
    // compositor sprite's own program.
    bool usesProgram = false;
    int32_t first = 0;
    int32_t end = 0;
    // Drawn into a cache: the group holding the cache draws it, the others draw nothing.
    bool drawFromCache = false;

private:
    eng::GLProgram* m_program = nullptr;
    eng::RenderTexture* m_cacheRender = nullptr;
};
