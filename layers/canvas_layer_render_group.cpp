/*
 * Makes the group and looks after its two references: assignRetained swaps each in its setter, and
 * the destructor releases both, so neither object goes away while the group still points at it.
 */
#include "layers/canvas_layer_render_group.h"

#include "engine/gl/gl_program.h"
#include "engine/render/render_texture.h"

CanvasLayerRenderGroup* CanvasLayerRenderGroup::create() {
    return eng::create<CanvasLayerRenderGroup>();
}

CanvasLayerRenderGroup::~CanvasLayerRenderGroup() {
    eng::safeRelease(m_program);
    eng::safeRelease(m_cacheRender);
}

void CanvasLayerRenderGroup::setProgram(eng::GLProgram* program) {
    eng::assignRetained(m_program, program);
}

void CanvasLayerRenderGroup::setCacheRender(eng::RenderTexture* render) {
    eng::assignRetained(m_cacheRender, render);
}
