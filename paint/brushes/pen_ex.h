#pragma once
// PenEx: the common base of the brush presets the user picks. It adds to the dual-brush pen a
// brush id, a per-stamp shader with up to three parameters, the opacity at which a stroke of
// the preset is shown by default, and the hooks through which a preset takes part in
// compositing a finished stroke onto its layer. PenEx::createPen turns a brush id into a
// configured brush; the creators of the plain presets live here too.
//
// Preset values are multiplied by s_retinaScale (read when the preset is made) and recorded
// with saveCurrentProperties as the 100 % values of the size slider. Main (GL) thread only.

#include "paint/brushes/tz_pen_dual_brush.h"

#include "engine/gl/gl.h"

#include <cstdint>
#include <string>

namespace eng {
class GLProgram;
class RenderTexture;
class Texture2D;
} // namespace eng

class TZVisitTexture;

class PenEx : public TZPenDualBrush {
public:
    enum PenExShaderType : int {
        // The engine's "ShaderPositionTextureColor".
        kShaderTypeTexture = 0,
        // "penExOnlyUserAlpha": the vertex colour shaped by the tip's alpha times shaderParam1.
        kShaderTypeOnlyUserAlpha = 1,
        // "penExHSL": the tinted tip with hue, saturation and value jittered per stamp.
        kShaderTypeHSL = 2,
    };

    // GLSL ES 1.00 fragment sources of types 1 and 2, for the engine's position-texture-colour
    // vertex shader.
    static const char* const kOnlyUserAlphaFragment;
    static const char* const kHSLFragment;

    // Brush id 16: a PenExNormalX when true, a PenExCCDraw when false. Written by the colouring
    // scene from the picture's data version.
    static bool s_replacePen16AsNormalX;

    // A plain preset on the tip image; null when init fails.
    static PenEx* create(const std::string& penImageFile);
    // The configured brush of the id (autoreleased) with the id stored in brushId; null for an
    // id outside the table and for a preset that cannot be made (its tip does not load).
    static PenEx* createPen(int id);
    // The table has a preset of the id (whether its tip loads is createPen's to find out).
    static bool hasPreset(int id);

    // The creators of the table's plain presets; null when a tip does not load.
    static PenEx* createPenCrayon();
    static PenEx* createPenChalk();
    static PenEx* createPenBigWater();
    static PenEx* createPenMediumWater();
    static PenEx* createPenMediumWater2();
    // Ids 6 and 9: spacing trunc(5r) when `wideSpacing`, else trunc(r).
    static PenEx* _createPenWater(bool wideSpacing);
    static PenEx* createPenBristiles();
    static PenEx* createPenBristiles2();
    static PenEx* createPenMarkBrush();
    static PenEx* createPenOilBrush();
    static PenEx* createPenSkinSoftBrush();
    static PenEx* createPenCloudBrush();
    static PenEx* createPenLeafBrush();
    static PenEx* createPenGrassBrush();
    // Offered without an id.
    static PenEx* createPenMediumPaint();
    static PenEx* createPenBigBrush();
    static TZPen* createErase();

    // Mipmaps (when asked) and linear filtering for the pen's tip and every texture of its
    // sequence. Mipmapped tips must have power-of-two sizes.
    static void smoothPenTextures(TZPen* pen, bool mipmaps);

    PenEx() = default;
    ~PenEx() override;

    using TZPenDualBrush::init;
    // Type 0, default opacity 255, brushId -1, parameters 1; then the dual-brush pen's init.
    bool init(const std::string& penImageFile) override;

    // Stores the type and parameters and gives the tip the type's program: type 1
    // "penExOnlyUserAlpha", type 2 "penExHSL", anything else the engine's textured program.
    // When a program does not build the tip keeps the engine's program (logged).
    void setPenShaderType(int type, float param1 = 1, float param2 = 1, float param3 = 1);
    // The engine shader cache's program under the key, built from the engine's
    // position-texture-colour vertex shader and the fragment source on first use; null (logged)
    // when it does not build.
    static eng::GLProgram* getShaderByKey(const std::string& key, const char* fragmentSource);
    // Sets the stamp uniforms of types 1 and 2 before every tip draw.
    void onPenBeforeDraw(eng::Node* sprite) override;

    // A render the colouring scene draws onto the layer after the stroke; null here.
    virtual eng::RenderTexture* needVisitDualBrushRender();
    // Around the final composite of a stroke onto the layer; false (nothing done) here.
    virtual bool beforeCanvasVisit(bool final, TZVisitTexture* visitor);
    virtual bool afterCanvasVisit(bool final, TZVisitTexture* visitor);

    bool isDualBrush() const override { return false; }
    TZPen* initDualBrushPen() override { return nullptr; }
    void initDualBrushCanvas() override {}

    int getBrushId() const { return brushId; }
    void setBrushId(int id) { brushId = id; }
    int getShaderType() const { return shaderType; }
    float getShaderParam1() const { return shaderParam1; }
    float getShaderParam2() const { return shaderParam2; }
    float getShaderParam3() const { return shaderParam3; }
    uint8_t getDefaultOpacity() const { return defaultOpacity; }
    void setDefaultOpacity(uint8_t opacity) { defaultOpacity = opacity; }

protected:
    // The jittered value of a type-2 parameter: p - k / 100, k uniform in 0 .. trunc(200 p) - 1;
    // p itself when trunc(200 p) is 0 or less.
    static float jitter(float param);

    int brushId = -1;
    int shaderType = kShaderTypeTexture;
    float shaderParam1 = 1;
    float shaderParam2 = 1;
    float shaderParam3 = 1;
    GLint shaderUniform1 = -1;
    GLint shaderUniform2 = -1;
    GLint shaderUniform3 = -1;
    uint8_t defaultOpacity = 255;
};
