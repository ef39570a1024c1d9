/*
 * Draws the canvas layers as a short sequence of quads, one per group of render-list entries, in
 * place of the layers' own sprites. Changes only set dirty flags; visit() then rebuilds the
 * groups, next the caches, and only afterwards draws, since caches are rendered from groups.
 * visitToRender() draws the same groups over the whole current target but never renders a cache.
 * m_renderList is shared by the groups and their generated programs, which refer to it by index,
 * so it is refilled only together with them. Cache textures move between groups and a spare list
 * to be reused.
 */
#include "layers/coloring_canvas_layers_render_sprite.h"

#include "layers/canvas_layer_render_group.h"

#include "engine/gl/gl_program.h"
#include "engine/gl/gl_state.h"
#include "engine/render/render_texture.h"
#include "engine/scene/director.h"
#include "paint/canvas/tz_canvas.h"

#include <algorithm>

namespace {

// Clip-space corners in the engine's quad order, for drawing over a whole render target.
eng::V3F_C4B_T2F_Quad fullTargetQuad() {
    // Only positions are set. prepareDraw() copies just these, and texture coordinates come from
    // the sprite's own quad.
    eng::V3F_C4B_T2F_Quad quad;
    quad.bl.vertices = {-1, -1, 0};
    quad.tl.vertices = {-1, 1, 0};
    quad.br.vertices = {1, -1, 0};
    quad.tr.vertices = {1, 1, 0};
    return quad;
}

void copyColors(const eng::V3F_C4B_T2F_Quad& from, eng::V3F_C4B_T2F_Quad& to) {
    to.bl.colors = from.bl.colors;
    to.tl.colors = from.tl.colors;
    to.br.colors = from.br.colors;
    to.tr.colors = from.tr.colors;
}

// The GL blend of a group by its first layer's mode; an unknown mode keeps the current one.
void applyLayerBlend(int32_t mode) {
    // Sources are premultiplied. An opaque 0.5 over 0.8 gives 0.5 * 0.8 = 0.4 in Multiply, 0.5 *
    // (1 - 0.8) + 0.8 = 0.9 in Screen, and 1.3 before the target's own limit in Linear Dodge.
    switch (mode) {
    case CanvasLayerBlendModeNormal:
        eng::gl::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case CanvasLayerBlendModeMultiply:
        eng::gl::blendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case CanvasLayerBlendModeScreen:
        eng::gl::blendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
        break;
    case CanvasLayerBlendModeLinearDodge:
        eng::gl::blendFunc(GL_ONE, GL_ONE);
        break;
    default:
        break;
    }
}

bool canDraw() {
    return eng::Director::getInstance()->getFrameRenderer() != nullptr;
}

} // namespace

ColoringCanvasLayersRenderSprite* ColoringCanvasLayersRenderSprite::create(
    eng::Texture2D* texture, std::vector<CanvasLayerInfo>* layers, int32_t* currentLayerIndex,
    bool excludeDefaultLayers, CanvasFillAniInfo* fillAni, int32_t* magFilter,
    bool* clipAreaEnabled) {
    return eng::create<ColoringCanvasLayersRenderSprite>(texture, layers, currentLayerIndex,
                                                         excludeDefaultLayers, fillAni, magFilter,
                                                         clipAreaEnabled);
}

bool ColoringCanvasLayersRenderSprite::init(eng::Texture2D* texture,
                                            std::vector<CanvasLayerInfo>* layers,
                                            int32_t* currentLayerIndex, bool excludeDefaultLayers,
                                            CanvasFillAniInfo* fillAni, int32_t* magFilter,
                                            bool* clipAreaEnabled) {
    if (!initWithTexture(texture)) {
        return false;
    }
    // The pointers are kept, not their values, so what they point to must outlive the sprite. The
    // index and clip flag are read when caches are updated; the layer vector is read only in a
    // group rebuild, so changes to it need setCanvasLayersIsDirty().
    m_layers = layers;
    m_currentLayerIndex = currentLayerIndex;
    m_magFilter = magFilter;
    m_clipAreaEnabled = clipAreaEnabled;
    m_excludeDefaultLayers = excludeDefaultLayers;
    m_fillAni = fillAni;
    m_groupsDirty = true;
    // Caches start as not dirty: until a setter marks them, visit() builds the groups and draws
    // each directly.
    m_cachesDirty = false;
    m_cachedAroundIndex = -1;
    m_fullTargetQuad = fullTargetQuad();
    return true;
}

ColoringCanvasLayersRenderSprite::~ColoringCanvasLayersRenderSprite() {
    for (CanvasLayerRenderGroup* group : m_groups) {
        group->release();
    }
    // Spares can remain from a rebuild or a visitToRender() that no cache update followed.
    releaseSpares();
}

void ColoringCanvasLayersRenderSprite::setCanvasLayersIsDirty() {
    m_groupsDirty = true;
    setCanvasLayersCacheIsDirty(true);
}

// Without forgetIndex, updateCaches() keeps the present caches when the current layer is still the
// one they were made for. Pass true when the pixels or the set of layers changed, so they are
// rendered again.
void ColoringCanvasLayersRenderSprite::setCanvasLayersCacheIsDirty(bool forgetIndex) {
    m_cachesDirty = true;
    if (forgetIndex) {
        m_cachedAroundIndex = -1;
    }
}

// Reaches only caches that exist now; later ones take their magnification filter from m_magFilter
// in cacheGroups().
void ColoringCanvasLayersRenderSprite::setCanvasLayersCacheTextureFilter(GLenum minFilter,
                                                                         GLenum magFilter) {
    for (CanvasLayerRenderGroup* group : m_groups) {
        if (eng::RenderTexture* cache = group->getCacheRender()) {
            cache->setTextureFilter(minFilter, magFilter);
        }
    }
}

// Works in passes: copy the layers that take part, settle who clips to whom, hide what cannot
// show, then drop hidden entries. Clipping has to be settled while hidden entries are still
// listed; otherwise a layer clipped to a hidden base would attach to whatever lies below it.
void ColoringCanvasLayersRenderSprite::parseCanvasLayerInfoAsRenderInfo(
    const std::vector<CanvasLayerInfo>& layers, CanvasLayerRenderList& renderList,
    bool excludeDefaultLayers) {
    renderList.clear();
    for (size_t i = 0; i < layers.size(); ++i) {
        const CanvasLayerInfo& layer = layers[i];
        if (layer.type == CanvasLayerTypeDecorations ||
            (excludeDefaultLayers && layer.type == CanvasLayerTypeDefault)) {
            continue;
        }
        CanvasLayerRenderInfo entry;
        if (layer.drawCanvasSprite) {
            auto* canvas = dynamic_cast<TZCanvas*>(layer.canvas);
            entry.node = canvas ? canvas->getCanvasSprite() : nullptr;
        } else {
            entry.node = dynamic_cast<eng::Sprite*>(layer.canvas);
        }
        entry.attachmentTexture = layer.attachmentTexture;
        entry.type = layer.type;
        // A layer without a sprite to draw counts as hidden.
        entry.visible = layer.visible && entry.node;
        entry.blend = layer.blend;
        entry.clipped = layer.clippingMask;
        entry.clipBase = false;
        // Positions in the list shift as layers are skipped and erased, so the index in the layer
        // vector is kept for comparing with the current layer.
        entry.layerIndex = static_cast<int32_t>(i);
        renderList.push_back(entry);
    }
    const size_t count = renderList.size();
    for (size_t j = 0; j < count; ++j) {
        if (!renderList[j].clipped) {
            continue;
        }
        // The lowest entry has nothing to clip to and becomes plain. Clearing it here lets the
        // next one use it: with the first two entries marked clipped, entry 0 turns plain and then
        // becomes the base of entry 1.
        if (j == 0) {
            renderList[j].clipped = false;
        } else if (!renderList[j - 1].clipped) {
            renderList[j - 1].clipBase = true;
        }
    }
    for (size_t j = 0; j < count; ++j) {
        CanvasLayerRenderInfo& base = renderList[j];
        if (!base.clipBase) {
            continue;
        }
        bool anyVisible = false;
        for (size_t k = j + 1; k < count && renderList[k].clipped; ++k) {
            // A hidden base hides the whole run clipped to it, so the erase below never leaves a
            // clipped entry without its base.
            if (base.visible) {
                anyVisible = anyVisible || renderList[k].visible;
            } else {
                renderList[k].visible = false;
            }
        }
        // With no clipped layer left to show, the base is drawn as a plain layer and needs no
        // clipping program.
        if (base.visible && !anyVisible) {
            base.clipBase = false;
        }
    }
    // This sprite draws the layers itself, so their nodes must not draw again. It happens before
    // the erase so that nodes of hidden entries are covered too; visibility was already taken from
    // the layer records.
    for (CanvasLayerRenderInfo& entry : renderList) {
        if (entry.node) {
            entry.node->setVisible(false);
        }
    }
    renderList.erase(std::remove_if(renderList.begin(), renderList.end(),
                                    [](const CanvasLayerRenderInfo& e) { return !e.visible; }),
                     renderList.end());
}

// Without a frame renderer the flag stays set, so the rebuild is tried again on a later call.
bool ColoringCanvasLayersRenderSprite::refreshGroupsIfDirty() {
    if (!canDraw()) {
        return false;
    }
    if (m_groupsDirty) {
        updateShaders();
        m_groupsDirty = false;
    }
    return true;
}

// Groups come first: updateCaches() walks them and draws through their programs.
void ColoringCanvasLayersRenderSprite::refreshAllCacheIfDirty() {
    if (!refreshGroupsIfDirty()) {
        return;
    }
    if (m_cachesDirty) {
        updateCaches();
        m_cachesDirty = false;
    }
}

void ColoringCanvasLayersRenderSprite::visit() {
    refreshAllCacheIfDirty();
    eng::Sprite::visit();
}

void ColoringCanvasLayersRenderSprite::draw() {
    doDraw(false);
}

void ColoringCanvasLayersRenderSprite::visitToRender() {
    if (!refreshGroupsIfDirty()) {
        return;
    }
    // Stale caches are put aside, not rendered anew, and the groups draw their layers directly.
    // The flag stays set, so the next visit() still goes through updateCaches().
    if (m_cachesDirty) {
        clearAndBackupCacheRender();
    }
    doDraw(true);
}

// Cuts the list into groups: a base with its clipped run forms one, every other entry its own. For
// plain, base, clipped, clipped, plain the groups are [0, 1), [1, 4) and [4, 5).
void ColoringCanvasLayersRenderSprite::updateShaders() {
    ++m_counters.groupRebuilds;
    m_renderList.clear();
    if (m_layers) {
        parseCanvasLayerInfoAsRenderInfo(*m_layers, m_renderList, m_excludeDefaultLayers);
    }
    // Must come before the groups are released, so that their cache textures survive as spares.
    clearAndBackupCacheRender();
    for (CanvasLayerRenderGroup* group : m_groups) {
        group->release();
    }
    m_groups.clear();

    const auto count = static_cast<int32_t>(m_renderList.size());
    int32_t runStart = -1;
    for (int32_t j = 0; j < count; ++j) {
        const CanvasLayerRenderInfo& entry = m_renderList[static_cast<size_t>(j)];
        if (entry.clipped) {
            // A run that reaches the end of the list meets no unclipped entry to close it, so it
            // is closed here.
            if (j == count - 1 && runStart >= 0) {
                addGroup(runStart, j + 1, true);
            }
            continue;
        }
        if (runStart >= 0) {
            addGroup(runStart, j, true);
            runStart = -1;
        }
        if (entry.clipBase) {
            runStart = j;
        } else {
            const bool animated = entry.type == CanvasLayerTypeDefault && m_fillAni;
            // A lone layer needs a generated program only for an animation or an attachment.
            // Otherwise the sprite's own program serves it, which saves a compilation and lets
            // neighbouring groups share one program.
            addGroup(j, j + 1, animated || entry.attachmentTexture);
        }
    }
}

void ColoringCanvasLayersRenderSprite::addGroup(int32_t first, int32_t end, bool generated) {
    CanvasLayerRenderGroup* group = CanvasLayerRenderGroup::create();
    // m_groups holds this reference; updateShaders() and the destructor give it back.
    group->retain();
    group->first = first;
    group->end = end;
    group->usesProgram = generated;
    if (generated) {
        ++m_counters.programBuilds;
        // A program that failed is logged by its builder; its group draws nothing.
        group->setProgram(
            ColoringCanvasLayersRenderProgram::create(&m_renderList, first, end, m_fillAni));
    } else {
        group->setProgram(getShaderProgram());
    }
    m_groups.push_back(group);
}

void ColoringCanvasLayersRenderSprite::clearAndBackupCacheRender() {
    for (CanvasLayerRenderGroup* group : m_groups) {
        if (eng::RenderTexture* cache = group->getCacheRender()) {
            // Retained before the group lets go, so the texture stays alive. That reference
            // belongs to m_spareCaches.
            cache->retain();
            m_spareCaches.push_back(cache);
            group->setCacheRender(nullptr);
        }
        group->drawFromCache = false;
    }
}

void ColoringCanvasLayersRenderSprite::releaseSpares() {
    for (eng::RenderTexture* spare : m_spareCaches) {
        spare->release();
    }
    m_spareCaches.clear();
}

// Replaces layers away from the current one by flattened textures, leaving the current layer's
// group live so that it can change without a cache being rendered. With seven plain Normal groups
// and the current layer in group 3, groups 0 to 2 and 4 to 6 become one cache each, and a frame
// takes 3 draws instead of 7.
void ColoringCanvasLayersRenderSprite::updateCaches() {
    if (!m_currentLayerIndex || *m_currentLayerIndex == m_cachedAroundIndex) {
        return;
    }
    const int32_t current = *m_currentLayerIndex;
    m_cachedAroundIndex = current;
    clearAndBackupCacheRender();
    // A cache is the whole canvas: the container's clip rectangle must not cut it.
    const bool scissorPaused =
        m_clipAreaEnabled && *m_clipAreaEnabled && glIsEnabled(GL_SCISSOR_TEST);
    if (scissorPaused) {
        glDisable(GL_SCISSOR_TEST);
    }
    const auto last = static_cast<int32_t>(m_groups.size()) - 1;
    int32_t runStart = -1;
    const auto flush = [&](int32_t end) {
        // A run shorter than three groups stays uncached. The end is exclusive, while
        // cacheGroups() takes the last group itself.
        if (runStart >= 0 && end - runStart >= 3) {
            cacheGroups(runStart, end - 1);
        }
        runStart = -1;
    };
    for (int32_t g = 0; g <= last; ++g) {
        const CanvasLayerRenderGroup* group = m_groups[static_cast<size_t>(g)];
        const CanvasLayerRenderInfo& first = m_renderList[static_cast<size_t>(group->first)];
        const CanvasLayerRenderInfo& lastEntry = m_renderList[static_cast<size_t>(group->end - 1)];
        if (first.layerIndex <= current && current <= lastEntry.layerIndex) {
            flush(g);
        } else if (first.clipBase) {
            flush(g);
            // A clipping group is cached alone, and only from three entries up. It ends the run
            // before it in either case.
            if (first.blend == CanvasLayerBlendModeNormal && group->end - group->first >= 3) {
                cacheGroups(g, g);
            }
        } else if (first.blend != CanvasLayerBlendModeNormal) {
            flush(g);
        } else if (runStart < 0) {
            // A run starting at the last group could never reach three, so none is opened.
            if (g != last) {
                runStart = g;
            }
        } else if (g == last) {
            flush(g + 1);
        }
    }
    if (scissorPaused) {
        glEnable(GL_SCISSOR_TEST);
    }
    // Textures that no cache took this time are freed here.
    releaseSpares();
}

// The caller receives one reference either way: a spare brings the one held by the list, a new
// texture is retained here.
eng::RenderTexture* ColoringCanvasLayersRenderSprite::takeSpareOrCreate() {
    if (!m_spareCaches.empty()) {
        eng::RenderTexture* spare = m_spareCaches.back();
        m_spareCaches.pop_back();
        return spare;
    }
    const eng::Size& size = getContentSize();
    eng::RenderTexture* render = eng::RenderTexture::createWithoutSprite(
        static_cast<int>(size.width), static_cast<int>(size.height));
    if (!render) {
        return nullptr;
    }
    render->retain();
    ++m_counters.cacheTexturesCreated;
    return render;
}

void ColoringCanvasLayersRenderSprite::cacheGroups(int32_t first, int32_t last) {
    eng::RenderTexture* render = takeSpareOrCreate();
    // Without a texture the groups keep drawFromCache false and go on drawing their layers
    // directly.
    if (!render) {
        return;
    }
    render->setTextureFilter(GL_LINEAR,
                             m_magFilter ? static_cast<GLenum>(*m_magFilter) : GL_LINEAR);
    m_groups[static_cast<size_t>(first)]->setCacheRender(render);
    // The group holds the texture from here on, so the reference from takeSpareOrCreate() is given
    // back.
    render->release();
    render->beginWithClear(0, 0, 0, 0);
    prepareDraw(true);
    for (int32_t g = first; g <= last; ++g) {
        CanvasLayerRenderGroup* group = m_groups[static_cast<size_t>(g)];
        doDrawGroup(group, true);
        // Set only after the group was drawn; earlier, doDrawGroup() would sample the very texture
        // being rendered. The flag is set on all groups of the run but only the first has the
        // texture, so the others later draw nothing.
        group->drawFromCache = true;
    }
    render->end();
    ++m_counters.cacheRenders;
}

void ColoringCanvasLayersRenderSprite::prepareDraw(bool identity) {
    // Forgetting the program forces the first group of the pass to set its matrices again, as the
    // last pass may have used the other kind of transform.
    m_programInUse = nullptr;
    m_drawQuad = getQuad();
    if (identity) {
        m_drawQuad.bl.vertices = m_fullTargetQuad.bl.vertices;
        m_drawQuad.tl.vertices = m_fullTargetQuad.tl.vertices;
        m_drawQuad.br.vertices = m_fullTargetQuad.br.vertices;
        m_drawQuad.tr.vertices = m_fullTargetQuad.tr.vertices;
    }
}

void ColoringCanvasLayersRenderSprite::useProgram(eng::GLProgram* program, bool identity) {
    // A program already in use keeps its matrices, so neighbouring groups with the same program
    // skip the setup. This needs one value of identity for the whole pass, which prepareDraw()
    // starts.
    if (program == m_programInUse) {
        return;
    }
    program->use();
    if (identity) {
        program->setUniformsForBuiltinsIdentity();
    } else {
        program->setUniformsForBuiltins();
    }
    m_programInUse = program;
}

void ColoringCanvasLayersRenderSprite::doDrawGroup(CanvasLayerRenderGroup* group, bool identity) {
    if (group->drawFromCache) {
        eng::RenderTexture* cache = group->getCacheRender();
        eng::GLProgram* program = getShaderProgram();
        // Also the way out for later groups of a cached run: their pixels are in the first group's
        // texture, so they cost no draw call.
        if (!cache || !program || !program->isLinked()) {
            return;
        }
        useProgram(program, identity);
        eng::gl::bindTexture2DN(0, cache->getTexture()->getName());
        // A plain group drawn before may have left its node's colours in the shared quad, so the
        // sprite's own are put back.
        copyColors(getQuad(), m_drawQuad);
        eng::gl::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        eng::GLProgram* program = group->getProgram();
        if (!program || !program->isLinked()) {
            return;
        }
        useProgram(program, identity);
        const CanvasLayerRenderInfo& entry = m_renderList[static_cast<size_t>(group->first)];
        // The cast holds because addGroup() sets usesProgram only for groups that get a generated
        // program. useProgram() has to come first, since the uniforms go to the current program.
        if (group->usesProgram) {
            static_cast<ColoringCanvasLayersRenderProgram*>(program)->setParamsOnDraw();
        } else {
            // The node needs no test: entries without one count as hidden and were erased from the
            // list.
            eng::Texture2D* texture = entry.node->getTexture();
            eng::gl::bindTexture2DN(0, texture ? texture->getName() : 0);
            copyColors(entry.node->getQuad(), m_drawQuad);
        }
        // The first entry decides for the whole group: clipped layers were already blended by
        // their own modes inside the shader.
        applyLayerBlend(entry.blend);
    }
    eng::gl::texturedVertexPointers(&m_drawQuad.bl);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    eng::Director::getInstance()->addDrawCalls(1);
}

void ColoringCanvasLayersRenderSprite::doDraw(bool identity) {
    if (m_groups.empty() || !canDraw()) {
        return;
    }
    prepareDraw(identity);
    for (CanvasLayerRenderGroup* group : m_groups) {
        doDrawGroup(group, identity);
    }
}
