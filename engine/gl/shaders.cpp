/*
 * Holds the GLSL text that the built-in programs are compiled from. The sources carry no version
 * line, which makes them GLSL ES 1.00. A vertex and a fragment stage fit together when the
 * varyings the fragment stage reads are written by the vertex stage under the same names and
 * types.
 */
#include "engine/gl/shaders.h"

namespace eng::shader {

const char* const kSamplerDecl = "uniform sampler2D E_Texture0;\n";

// The position is a vec4 although vertices may supply three floats; GL fills in w as 1, so the
// matrix's translation applies.
const char* const positionTextureColor_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 E_MVPMatrix;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = E_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* const positionTextureColor_frag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform sampler2D E_Texture0;
void main() {
    gl_FragColor = v_fragmentColor * texture2D(E_Texture0, v_texCoord);
}
)";

// The test looks at the texture's alpha before the vertex colour is multiplied in, so fading a
// sprite doesn't change its outline. At a threshold of 0.5 an alpha of exactly 0.5 is discarded.
// The uniform starts at 0 after linking, which drops only fully transparent texels.
const char* const positionTextureColorAlphaTest_frag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform sampler2D E_Texture0;
uniform float E_alpha_value;
void main() {
    vec4 texColor = texture2D(E_Texture0, v_texCoord);
    if (texColor.a <= E_alpha_value) {
        discard;
    }
    gl_FragColor = texColor * v_fragmentColor;
}
)";

const char* const positionColor_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 E_MVPMatrix;
varying lowp vec4 v_fragmentColor;
void main() {
    gl_Position = E_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

const char* const positionColor_frag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
void main() {
    gl_FragColor = v_fragmentColor;
}
)";

// The point size must be written for GL_POINTS, where it is otherwise undefined. Both uniforms are
// 0 until the caller sets them.
const char* const positionUColor_vert = R"(
attribute vec4 a_position;
uniform mat4 E_MVPMatrix;
uniform vec4 u_color;
uniform float u_pointSize;
varying lowp vec4 v_fragmentColor;
void main() {
    gl_Position = E_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

const char* const positionUColor_frag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
void main() {
    gl_FragColor = v_fragmentColor;
}
)";

} // namespace eng::shader
