#pragma once
// ColoringCanvasLayersRenderSprite: the sprite that shows a picture's whole layer stack. It
// hides the layers' own sprites and draws the visible layers itself, one render group per
// pass: a clipping group through its generated program, a single layer through the sprite's
// own program (or a generated one for the fill animation or an attachment), each pass with the
// GL blend of its first layer's mode. Runs of groups away from the current layer are drawn
// once into cache render textures and then as one quad each; the caches' render textures are
// kept as spares and reused.
//
// The layers' sprites must modify their colour by their opacity: a layer's opacity reaches
// the composite through the sprite's colour (vertex colour or "u_color%d"), premultiplied.
//
// Orientation: every layer is sampled through this sprite's own texture coordinates, so the
// owner flips it as a render texture's sprite is flipped (vertically) to show the layers
// upright on screen; visitToRender then writes them into the bound target in the layers' own
// row order, upright like the layers' render textures.
//
// The preview form (null current index, filter and clip pointers, plain sprites as layers)
// never caches. Main (GL) thread only.

#include "layers/canvas_layer_info.h"
#include "layers/coloring_canvas_layers_render_program.h"

#include "engine/core/vertex.h"
#include "engine/gl/gl.h"
#include "engine/render/sprite.h"

#include <cstdint>
#include <vector>

namespace eng {
class GLProgram;
class RenderTexture;
} // namespace eng

class CanvasLayerRenderGroup;

class ColoringCanvasLayersRenderSprite : public eng::Sprite {
public:
    // Work the compositor has done since it was made.
    struct Counters {
        unsigned groupRebuilds = 0;
        unsigned programBuilds = 0;
        // Render passes into a cache, and cache render textures made (not reused).
        unsigned cacheRenders = 0;
        unsigned cacheTexturesCreated = 0;
    };

    // Autoreleased; null when the sprite cannot be made on the texture (whose size becomes the
    // sprite's and the caches'). None of the pointers is owned; each may be null.
    static ColoringCanvasLayersRenderSprite*
    create(eng::Texture2D* texture, std::vector<CanvasLayerInfo>* layers,
           int32_t* currentLayerIndex, bool excludeDefaultLayers, CanvasFillAniInfo* fillAni,
           int32_t* magFilter, bool* clipAreaEnabled);

    ~ColoringCanvasLayersRenderSprite() override;

    using eng::Sprite::init;
    bool init(eng::Texture2D* texture, std::vector<CanvasLayerInfo>* layers,
              int32_t* currentLayerIndex, bool excludeDefaultLayers, CanvasFillAniInfo* fillAni,
              int32_t* magFilter, bool* clipAreaEnabled);

    // After any change of layer order, count, visibility, blend mode, clipping mask or
    // attachment: groups and caches are rebuilt before the next draw.
    void setCanvasLayersIsDirty();
    // After pixels change other than by a stroke on the current layer (clearing, undo, redo,
    // flipping, merging), pass forgetIndex true: without it the caches are rebuilt only when
    // the current layer is no longer the one they were built around. Making another layer
    // current needs no more than false.
    void setCanvasLayersCacheIsDirty(bool forgetIndex);
    void setCanvasLayersCacheTextureFilter(GLenum minFilter, GLenum magFilter);

    // The render list of a layer stack: decorations left out, default layers too when asked,
    // clip bases marked, clipping masks that clip nothing dropped, the clipped layers of a
    // hidden base hidden with it, and only visible entries kept. Hides every entry's node, so
    // the engine never draws the layers itself.
    static void parseCanvasLayerInfoAsRenderInfo(const std::vector<CanvasLayerInfo>& layers,
                                                 CanvasLayerRenderList& renderList,
                                                 bool excludeDefaultLayers);

    // Rebuilds what is dirty; before every visit and before publishing.
    void refreshAllCacheIfDirty();
    void visit() override;
    void draw() override;
    // Draws the composite over the whole render target the caller has bound. Dirty caches are
    // not rebuilt here: they are dropped to the spares and every group is drawn live, and the
    // next on-screen visit rebuilds them.
    void visitToRender();

    const CanvasLayerRenderList& getRenderList() const { return m_renderList; }
    const std::vector<CanvasLayerRenderGroup*>& getGroups() const { return m_groups; }
    const Counters& getCounters() const { return m_counters; }

private:
    // False, doing nothing, without a GL renderer (headless scenes visit but never draw).
    bool refreshGroupsIfDirty();
    void updateShaders();
    void addGroup(int32_t first, int32_t end, bool generated);
    // Moves every group's cache into the spares and clears every group's cache mark.
    void clearAndBackupCacheRender();
    void releaseSpares();
    void updateCaches();
    void cacheGroups(int32_t first, int32_t last);
    eng::RenderTexture* takeSpareOrCreate();
    void prepareDraw(bool identity);
    void doDrawGroup(CanvasLayerRenderGroup* group, bool identity);
    void useProgram(eng::GLProgram* program, bool identity);
    void doDraw(bool identity);

    std::vector<CanvasLayerInfo>* m_layers = nullptr;
    int32_t* m_currentLayerIndex = nullptr;
    int32_t* m_magFilter = nullptr;
    bool* m_clipAreaEnabled = nullptr;
    bool m_excludeDefaultLayers = false;
    CanvasFillAniInfo* m_fillAni = nullptr;
    bool m_groupsDirty = true;
    bool m_cachesDirty = false;
    int32_t m_cachedAroundIndex = -1;
    std::vector<eng::RenderTexture*> m_spareCaches;
    CanvasLayerRenderList m_renderList;
    std::vector<CanvasLayerRenderGroup*> m_groups;
    eng::V3F_C4B_T2F_Quad m_fullTargetQuad;

    // The quad of the pass being drawn: positions and texture coordinates set by prepareDraw,
    // colours by each group.
    eng::V3F_C4B_T2F_Quad m_drawQuad;
    // The program made current in this pass, so a group drawn with the same one as the group
    // before sets neither program nor transform again.
    eng::GLProgram* m_programInUse = nullptr;
    Counters m_counters;
};
