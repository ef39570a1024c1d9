#pragma once
// ColoringCanvasLayerMerge: merges a source layer (the upper one) into the destination layer
// just below it on the GPU. The destination canvas is redrawn through a fragment program that
// lays the source over it by the source's blend mode and opacity, with the plain formulas of
// the compositing program, or its clipping-mask formulas for a source clipped to the
// destination. A plain merge bakes the destination's opacity into its pixels (its owner then
// sets that opacity to 255); a clipping merge keeps the destination's alpha and opacity.
//
// The plain Multiply and Linear Dodge formulas differ from the compositor's GL blends of the
// same modes (a Multiply source over a transparent pixel keeps its colour here, and shows
// nothing on screen): a merge into one layer cannot reproduce a blend with everything below.
//
// GL leaves a draw that samples its own target undefined, so merge() draws from a copy of the
// destination texture: every result pixel comes from the unchanged destination and source
// pixels at the same place. All colours are premultiplied. Main (GL) thread only; one object
// per merge.

#include "layers/canvas_layer_info.h"

#include "paint/gpu/tz_visit_texture.h"

#include "engine/gl/gl.h"

#include <string>

class TZCanvas;

class ColoringCanvasLayerMerge : public TZVisitTexture {
public:
    // Autoreleased; null (logged) when a layer has no canvas with a render texture, both are
    // the same canvas, the source's blend mode is unknown (the source would be dropped) or the
    // program does not build. Neither record is owned; both must outlive the merge.
    static ColoringCanvasLayerMerge* create(CanvasLayerInfo* source, CanvasLayerInfo* destination,
                                            bool clipping);

    using TZVisitTexture::init;
    bool init(CanvasLayerInfo* source, CanvasLayerInfo* destination, bool clipping);

    std::string getMergeShaderFrag() const;

    // Sets "u_colorSrc" from the source's opacity and binds the source texture to unit 1.
    void onBeforeDraw() override;

    // Redraws the destination canvas with the source merged in; one counted draw. False
    // (logged) when the destination cannot be copied, in which case nothing changed.
    bool merge();

private:
    CanvasLayerInfo* m_source = nullptr;
    CanvasLayerInfo* m_destination = nullptr;
    bool m_clipping = false;
    TZCanvas* m_sourceCanvas = nullptr;
    TZCanvas* m_destinationCanvas = nullptr;
    GLint m_colorSrcLocation = -1;
};
