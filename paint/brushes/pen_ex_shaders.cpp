// The stamp programs of PenEx: alpha-only flat colour (type 1) and the HSV jitter (type 2).

#include "paint/brushes/pen_ex.h"

// Pasted in front of both fragment sources below as an adjacent string literal, so header and body
// join into one string at compile time. The precision test is there because OpenGL ES 2 lets a
// device leave out highp in fragment shaders.
#define PEN_EX_FRAGMENT_HEADER                                                                     \
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"                                                          \
    "precision highp float;\n"                                                                     \
    "#else\n"                                                                                      \
    "precision mediump float;\n"                                                                   \
    "#endif\n"                                                                                     \
    "varying vec4 v_fragmentColor;\n"                                                              \
    "varying vec2 v_texCoord;\n"                                                                   \
    "uniform sampler2D E_Texture0;\n"

// The tip's own colour is ignored and only its alpha is read. All four channels are scaled by a,
// so a premultiplied colour stays premultiplied. The cap stops a large u_alphaMulti from
// overshooting: texel alpha 0.5 times 3 gives 1.5, which becomes 1.
const char* const PenEx::kOnlyUserAlphaFragment = PEN_EX_FRAGMENT_HEADER R"(
uniform float u_alphaMulti;
void main() {
    float a = min(1.0, texture2D(E_Texture0, v_texCoord).a * u_alphaMulti);
    gl_FragColor = v_fragmentColor * a;
}
)";

// Colour is treated as premultiplied: divided by alpha before the HSV change, multiplied back
// after it. Hue wraps by one turn only (0.9 + 0.3 = 1.2 becomes 0.2), which suits u_h from -1 to
// 1, while saturation and value clamp. The tiny e keeps grey (d = 0) and black (q.x = 0) from
// dividing by zero.
const char* const PenEx::kHSLFragment = PEN_EX_FRAGMENT_HEADER R"(
uniform float u_h;
uniform float u_s;
uniform float u_l;
vec3 rgbToHsv(vec3 c) {
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    float e = 1.0e-10;
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}
vec3 hsvToRgb(vec3 c) {
    vec4 K = vec4(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0);
    vec3 p = abs(fract(c.xxx + K.xyz) * 6.0 - K.www);
    return c.z * mix(K.xxx, clamp(p - K.xxx, 0.0, 1.0), c.y);
}
void main() {
    vec4 texColor = v_fragmentColor * texture2D(E_Texture0, v_texCoord);
    float alpha = texColor.a;
    // A transparent texel has no colour to turn: it stays transparent.
    vec3 rgb = alpha > 0.0 ? texColor.rgb / alpha : vec3(0.0);
    vec3 hsv = rgbToHsv(rgb);
    hsv.x += u_h;
    if (hsv.x < 0.0) {
        hsv.x += 1.0;
    } else if (hsv.x > 1.0) {
        hsv.x -= 1.0;
    }
    hsv.y = clamp(hsv.y + u_s, 0.0, 1.0);
    hsv.z = clamp(hsv.z + u_l, 0.0, 1.0);
    gl_FragColor = vec4(hsvToRgb(hsv) * alpha, alpha);
}
)";
