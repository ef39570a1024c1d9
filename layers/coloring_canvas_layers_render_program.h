#pragma once
// ColoringCanvasLayersRenderProgram: the GL program generated for one render group of the layer
// compositor, the range [first, end) of its render list. Its fragment stage samples every layer
// of the range in one pass: plain layers composited over what lies below, clipping groups built
// from their base with each clipped layer blended in by its own mode and only then scaled by
// the base's colour (its opacity), the attachment texture over its layer and the fill animation
// over the default layer. All colours are premultiplied.
//
// Uniforms and samplers are named by the render-list index of their entry ("u_texture3" for
// entry 3), not by the position inside the range. Texture units are assigned in range order:
// one per entry, the next one for its attachment, and one after all entries for the fill
// animation. A group that would need more units than OPENGL_TEXTURE_UNITS_COUNT loses its
// fill-animation snippet first and then its attachment snippets (each logged), so no sampler is
// ever set at or past that count.
//
// Orientation: layers and the fill-animation texture are sampled at v_texCoord, so they share
// the layers' row order; an attachment is sampled with v flipped, so its texture holds its
// rows top first, as an uploaded image does.
//
// The blend-formula tables are shared with the layer merge. Main (GL) thread only.

#include "layers/canvas_layer_info.h"

#include "engine/gl/gl_program.h"

#include <cstdint>
#include <string>
#include <vector>

using CanvasLayerRenderList = std::vector<CanvasLayerRenderInfo>;

class ColoringCanvasLayersRenderProgram : public eng::GLProgram {
public:
    // Autoreleased; null (logged) when the program cannot be generated, compiled or linked.
    static ColoringCanvasLayersRenderProgram* create(CanvasLayerRenderList* renderList,
                                                     int32_t first, int32_t end,
                                                     CanvasFillAniInfo* fillAni);

    // Generates, compiles, binds a_position to 0 and a_texCoord to 2, links and looks up the
    // standard uniforms, then writes each entry's textureUnit and colorLocation back into the
    // render list. Neither the list nor the record is owned; both must outlive the program.
    bool init(CanvasLayerRenderList* renderList, int32_t first, int32_t end,
              CanvasFillAniInfo* fillAni);

    std::string getShaderStringVert() const;
    std::string getShaderStringFrag() const;
    bool haveAttachmentTexture() const;
    bool haveClippingMaskLayer() const;

    // The formula lines of a blend mode: `color` is the layer laid on, `targetColor` what lies
    // below. The clipping-mask table keeps the alpha of targetColor (the group's base); the
    // plain table composites. A mode outside 0..3 appends nothing.
    static void appendClipppingMaskBlendModeFrag(int32_t mode, std::string& text);
    static void appendNormalBlendModeFrag(int32_t mode, std::string& text);

    // The fill-animation declarations, when `hasDefaultLayer` and the record exists.
    void checkAppendFillAniFragHead(std::string& text, bool hasDefaultLayer) const;
    // The fill animation laid over the variable `name`, for a default-layer entry.
    void checkAppendFillAniFrag(std::string& text, const CanvasLayerRenderInfo& entry,
                                const char* name) const;
    // The entry's attachment laid over the variable `name`.
    void checkAppendAttachmentFrag(std::string& text, const CanvasLayerRenderInfo& entry,
                                   int32_t index, const char* name) const;

    // Binds every texture of the range and sets the colour and animation uniforms; the
    // program must be current.
    void setParamsOnDraw();

    int32_t getFirst() const { return m_first; }
    int32_t getEnd() const { return m_end; }
    // Whether the fill animation and the attachments made it into the program (see above).
    bool drawsFillAni() const { return m_drawsFillAni; }
    bool drawsAttachments() const { return m_drawsAttachments; }

private:
    bool anyEntry(bool (*test)(const CanvasLayerRenderInfo&)) const;
    bool haveDefaultLayer() const;
    // Decides which optional snippets fit into the texture units; false when not even one unit
    // per entry does.
    bool fitTextureUnits();

    CanvasLayerRenderList* m_renderList = nullptr;
    CanvasFillAniInfo* m_fillAni = nullptr;
    int32_t m_aniTextureUnit = -1;
    int32_t m_aniValueLocation = -1;
    int32_t m_ratioLocation = -1;
    int32_t m_centerLocation = -1;
    int32_t m_first = 0;
    int32_t m_end = 0;
    bool m_drawsFillAni = false;
    bool m_drawsAttachments = false;
};
