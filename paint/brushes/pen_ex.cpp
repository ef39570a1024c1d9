/*
 * Holds the shader and texture handling shared by the brush presets. setPenShaderType picks a
 * program, looks up its uniform locations and installs it on the tip; onPenBeforeDraw later feeds
 * the stored parameters through those locations for each stamp. The type must therefore be set
 * before drawing starts. The compositing hooks are neutral defaults for presets to override.
 */
#include "paint/brushes/pen_ex.h"

#include "paint/gpu/tz_shader_sources.h"

#include "app/utils/tz_utils.h"
#include "engine/core/array.h"
#include "engine/core/log.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/shader_cache.h"
#include "engine/gl/shaders.h"
#include "engine/gl/texture2d.h"

#include <cmath>

bool PenEx::s_replacePen16AsNormalX = true;

PenEx* PenEx::create(const std::string& penImageFile) {
    return eng::create<PenEx>(penImageFile);
}

PenEx::~PenEx() = default;

bool PenEx::init(const std::string& penImageFile) {
    shaderType = kShaderTypeTexture;
    defaultOpacity = 255;
    brushId = -1;
    shaderParam1 = 1;
    shaderParam2 = 1;
    shaderParam3 = 1;
    return TZPenDualBrush::init(penImageFile);
}

eng::GLProgram* PenEx::getShaderByKey(const std::string& key, const char* fragmentSource) {
    return tzshader::programForKey(key.c_str(), eng::shader::positionTextureColor_vert,
                                   fragmentSource);
}

void PenEx::setPenShaderType(int type, float param1, float param2, float param3) {
    shaderType = type;
    shaderParam1 = param1;
    shaderParam2 = param2;
    shaderParam3 = param3;
    // Locations belong to one program, so those of the previous program are dropped before another
    // is chosen.
    shaderUniform1 = shaderUniform2 = shaderUniform3 = -1;
    eng::GLProgram* program = nullptr;
    if (type == kShaderTypeOnlyUserAlpha) {
        program = getShaderByKey("penExOnlyUserAlpha", kOnlyUserAlphaFragment);
        if (program) {
            shaderUniform1 = program->getUniformLocation("u_alphaMulti");
        }
    } else if (type == kShaderTypeHSL) {
        program = getShaderByKey("penExHSL", kHSLFragment);
        if (program) {
            shaderUniform1 = program->getUniformLocation("u_h");
            shaderUniform2 = program->getUniformLocation("u_s");
            shaderUniform3 = program->getUniformLocation("u_l");
        }
    }
    // Type 0 and unknown types arrive here as well as failed builds. After a failed build
    // shaderType still names the requested type, while the locations stay -1.
    if (!program) {
        program = eng::ShaderCache::getInstance()->programForKey(eng::kShaderPositionTextureColor);
    }
    if (program) {
        setPenShader(program);
    }
}

// For 0.5, n is 100 and k runs from 0 to 99, so the result lies between 0.5 and -0.49. The early
// return also keeps the modulo from dividing by zero.
float PenEx::jitter(float param) {
    const int n = static_cast<int>(200 * param);
    if (n <= 0) {
        return param;
    }
    const int k = TZUtils::rand() % n;
    return param - static_cast<float>(k) / 100;
}

// Brushes of one type share the cached program and so its uniforms, which is why they are written
// per draw and not once at setup. Each HSL parameter gets its own random draw.
void PenEx::onPenBeforeDraw(eng::Node*) {
    eng::GLProgram* program = getPenShader();
    if (!program) {
        return;
    }
    if (shaderType == kShaderTypeOnlyUserAlpha) {
        program->setUniformLocationWith1f(shaderUniform1, shaderParam1);
    } else if (shaderType == kShaderTypeHSL) {
        program->setUniformLocationWith1f(shaderUniform1, jitter(shaderParam1));
        program->setUniformLocationWith1f(shaderUniform2, jitter(shaderParam2));
        program->setUniformLocationWith1f(shaderUniform3, jitter(shaderParam3));
    }
}

eng::RenderTexture* PenEx::needVisitDualBrushRender() {
    return nullptr;
}

bool PenEx::beforeCanvasVisit(bool, TZVisitTexture*) {
    return false;
}

bool PenEx::afterCanvasVisit(bool, TZVisitTexture*) {
    return false;
}

void PenEx::smoothPenTextures(TZPen* pen, bool mipmaps) {
    auto smooth = [mipmaps](eng::Texture2D* texture) {
        if (!texture) {
            return;
        }
        // Textures that already have mipmaps skip the generation, so repeated calls only set the
        // filtering again.
        if (mipmaps && !texture->hasMipmaps()) {
            texture->generateMipmap();
        }
        texture->setAntiAliasTexParameters();
    };
    smooth(pen->getPenTexture());
    if (eng::Array* textures = pen->getPenTextures()) {
        for (unsigned i = 0; i < textures->count(); ++i) {
            smooth(static_cast<eng::Texture2D*>(textures->objectAtIndex(i)));
        }
    }
}
