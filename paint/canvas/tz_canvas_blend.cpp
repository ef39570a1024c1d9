// TZCanvas: the blend shaders the canvas sprite can be drawn through.
#include "paint/canvas/tz_canvas.h"

#include "engine/core/log.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/shader_cache.h"
#include "engine/gl/shaders.h"
#include "engine/gl/texture2d.h"
#include "engine/render/sprite.h"

// X: the canvas texel, B: the blend texel, B1 = B * u_param1, D: the dual-brush texel.

const char* const canvas_shader_normal_frag = R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D E_Texture0;
uniform sampler2D u_blendTex;
void main() {
    vec4 x = texture2D(E_Texture0, v_texCoord);
    vec4 b = texture2D(u_blendTex, v_texCoord);
    gl_FragColor = (b + x * (1.0 - b.a)) * v_fragmentColor;
}
)";

// Takes the scaled red of the blend texel off the canvas alpha and shrinks the colour by the same
// ratio, as premultiplied colour needs. Alpha 0.8 less 0.2 leaves 0.6, so rgb is multiplied by
// 0.75. The alpha test avoids a division by zero.
const char* const canvas_shader_subtract_frag = R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D E_Texture0;
uniform sampler2D u_blendTex;
uniform float u_param1;
void main() {
    vec4 x = texture2D(E_Texture0, v_texCoord);
    vec4 b1 = texture2D(u_blendTex, v_texCoord) * u_param1;
    float a = clamp(x.a - b1.r, 0.0, 1.0);
    vec3 rgb = x.a > 0.0 ? x.rgb * (a / x.a) : vec3(0.0);
    gl_FragColor = vec4(rgb, a) * v_fragmentColor;
}
)";

// First takes the smaller of canvas and dual-brush texel in each channel, then subtracts from
// that. Canvas alpha 0.9, brush alpha 0.5 and b1.r 0.1 give m.a 0.5 and a final alpha of 0.4.
const char* const canvas_shader_subtract_darken_frag = R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D E_Texture0;
uniform sampler2D u_blendTex;
uniform sampler2D u_dualBrushTex;
uniform float u_param1;
void main() {
    vec4 x = texture2D(E_Texture0, v_texCoord);
    vec4 b1 = texture2D(u_blendTex, v_texCoord) * u_param1;
    vec4 m = min(texture2D(u_dualBrushTex, v_texCoord), x);
    float a = clamp(m.a - b1.r, 0.0, 1.0);
    vec3 rgb = m.a > 0.0 ? m.rgb * (a / m.a) : vec3(0.0);
    gl_FragColor = vec4(rgb, a) * v_fragmentColor;
}
)";

// Lowers the canvas alpha by two amounts, the brush alpha times u_param2 and the scaled blend red.
// Alpha 1.0, brush 0.5, u_param2 0.4 and b1.r 0.3 leave 1.0 - 0.2 - 0.3 = 0.5, and the colour is
// halved with it.
const char* const canvas_shader_subtract_linearheight_frag = R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D E_Texture0;
uniform sampler2D u_blendTex;
uniform sampler2D u_dualBrushTex;
uniform float u_param1;
uniform float u_param2;
void main() {
    vec4 x = texture2D(E_Texture0, v_texCoord);
    vec4 b1 = texture2D(u_blendTex, v_texCoord) * u_param1;
    vec4 d = texture2D(u_dualBrushTex, v_texCoord);
    float a = clamp(x.a - d.a * u_param2 - b1.r, 0.0, 1.0);
    vec3 rgb = x.a > 0.0 ? x.rgb / x.a * a : vec3(0.0);
    gl_FragColor = vec4(rgb, a) * v_fragmentColor;
}
)";

// Ignores the canvas colour and uses its alpha only as a switch: close to 0.5 means transparent,
// anything else, even 0, means solid u_paramColor. In 8-bit alpha only 127 and 128 fall within the
// 0.005 margin.
const char* const canvas_shader_salixleaf_solid_frag = R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D E_Texture0;
uniform sampler2D u_blendTex;
uniform vec4 u_paramColor;
void main() {
    vec4 x = texture2D(E_Texture0, v_texCoord);
    vec4 b = texture2D(u_blendTex, v_texCoord);
    float s = abs(x.a - 0.5) < 0.005 ? 0.0 : 1.0;
    vec4 y = vec4(u_paramColor.rgb * s, s);
    gl_FragColor = (b + y * (1.0 - b.a)) * v_fragmentColor;
}
)";

namespace {

// A cache key with the fragment source it stands for; a null key marks a mode without a program.
struct BlendProgram {
    const char* key;
    const char* source;
};

// By mode; mode 5 has no program.
const BlendProgram* blendProgramOf(int mode) {
    // The row index is the mode number, so rows must not be reordered and the empty rows 0 and 5
    // hold their places.
    static const BlendProgram kPrograms[] = {
        {nullptr, nullptr},
        {"canvasNormal", canvas_shader_normal_frag},
        {"canvasSubtract", canvas_shader_subtract_frag},
        {"canvasSubtractDarken", canvas_shader_subtract_darken_frag},
        {"canvasSubtractLinearHeight", canvas_shader_subtract_linearheight_frag},
        {nullptr, nullptr},
        {"salixLeafSolid", canvas_shader_salixleaf_solid_frag},
    };
    if (mode < 1 || mode > 6 || !kPrograms[mode].key) {
        return nullptr;
    }
    return &kPrograms[mode];
}

// Two separate units, so both textures can be bound for one draw; they also stay off unit 1, which
// the history uses for its uploads.
constexpr GLint kBlendUnit = 2;
constexpr GLint kDualBrushUnit = 3;

} // namespace

// A cached program is returned without looking at fragmentSource, so a key must always go with the
// same source. A failed build is not cached and is tried again at the next call.
eng::GLProgram* TZCanvas::getShaderByKey(const std::string& key, const char* fragmentSource) {
    eng::ShaderCache* cache = eng::ShaderCache::getInstance();
    if (eng::GLProgram* cached = cache->programForKey(key)) {
        return cached;
    }
    eng::GLProgram* program =
        eng::GLProgram::createWithSources(eng::shader::positionTextureColor_vert, fragmentSource);
    if (!program) {
        eng::log("TZCanvas: shader %s does not build", key.c_str());
        return nullptr;
    }
    cache->addProgram(program, key);
    return program;
}

// Only stores the values; onRenderBeforeDraw hands them to the shader, so a change takes effect at
// the next draw without choosing the mode again.
void TZCanvas::setCanvasBlendTextureParams(float param1, float param2, const eng::Color4F& color) {
    blendParam1 = param1;
    blendParam2 = param2;
    blendParamColor = color;
}

// Undoes setCanvasBlendTexture: the sprite gets its saved shader back and loses the draw callback.
// It may be called with no blend active, when there is no saved shader to put back.
void TZCanvas::restoreSpriteProgram() {
    eng::Sprite* sprite = getCanvasSprite();
    if (savedSpriteShader) {
        if (sprite) {
            sprite->setShaderProgram(savedSpriteShader.get());
        }
        savedSpriteShader.reset();
    }
    if (sprite) {
        sprite->setOnBeforeDraw(nullptr, nullptr);
    }
}

void TZCanvas::setCanvasBlendTexture(int mode, eng::Texture2D* blendTex,
                                     eng::Texture2D* dualBrushTex, float param1, float param2,
                                     const eng::Color4F& color) {
    const BlendProgram* entry = blendProgramOf(mode);
    // Mode 5 and a missing blend texture are logged and end as no blend; a mode outside 1 to 6
    // switches the blend off without a log line.
    if (mode >= 1 && mode <= 6 && (!entry || !blendTex)) {
        eng::log("TZCanvas: blend mode %d refused (%s)", mode,
                 entry ? "no blend texture" : "no program");
        mode = kCanvasBlendNone;
    }
    canvasBlendMode = mode >= 1 && mode <= 6 ? mode : kCanvasBlendNone;
    setCanvasBlendTextureParams(param1, param2, color);
    blendTexture = eng::retained(blendTex);
    dualBrushTexture = eng::retained(dualBrushTex);
    if (canvasBlendMode == kCanvasBlendNone) {
        restoreSpriteProgram();
        return;
    }
    eng::Sprite* sprite = getCanvasSprite();
    // entry cannot be null here, since a mode without a program has already returned above.
    eng::GLProgram* program = getShaderByKey(entry->key, entry->source);
    if (!sprite || !program) {
        canvasBlendMode = kCanvasBlendNone;
        restoreSpriteProgram();
        return;
    }
    // Locations belong to one program, so they are looked up again at each change. GL reports -1
    // for a uniform the shader lacks, such as u_param2 in the plain subtract shader, and ignores
    // values set at -1.
    blendTexLocation = program->getUniformLocation("u_blendTex");
    param1Location = program->getUniformLocation("u_param1");
    param2Location = program->getUniformLocation("u_param2");
    paramColorLocation = program->getUniformLocation("u_paramColor");
    dualBrushTexLocation = program->getUniformLocation("u_dualBrushTex");
    // Saved only on the way from no blend to a blend. When one blend replaces another the sprite
    // already carries a blend program, and saving that would lose the sprite's own shader.
    if (!savedSpriteShader) {
        savedSpriteShader = eng::retained(sprite->getShaderProgram());
    }
    sprite->setShaderProgram(program);
    // The callback holds a bare this, so it must not outlive the canvas; restoreSpriteProgram
    // takes it off.
    sprite->setOnBeforeDraw([this](eng::Node* node) { onRenderBeforeDraw(node); });
}

// The program comes from the shared ShaderCache and may serve other sprites, so units, textures
// and parameters are set again before each draw.
void TZCanvas::onRenderBeforeDraw(eng::Node* node) {
    auto* program = dynamic_cast<eng::GLProgram*>(node->getShaderProgram());
    if (!program || !blendTexture) {
        return;
    }
    program->setUniformLocationWith1i(blendTexLocation, kBlendUnit);
    eng::gl::bindTexture2DN(kBlendUnit, blendTexture->getName());
    if (dualBrushTexture) {
        program->setUniformLocationWith1i(dualBrushTexLocation, kDualBrushUnit);
        eng::gl::bindTexture2DN(kDualBrushUnit, dualBrushTexture->getName());
    }
    program->setUniformLocationWith1f(param1Location, blendParam1);
    program->setUniformLocationWith1f(param2Location, blendParam2);
    program->setUniformLocationWith4f(paramColorLocation, blendParamColor.r, blendParamColor.g,
                                      blendParamColor.b, blendParamColor.a);
}
