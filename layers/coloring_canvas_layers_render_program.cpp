/*
 * Turns a slice of the render list into shader text once, then feeds that shader its textures and
 * colours on each draw. init() settles which optional snippets fit before either text builder
 * runs, since both builders read the resulting flags. The flags, the texture units and the uniform
 * locations link building to drawing: setParamsOnDraw() binds by them and never looks at the text
 * again. So the entries of the slice must keep their places, and keep or lack their attachments,
 * while the program is in use. Node textures, display colours and animation values are read afresh
 * on each draw.
 */
#include "layers/coloring_canvas_layers_render_program.h"

#include "app/base/app_globals.h"
#include "engine/core/log.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/texture2d.h"
#include "engine/render/sprite.h"

using eng::formatString;

namespace {

// Dividing a premultiplied colour by its alpha: a texel of alpha 0 (whose colour is 0) must
// give 0, not the driver's idea of 0 / 0, and for any alpha a byte can hold the result is the
// plain quotient.
constexpr const char* kAlphaFloor = "0.001";

// Null gives 0, GL's name for no texture, so binding the result clears the unit instead of leaving
// an earlier texture on it.
GLuint textureName(const eng::Texture2D* texture) {
    return texture ? texture->getName() : 0;
}

} // namespace

ColoringCanvasLayersRenderProgram*
ColoringCanvasLayersRenderProgram::create(CanvasLayerRenderList* renderList, int32_t first,
                                          int32_t end, CanvasFillAniInfo* fillAni) {
    return eng::create<ColoringCanvasLayersRenderProgram>(renderList, first, end, fillAni);
}

bool ColoringCanvasLayersRenderProgram::init(CanvasLayerRenderList* renderList, int32_t first,
                                             int32_t end, CanvasFillAniInfo* fillAni) {
    m_renderList = renderList;
    m_fillAni = fillAni;
    m_first = first;
    m_end = end;
    // The range is half open and must hold at least one entry. The null test stands first because
    // the size test reads the list.
    if (!renderList || first < 0 || end <= first ||
        end > static_cast<int32_t>(renderList->size())) {
        eng::log("ColoringCanvasLayersRenderProgram: no layers in the range [%d, %d)", first, end);
        return false;
    }
    if (!fitTextureUnits()) {
        return false;
    }
    const std::string vert = getShaderStringVert();
    const std::string frag = getShaderStringFrag();
    if (!initWithSources(vert.c_str(), frag.c_str())) {
        return false;
    }
    // GL applies attribute bindings at link time, so both must be made before link().
    addAttribute(kAttributeNamePosition, eng::kVertexAttribPosition);
    addAttribute(kAttributeNameTexCoord, eng::kVertexAttribTexCoords);
    if (!link()) {
        return false;
    }
    updateUniforms();
    // Sampler uniforms are written to the current program, so it is made current before the loop.
    use();
    int32_t unit = 0;
    for (int32_t i = m_first; i < m_end; ++i) {
        CanvasLayerRenderInfo& entry = (*m_renderList)[static_cast<size_t>(i)];
        // Units count from 0 within the range while names keep the list index. For entries 3, 4
        // and 5 with an attachment on 4, u_texture3 reads unit 0, u_texture4 unit 1, u_textureAth4
        // unit 2, u_texture5 unit 3, and the animation gets unit 4.
        entry.textureUnit = unit;
        setUniformLocationWith1i(getUniformLocation(formatString("u_texture%d", i).c_str()), unit);
        ++unit;
        // The attachment's unit is not stored: setParamsOnDraw() takes it as textureUnit + 1, so
        // it has to follow its layer directly, under this same condition.
        if (m_drawsAttachments && entry.attachmentTexture) {
            setUniformLocationWith1i(getUniformLocation(formatString("u_textureAth%d", i).c_str()),
                                     unit);
            ++unit;
        }
        entry.colorLocation = getUniformLocation(formatString("u_color%d", i).c_str());
    }
    if (m_drawsFillAni) {
        m_aniTextureUnit = unit;
        setUniformLocationWith1i(getUniformLocation("u_aniTexture"), unit);
        // One location serves both kinds: the radius for kind 1, the alpha for kind 2. In either
        // case 0 switches the snippet off in the shader.
        if (m_fillAni->kind == 1) {
            m_ratioLocation = getUniformLocation("u_aniRatio");
            m_centerLocation = getUniformLocation("u_aniCenter");
            m_aniValueLocation = getUniformLocation("u_aniRadius");
        } else if (m_fillAni->kind == 2) {
            m_aniValueLocation = getUniformLocation("u_aniAlpha");
        }
    }
    return true;
}

// Counts the samplers the range would need and clears the flags of what does not fit. Were the
// limit 8, 5 layers with 3 attachments and the animation would need 9, so the animation goes and
// the remaining 8 fit. With 6 layers and 3 attachments the sum without the animation is still 9,
// so the attachments go too.
bool ColoringCanvasLayersRenderProgram::fitTextureUnits() {
    const int32_t entries = m_end - m_first;
    int32_t attachments = 0;
    for (int32_t i = m_first; i < m_end; ++i) {
        if ((*m_renderList)[static_cast<size_t>(i)].attachmentTexture) {
            ++attachments;
        }
    }
    // Without a default layer no snippet would sample the animation, so no unit is set aside for
    // it.
    m_drawsFillAni = m_fillAni && haveDefaultLayer();
    m_drawsAttachments = attachments > 0;
    const int32_t limit = OPENGL_TEXTURE_UNITS_COUNT;
    if (m_drawsFillAni && entries + attachments + 1 > limit) {
        eng::log("ColoringCanvasLayersRenderProgram: %d units are too few for the layers [%d, %d) "
                 "with the fill animation; the fill shows without it",
                 limit, m_first, m_end);
        m_drawsFillAni = false;
    }
    if (m_drawsAttachments && entries + attachments > limit) {
        eng::log("ColoringCanvasLayersRenderProgram: %d units are too few for the layers [%d, %d) "
                 "with their attachments; they are left out",
                 limit, m_first, m_end);
        m_drawsAttachments = false;
    }
    // The layers themselves cannot be left out without changing the picture, so this is the one
    // shortage that makes init() fail.
    if (entries > limit) {
        eng::log("ColoringCanvasLayersRenderProgram: %d layers in one group need more than %d "
                 "texture units",
                 entries, limit);
        return false;
    }
    return true;
}

bool ColoringCanvasLayersRenderProgram::anyEntry(bool (*test)(const CanvasLayerRenderInfo&)) const {
    for (int32_t i = m_first; i < m_end; ++i) {
        if (test((*m_renderList)[static_cast<size_t>(i)])) {
            return true;
        }
    }
    return false;
}

bool ColoringCanvasLayersRenderProgram::haveDefaultLayer() const {
    return anyEntry(
        [](const CanvasLayerRenderInfo& e) { return e.type == CanvasLayerTypeDefault; });
}

// Looks at the list, not at the generated text: it stays true when fitTextureUnits() has left the
// attachments out. drawsAttachments() tells what the program samples.
bool ColoringCanvasLayersRenderProgram::haveAttachmentTexture() const {
    return anyEntry([](const CanvasLayerRenderInfo& e) { return e.attachmentTexture != nullptr; });
}

bool ColoringCanvasLayersRenderProgram::haveClippingMaskLayer() const {
    return anyEntry([](const CanvasLayerRenderInfo& e) { return e.clipped; });
}

std::string ColoringCanvasLayersRenderProgram::getShaderStringVert() const {
    std::string text;
    text += "attribute vec4 a_position;\n";
    text += "attribute vec2 a_texCoord;\n";
    text += formatString("uniform mat4 %s;\n", kUniformNameMVPMatrix);
    text += "varying mediump vec2 v_texCoord;\n";
    // The fragment stage declares this varying under the same flag, so the interfaces of the two
    // stages match.
    if (m_drawsAttachments) {
        text += "varying mediump vec2 v_texCoordFlipY;\n";
    }
    text += "void main()\n";
    text += "{\n";
    text += formatString("gl_Position = %s * a_position;\n", kUniformNameMVPMatrix);
    text += "v_texCoord = a_texCoord;\n";
    if (m_drawsAttachments) {
        text += "v_texCoordFlipY = vec2(a_texCoord.x, 1.0 - a_texCoord.y);\n";
    }
    text += "}";
    return text;
}

// Writes main() as straight-line code, one block per entry from the bottom up. finalColor gathers
// finished layers and groups; targetColor holds the clipping group being built. A range must not
// start with a clipped entry, because its formula would read targetColor before anything was
// stored there.
std::string ColoringCanvasLayersRenderProgram::getShaderStringFrag() const {
    std::string text;
    text += "#ifdef GL_ES\n";
    text += "precision lowp float;\n";
    text += "#endif\n";
    text += "\n";
    text += "varying vec2 v_texCoord;\n";
    if (m_drawsAttachments) {
        text += "varying vec2 v_texCoordFlipY;\n";
    }
    for (int32_t i = m_first; i < m_end; ++i) {
        text += formatString("uniform sampler2D u_texture%d;\n", i);
        text += formatString("uniform vec4 u_color%d;\n", i);
        if (m_drawsAttachments && (*m_renderList)[static_cast<size_t>(i)].attachmentTexture) {
            text += formatString("uniform sampler2D u_textureAth%d;\n", i);
        }
    }
    checkAppendFillAniFragHead(text, haveDefaultLayer());
    text += "void main()\n";
    text += "{\n";
    text += "vec4 finalColor = vec4(0.0);\n";
    text += "vec4 color;\n";
    const bool clipping = haveClippingMaskLayer();
    if (clipping) {
        text += "vec4 targetColor;\n";
        text += "vec4 targetUColor;\n";
    }

    int written = 0;
    bool groupOpen = false;
    // The first result is stored as it is, since laying it over the transparent start value would
    // give the same colour. Later ones use the premultiplied "over" formula. The line end is left
    // to the caller.
    const auto compositeOverFinal = [&](const char* name) {
        if (written == 0) {
            text += formatString("finalColor = %s;", name);
        } else {
            text += formatString("finalColor = %s + finalColor * (1.0 - %s.a);", name, name);
        }
        ++written;
    };
    // The base's colour is multiplied in only here, after the clipped layers were blended with the
    // unscaled base. The opacity of the base thus fades the whole group evenly.
    const auto closeGroup = [&] {
        text += "targetColor = targetColor * targetUColor; ";
        compositeOverFinal("targetColor");
        text += "\n";
    };
    // The order matters: the animation goes over the layer, the attachment over both, and u_color
    // scales the sum, so all three fade together with the layer's opacity.
    const auto sampleLayer = [&](const CanvasLayerRenderInfo& entry, int32_t i) {
        text += formatString("color = texture2D(u_texture%d, v_texCoord);\n", i);
        checkAppendFillAniFrag(text, entry, "color");
        checkAppendAttachmentFrag(text, entry, i, "color");
        text += formatString("color = color * u_color%d;\n", i);
    };
    for (int32_t i = m_first; i < m_end; ++i) {
        const CanvasLayerRenderInfo& entry = (*m_renderList)[static_cast<size_t>(i)];
        if (entry.clipped) {
            sampleLayer(entry, i);
            appendClipppingMaskBlendModeFrag(entry.blend, text);
            // No unclipped entry follows to close the group, so the last clipped one does it;
            // otherwise the group would never reach finalColor.
            if (i == m_end - 1) {
                closeGroup();
                break;
            }
            groupOpen = true;
            continue;
        }
        if (groupOpen) {
            closeGroup();
            groupOpen = false;
        }
        // A base only fills targetColor here; nothing reaches finalColor until closeGroup(). Its
        // animation and attachment are laid on first, so clipped layers blend with them as part of
        // the base.
        if (entry.clipBase) {
            text += "\n";
            text += formatString("targetUColor = u_color%d;\n", i);
            text += formatString("targetColor = texture2D(u_texture%d, v_texCoord);\n", i);
            checkAppendFillAniFrag(text, entry, "targetColor");
            checkAppendAttachmentFrag(text, entry, i, "targetColor");
        } else {
            sampleLayer(entry, i);
            compositeOverFinal("color");
            text += "\n";
        }
    }
    text += "gl_FragColor = finalColor;\n";
    text += "}";
    return text;
}

// Each formula leaves targetColor.a as it was. In Normal mode a layer of alpha 1 over a base of
// alpha 0.5 gives 1 * 0.5 + 0.5 * (1 - 1) = 0.5, so the layer shows only as far as the base does.
void ColoringCanvasLayersRenderProgram::appendClipppingMaskBlendModeFrag(int32_t mode,
                                                                         std::string& text) {
    // Inverts the straight colour: divide by alpha, subtract from 1, multiply back. Subtracting
    // the premultiplied value from 1 would give colours larger than their alpha.
    const std::string invertTarget =
        formatString("targetColor.rgb = (vec3(1.0) - clamp(targetColor.rgb / max(targetColor.a, "
                     "%s), vec3(0.0), vec3(1.0))) * targetColor.a;\n",
                     kAlphaFloor);
    switch (mode) {
    case CanvasLayerBlendModeNormal:
        text += "targetColor = color * targetColor.a + targetColor * (1.0 - color.a);\n";
        break;
    case CanvasLayerBlendModeMultiply:
        text += "targetColor = color * targetColor + targetColor * (1.0 - color.a);\n";
        break;
    case CanvasLayerBlendModeScreen:
        // Screen is a multiply of inverted colours, inverted back. With both opaque at 0.5, the
        // product is 0.5 * 0.5 = 0.25 and the second inversion gives 0.75. Leaving out either
        // inversion of the target would give another mode.
        text += formatString("color.rgb = (vec3(1.0) - clamp(color.rgb / max(color.a, %s), "
                             "vec3(0.0), vec3(1.0))) * color.a;\n",
                             kAlphaFloor);
        text += invertTarget;
        text += "targetColor = color * targetColor + targetColor * (1.0 - color.a);\n";
        text += invertTarget;
        break;
    case CanvasLayerBlendModeLinearDodge:
        // The sum is limited as a straight colour. A base of alpha 0.5 and premultiplied 0.4 under
        // an opaque 0.6 gives 0.4 + 0.3 = 0.7; 0.7 / 0.5 is cut to 1 and becomes 0.5, so the
        // colour never exceeds its alpha.
        text += "targetColor.rgb = targetColor.rgb + color.rgb * targetColor.a;\n";
        text += formatString("targetColor.rgb = min(targetColor.rgb / max(targetColor.a, %s), "
                             "vec3(1.0)) * targetColor.a;\n",
                             kAlphaFloor);
        break;
    default:
        break;
    }
}

void ColoringCanvasLayersRenderProgram::appendNormalBlendModeFrag(int32_t mode, std::string& text) {
    switch (mode) {
    case CanvasLayerBlendModeNormal:
        text += "targetColor = color + targetColor * (1.0 - color.a);\n";
        break;
    case CanvasLayerBlendModeMultiply:
        // The third term keeps the layer where the target is transparent. In the alpha channel the
        // three terms add up to t + a - a * t, the same coverage as Normal.
        text += "targetColor = color * targetColor + targetColor * (1.0 - color.a) + color * (1.0 "
                "- targetColor.a);\n";
        break;
    case CanvasLayerBlendModeScreen:
        text += "targetColor = color * (vec4(1.0) - targetColor) + targetColor;\n";
        break;
    case CanvasLayerBlendModeLinearDodge:
        // Alpha is updated first because the limit below divides by the new one. Colour 0.3 at
        // alpha 0.5 on 0.6 at alpha 0.6 gives alpha 0.8 and sum 0.9, which is cut to 0.8.
        text += "targetColor.a = color.a + targetColor.a * (1.0 - color.a);\n";
        text += "targetColor.rgb = color.rgb + targetColor.rgb;\n";
        text += formatString("targetColor.rgb = min(targetColor.rgb / max(targetColor.a, %s), "
                             "vec3(1.0)) * targetColor.a;\n",
                             kAlphaFloor);
        break;
    default:
        break;
    }
}

void ColoringCanvasLayersRenderProgram::checkAppendFillAniFragHead(std::string& text,
                                                                   bool hasDefaultLayer) const {
    if (!hasDefaultLayer || !m_drawsFillAni) {
        return;
    }
    text += "uniform sampler2D u_aniTexture;\n";
    // The declarations must match, kind by kind, the names used in checkAppendFillAniFrag() and
    // looked up in init().
    if (m_fillAni->kind == 1) {
        text += "uniform mediump float u_aniRatio;\n";
        text += "uniform mediump vec2 u_aniCenter;\n";
        text += "uniform mediump float u_aniRadius;\n";
    } else if (m_fillAni->kind == 2) {
        text += "uniform mediump float u_aniAlpha;\n";
    }
}

void ColoringCanvasLayersRenderProgram::checkAppendFillAniFrag(std::string& text,
                                                               const CanvasLayerRenderInfo& entry,
                                                               const char* name) const {
    if (entry.type != CanvasLayerTypeDefault || !m_drawsFillAni) {
        return;
    }
    // Both kinds open an "if" block and declare aniColor inside it; the shared last line lays it
    // over the variable and closes the block. The test on 0 is needed for kind 1, whose soft edge
    // would still show a spot at radius 0.
    if (m_fillAni->kind == 1) {
        text += "\n";
        text += "if (u_aniRadius > 0.0) {\n";
        text += "vec4 aniColor = texture2D(u_aniTexture, v_texCoord);\n";
        // Only the sampled point is divided by the ratio, so u_aniCenter must already be given in
        // that scaled space.
        text += "highp vec2 aniPt = vec2(v_texCoord.x, v_texCoord.y / u_aniRatio);\n";
        text += "highp float aniLen = distance(aniPt, u_aniCenter);\n";
        // The soft edge is 0.3 of the radius but at least 0.05 wide: radius 0.1 fades out at 0.15,
        // radius 1 at 1.3.
        text += "highp float aniEdge = u_aniRadius + max(u_aniRadius * 0.3, 0.05);\n";
        text += "lowp float aniP = 1.0 - smoothstep(u_aniRadius, aniEdge, aniLen);\n";
        text += "aniColor = aniColor * aniP;\n";
    } else if (m_fillAni->kind == 2) {
        text += "\n";
        text += "if (u_aniAlpha > 0.0) {\n";
        text += "vec4 aniColor = texture2D(u_aniTexture, v_texCoord) * u_aniAlpha;\n";
    } else {
        // No block has been opened for another kind, so leaving here also skips the closing brace
        // below.
        return;
    }
    text += formatString("%s = aniColor + %s * (1.0 - aniColor.a);\n}\n", name, name);
}

void ColoringCanvasLayersRenderProgram::checkAppendAttachmentFrag(
    std::string& text, const CanvasLayerRenderInfo& entry, int32_t index, const char* name) const {
    if (!entry.attachmentTexture || !m_drawsAttachments) {
        return;
    }
    // The index is part of the variable's name because several attachments are declared in the one
    // scope of main(). aniColor needs none, as each sits in its own block.
    text += formatString("vec4 athColor%d = texture2D(u_textureAth%d, v_texCoordFlipY);\n", index,
                         index);
    text +=
        formatString("%s = athColor%d + %s * (1.0 - athColor%d.a);\n", name, index, name, index);
}

// Repeats the unit layout of init() by the same flags. Colours come from the nodes on each call,
// so a change of opacity needs no new program.
void ColoringCanvasLayersRenderProgram::setParamsOnDraw() {
    for (int32_t i = m_first; i < m_end; ++i) {
        const CanvasLayerRenderInfo& entry = (*m_renderList)[static_cast<size_t>(i)];
        const auto unit = static_cast<GLuint>(entry.textureUnit);
        eng::gl::bindTexture2DN(unit, entry.node ? textureName(entry.node->getTexture()) : 0);
        if (m_drawsAttachments && entry.attachmentTexture) {
            eng::gl::bindTexture2DN(unit + 1, textureName(entry.attachmentTexture));
        }
        // An entry without a node gets a transparent colour and texture 0, so its own sample adds
        // nothing.
        const eng::Color4F color =
            entry.node ? entry.node->getDisplayColor4F() : eng::Color4F{0, 0, 0, 0};
        setUniformLocationWith4f(entry.colorLocation, color.r, color.g, color.b, color.a);
    }
    if (!m_drawsFillAni) {
        return;
    }
    // The sampler reads its unit even when the branch is skipped, so the unit never keeps a
    // stale texture (the draw's own target, say).
    const auto aniUnit = static_cast<GLuint>(m_aniTextureUnit);
    // The value 0 makes the shader skip its animation block, so ratio and centre need no values
    // until the animation has started.
    if (!m_fillAni->started) {
        eng::gl::bindTexture2DN(aniUnit, 0);
        setUniformLocationWith1f(m_aniValueLocation, 0);
        return;
    }
    eng::gl::bindTexture2DN(aniUnit, textureName(m_fillAni->texture));
    setUniformLocationWith1f(m_aniValueLocation, m_fillAni->value);
    if (m_fillAni->kind == 1) {
        setUniformLocationWith1f(m_ratioLocation, m_fillAni->ratio);
        setUniformLocationWith2f(m_centerLocation, m_fillAni->center.x, m_fillAni->center.y);
    }
}
