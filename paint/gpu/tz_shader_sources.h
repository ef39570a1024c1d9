#pragma once
// GLSL ES 1.00 sources of the sprite shaders, texture visitors and programs (tz_sprite_shader.h,
// tz_visit_texture.h). Fragment programs sample the sprite texture as E_Texture0 (unit 0) and
// a mask as u_mask (unit 1); textures are premultiplied. Divisions by alpha are guarded, so a
// transparent texel gives 0, never NaN.

namespace eng {
class GLProgram;
} // namespace eng

namespace tzshader {

// The program in the engine's shader cache under `key`, built from the two sources with the
// standard attributes and added there when missing; null (logged) when it does not build.
eng::GLProgram* programForKey(const char* key, const char* vertexSource,
                              const char* fragmentSource);

extern const char* const tzshader_sprite_color_frag;
extern const char* const tzshader_sprite_color_frag_old;
extern const char* const tzshader_sprite_huevalue_frag;
extern const char* const tzshader_sprite_onlymaskcolor_frag;
extern const char* const tzshader_sprite_gray_frag;
// The position as it is (already clip space), colour and texture coordinate passed on.
extern const char* const tzshader_visittexture_vert;
extern const char* const tzshader_visittexture_frag;
// Up to 64 samples each way: radius / step above 64 is cut there.
extern const char* const tzshader_blur;
extern const char* const tzshader_bgwhite;

// Every source above with its stage, for checks that compile them all.
struct Source {
    const char* name;
    const char* text;
    bool vertex;
};
extern const Source kAllSources[];
extern const int kAllSourcesCount;

} // namespace tzshader
