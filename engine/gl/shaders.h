#pragma once
// The engine's standard shader sources, GLSL ES 1.00 so they run on ES 2 and ES 3 contexts.
// Code that builds its own programs pairs its own stage with one of these.
//
// Names every program can rely on:
//   attributes  a_position (0), a_color (1), a_texCoord (2)
//   varyings    v_fragmentColor, v_texCoord
//   uniforms    E_PMatrix, E_MVMatrix, E_MVPMatrix, and the sprite sampler E_Texture0
// Programs of our own must not name samplers u_texture..., which custom shaders use.

namespace eng::shader {

// "uniform sampler2D E_Texture0;"
extern const char* const kSamplerDecl;

extern const char* const positionTextureColor_vert;
extern const char* const positionTextureColor_frag;
// As above, discarding fragments whose alpha is not above the uniform E_alpha_value.
extern const char* const positionTextureColorAlphaTest_frag;
extern const char* const positionColor_vert;
extern const char* const positionColor_frag;
// Position only, one colour for everything from the uniform u_color.
extern const char* const positionUColor_vert;
extern const char* const positionUColor_frag;

} // namespace eng::shader
