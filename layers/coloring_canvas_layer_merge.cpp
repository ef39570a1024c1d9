/*
 * Draws one layer's canvas into another's with the source's blend mode, in a single pass. init
 * checks both layers and builds a shader whose text depends on the blend mode and on clipping, so
 * it has to succeed before merge is called. merge gives the sprite a copy of the destination as
 * its texture and draws it into the destination's own render, while onBeforeDraw supplies the
 * source's texture and opacity.
 */
#include "layers/coloring_canvas_layer_merge.h"

#include "layers/coloring_canvas_layers_render_program.h"

#include "paint/canvas/tz_canvas.h"
#include "paint/canvas/tz_canvas_render.h"

#include "engine/core/log.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/gl_state.h"

namespace {

constexpr GLuint kSourceTextureUnit = 1;

// Null for a missing layer, a canvas of another class, and one without a render or texture, so
// init needs one test for all of them.
TZCanvas* canvasWithRender(const CanvasLayerInfo* layer) {
    auto* canvas = layer ? dynamic_cast<TZCanvas*>(layer->canvas) : nullptr;
    return canvas && canvas->getRender() && canvas->getRender()->getTexture() ? canvas : nullptr;
}

} // namespace

ColoringCanvasLayerMerge* ColoringCanvasLayerMerge::create(CanvasLayerInfo* source,
                                                           CanvasLayerInfo* destination,
                                                           bool clipping) {
    return eng::create<ColoringCanvasLayerMerge>(source, destination, clipping);
}

bool ColoringCanvasLayerMerge::init(CanvasLayerInfo* source, CanvasLayerInfo* destination,
                                    bool clipping) {
    m_source = source;
    m_destination = destination;
    m_clipping = clipping;
    m_sourceCanvas = canvasWithRender(source);
    m_destinationCanvas = canvasWithRender(destination);
    if (!m_sourceCanvas || !m_destinationCanvas) {
        eng::log("ColoringCanvasLayerMerge: the %s layer has no canvas to merge",
                 m_sourceCanvas ? "destination" : "source");
        return false;
    }
    if (m_sourceCanvas == m_destinationCanvas) {
        eng::log("ColoringCanvasLayerMerge: a layer cannot be merged into itself");
        return false;
    }
    if (source->blend < CanvasLayerBlendModeNormal ||
        source->blend > CanvasLayerBlendModeLinearDodge) {
        eng::log("ColoringCanvasLayerMerge: unknown blend mode %d",
                 static_cast<int>(source->blend));
        return false;
    }
    if (!TZVisitTexture::init(m_destinationCanvas->getRender()->getTexture())) {
        return false;
    }
    setFlipY(true);
    // The shader computes the finished pixel, so it must replace what is there; GL blending would
    // count the destination twice.
    setBlendFunc({GL_ONE, GL_ZERO});
    // This opacity reaches the shader as v_fragmentColor and ends up in the merged pixels; a
    // clipping merge does not apply the destination's opacity.
    if (!clipping) {
        setOpacity(destination->opacity);
    }

    auto* program = new eng::GLProgram();
    const std::string frag = getMergeShaderFrag();
    bool built = program->initWithSources(getDefaultShaderVert(), frag.c_str());
    if (built) {
        // Attribute locations take effect at linking, so they are bound before it.
        program->addAttribute(eng::GLProgram::kAttributeNamePosition, eng::kVertexAttribPosition);
        program->addAttribute(eng::GLProgram::kAttributeNameColor, eng::kVertexAttribColor);
        program->addAttribute(eng::GLProgram::kAttributeNameTexCoord, eng::kVertexAttribTexCoords);
        built = program->link();
    }
    if (built) {
        program->updateUniforms();
        program->setUniformLocationWith1i(program->getUniformLocation("u_textureSrc"),
                                          kSourceTextureUnit);
        m_colorSrcLocation = program->getUniformLocation("u_colorSrc");
        setShaderProgram(program);
    } else {
        eng::log("ColoringCanvasLayerMerge: the merge program does not build");
    }
    program->release();
    return built;
}

// The appended blend code works on the names color (source) and targetColor (destination), and the
// result is read from targetColor, so a renaming here must be matched in
// ColoringCanvasLayersRenderProgram.
std::string ColoringCanvasLayerMerge::getMergeShaderFrag() const {
    std::string text;
    text += "#ifdef GL_ES\n";
    text += "precision lowp float;\n";
    text += "#endif\n";
    text += "\n";
    text += "varying vec4 v_fragmentColor;\n";
    text += "varying vec2 v_texCoord;\n";
    text += eng::formatString("uniform sampler2D %s;\n", eng::GLProgram::kUniformNameSampler);
    text += "\n";
    text += "uniform sampler2D u_textureSrc;\n";
    text += "uniform vec4 u_colorSrc;\n";
    text += "void main()\n";
    text += "{\n";
    text += "vec4 color = texture2D(u_textureSrc, v_texCoord) * u_colorSrc;\n";
    text += eng::formatString("vec4 targetColor = texture2D(%s, v_texCoord) * v_fragmentColor;\n",
                              eng::GLProgram::kUniformNameSampler);
    if (m_clipping) {
        ColoringCanvasLayersRenderProgram::appendClipppingMaskBlendModeFrag(m_source->blend, text);
    } else {
        ColoringCanvasLayersRenderProgram::appendNormalBlendModeFrag(m_source->blend, text);
    }
    text += "gl_FragColor = targetColor;\n";
    text += "}\n";
    return text;
}

void ColoringCanvasLayerMerge::onBeforeDraw() {
    auto* program = static_cast<eng::GLProgram*>(getShaderProgram());
    // All four components are scaled, as premultiplied colour needs: opacity 128 gives about 0.5,
    // and a source pixel (1, 0, 0, 1) becomes (0.5, 0, 0, 0.5).
    const float o = m_source->opacity / 255.0f;
    program->setUniformLocationWith4f(m_colorSrcLocation, o, o, o, o);
    eng::gl::bindTexture2DN(kSourceTextureUnit,
                            m_sourceCanvas->getRender()->getTexture()->getName());
    TZVisitTexture::onBeforeDraw();
}

bool ColoringCanvasLayerMerge::merge() {
    eng::Texture2D* destination = m_destinationCanvas->getRender()->getTexture();
    // A texture cannot be sampled reliably while it is being drawn into, so the shader reads the
    // destination from this copy. If copying fails, nothing has been drawn yet.
    eng::Texture2D* copy = m_destinationCanvas->getRender()->copyTexture();
    if (!copy) {
        eng::log("ColoringCanvasLayerMerge: no copy of the destination layer; nothing merged");
        return false;
    }
    setTexture(copy);
    m_destinationCanvas->beginRenderVisit();
    visit();
    m_destinationCanvas->endRenderVisit(true);
    // Puts the sprite back on the destination's own texture, as init set it.
    setTexture(destination);
    return true;
}
