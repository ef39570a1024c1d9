/*
 * Holds the GLSL texts of the sprite effects, the texture visitor, the blur and the white backing
 * as string constants, and builds a program from a vertex and a fragment text on request. The
 * fragment texts share one header macro, so they agree on precision, varyings and the sprite
 * sampler. programForKey asks the engine's shader cache before it builds, so sprites with the same
 * key share one program and its uniform values.
 */
#include "paint/gpu/tz_shader_sources.h"

#include "engine/core/log.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/shader_cache.h"

// Adjacent literals are joined, so this text stands in front of each fragment body, which must not
// declare these names again. GLSL ES gives fragment floats no default precision, hence the choice
// between highp and mediump.
#define TZ_FRAGMENT_HEADER                                                                         \
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"                                                          \
    "precision highp float;\n"                                                                     \
    "#else\n"                                                                                      \
    "precision mediump float;\n"                                                                   \
    "#endif\n"                                                                                     \
    "varying vec4 v_fragmentColor;\n"                                                              \
    "varying vec2 v_texCoord;\n"                                                                   \
    "uniform sampler2D E_Texture0;\n"

namespace tzshader {

// setLum shifts the mask colour to the texture's luminance, and clipColor then pulls it towards
// that grey until it fits 0..1, which keeps the luminance. Red (1, 0, 0) over a base of luminance
// 0.5 shifts by 0.2 to (1.2, 0.2, 0.2) and is clipped to about (1, 0.286, 0.286), still 0.5.
// Blending runs on straight colours, so the result is multiplied by the texture's alpha again.
const char* const tzshader_sprite_color_frag = TZ_FRAGMENT_HEADER R"(
uniform sampler2D u_mask;
float lum(vec3 c) {
    return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}
vec3 clipColor(vec3 c) {
    float l = lum(c);
    float n = min(min(c.r, c.g), c.b);
    float x = max(max(c.r, c.g), c.b);
    if (n < 0.0 && l - n > 0.0) {
        c = l + (c - l) * l / (l - n);
    }
    if (x > 1.0 && x - l > 0.0) {
        c = l + (c - l) * (1.0 - l) / (x - l);
    }
    return c;
}
vec3 setLum(vec3 c, float l) {
    return clipColor(c + (l - lum(c)));
}
void main() {
    vec4 texel = texture2D(E_Texture0, v_texCoord);
    vec4 mask = texture2D(u_mask, v_texCoord);
    vec3 base = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
    vec3 over = mask.a > 0.0 ? mask.rgb / mask.a : vec3(0.0);
    vec3 result = base * (1.0 - mask.a) + setLum(over, lum(base)) * mask.a;
    gl_FragColor = v_fragmentColor * vec4(result * texel.a, texel.a);
}
)";

const char* const tzshader_sprite_color_frag_old = TZ_FRAGMENT_HEADER R"(
uniform sampler2D u_mask;
vec3 rgbToHsl(vec3 c) {
    float hi = max(max(c.r, c.g), c.b);
    float lo = min(min(c.r, c.g), c.b);
    float l = (hi + lo) / 2.0;
    float d = hi - lo;
    if (d <= 0.0) {
        return vec3(0.0, 0.0, l);
    }
    float s = l > 0.5 ? d / (2.0 - hi - lo) : d / (hi + lo);
    float h;
    if (hi == c.r) {
        h = (c.g - c.b) / d + (c.g < c.b ? 6.0 : 0.0);
    } else if (hi == c.g) {
        h = (c.b - c.r) / d + 2.0;
    } else {
        h = (c.r - c.g) / d + 4.0;
    }
    return vec3(h / 6.0, s, l);
}
float hueToRgb(float p, float q, float t) {
    t = fract(t);
    if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}
vec3 hslToRgb(vec3 hsl) {
    if (hsl.y <= 0.0) {
        return vec3(hsl.z);
    }
    float q = hsl.z < 0.5 ? hsl.z * (1.0 + hsl.y) : hsl.z + hsl.y - hsl.z * hsl.y;
    float p = 2.0 * hsl.z - q;
    return vec3(hueToRgb(p, q, hsl.x + 1.0 / 3.0), hueToRgb(p, q, hsl.x),
                hueToRgb(p, q, hsl.x - 1.0 / 3.0));
}
void main() {
    vec4 texel = texture2D(E_Texture0, v_texCoord);
    vec4 mask = texture2D(u_mask, v_texCoord);
    vec3 own = rgbToHsl(texel.rgb);
    vec3 other = rgbToHsl(mask.rgb);
    gl_FragColor = v_fragmentColor * vec4(hslToRgb(vec3(other.x, other.y, own.z)), texel.a);
}
)";

// The small e keeps greys and black from dividing by zero; they get saturation 0, so turning the
// hue leaves them as they are. fract wraps the sum: hue 0.9 turned by 0.3 becomes 0.2, and a turn
// of 1 looks like a turn of 0.
const char* const tzshader_sprite_huevalue_frag = TZ_FRAGMENT_HEADER R"(
uniform float u_hue;
vec3 rgbToHsv(vec3 c) {
    vec4 k = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = c.g < c.b ? vec4(c.bg, k.wz) : vec4(c.gb, k.xy);
    vec4 q = c.r < p.x ? vec4(p.xyw, c.r) : vec4(c.r, p.yzx);
    float d = q.x - min(q.w, q.y);
    float e = 1.0e-10;
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}
vec3 hsvToRgb(vec3 c) {
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}
void main() {
    vec4 texel = texture2D(E_Texture0, v_texCoord);
    vec3 straight = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
    vec3 hsv = rgbToHsv(straight);
    hsv.x = fract(hsv.x + u_hue);
    gl_FragColor = v_fragmentColor * vec4(hsvToRgb(hsv) * texel.a, texel.a);
}
)";

// The distance is the largest rise above the key colour plus the largest drop below it, not the
// largest single difference. A texel 3/255 higher in red and 3/255 lower in green has distance
// 6/255 and is dropped, while 5/255 is the limit for keeping it.
const char* const tzshader_sprite_onlymaskcolor_frag = TZ_FRAGMENT_HEADER R"(
uniform sampler2D u_mask;
uniform vec4 u_maskColor;
void main() {
    vec3 s = texture2D(u_mask, v_texCoord).rgb - u_maskColor.rgb;
    float hi = max(max(max(s.r, s.g), s.b), 0.0);
    float lo = min(min(s.r, s.g), s.b);
    if (lo < 0.0) {
        hi -= lo;
    }
    if (hi > 0.019607843137255) {
        gl_FragColor = vec4(0.0);
    } else {
        gl_FragColor = v_fragmentColor * texture2D(E_Texture0, v_texCoord);
    }
}
)";

// The weights add up to 1 and the sum is linear, so premultiplied input gives a premultiplied grey
// without dividing by alpha.
const char* const tzshader_sprite_gray_frag = TZ_FRAGMENT_HEADER R"(
void main() {
    vec4 texel = texture2D(E_Texture0, v_texCoord);
    float g = dot(texel.rgb, vec3(0.2126, 0.7152, 0.0722));
    gl_FragColor = vec4(g, g, g, texel.a);
}
)";

// No matrix is applied, so the caller's vertices must already span -1..1 to cover the target. The
// varyings must keep the names used in the fragment header, or the two stages do not link.
const char* const tzshader_visittexture_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Coordinates pushed off the texture give transparent pixels instead of whatever the wrap mode
// would repeat: 0.8 with an offset of 0.25 is 1.05, so nothing is sampled.
const char* const tzshader_visittexture_frag = TZ_FRAGMENT_HEADER R"(
uniform vec2 u_uvOffset;
void main() {
    vec2 uv = v_texCoord + u_uvOffset;
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) {
        gl_FragColor = vec4(0.0);
    } else {
        gl_FragColor = v_fragmentColor * texture2D(E_Texture0, uv);
    }
}
)";

// The constant loop bounds with a break are there because GLSL ES 1.00 need not support loops
// limited by a uniform. Weights fall linearly to 0 at the radius, so sampling starts one step
// inside it: radius 3 and step 1 give offsets -2..2 with weights 1, 2, 3, 2, 1 each way, 25
// fetches and a total of 81. If no offset lies inside the radius, total stays 0 and the plain
// texel is used.
const char* const tzshader_blur = TZ_FRAGMENT_HEADER R"(
uniform vec2 resolution;
uniform float blurRadius;
uniform float sampleStep;
void main() {
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = 1; i <= 64; ++i) {
        float x = -blurRadius + sampleStep * float(i);
        if (x >= blurRadius) {
            break;
        }
        for (int j = 1; j <= 64; ++j) {
            float y = -blurRadius + sampleStep * float(j);
            if (y >= blurRadius) {
                break;
            }
            float weight = (blurRadius - abs(x)) * (blurRadius - abs(y));
            sum += texture2D(E_Texture0, v_texCoord + vec2(x * resolution.x, y * resolution.y)) *
                   weight;
            total += weight;
        }
    }
    gl_FragColor = total > 0.0 ? v_fragmentColor * (sum / total)
                               : v_fragmentColor * texture2D(E_Texture0, v_texCoord);
}
)";

// Adding the missing coverage to all four channels puts the premultiplied texel over white and
// makes it opaque: (0.5, 0, 0, 0.5) becomes (1, 0.5, 0.5, 1).
const char* const tzshader_bgwhite = TZ_FRAGMENT_HEADER R"(
void main() {
    vec4 texel = texture2D(E_Texture0, v_texCoord);
    gl_FragColor = v_fragmentColor * (texel + (1.0 - texel.a));
}
)";

#undef TZ_FRAGMENT_HEADER

// A new source needs a row here, with the right stage flag, or checks that walk the table will not
// see it.
const Source kAllSources[] = {
    {"tzshader_sprite_color_frag", tzshader_sprite_color_frag, false},
    {"tzshader_sprite_color_frag_old", tzshader_sprite_color_frag_old, false},
    {"tzshader_sprite_huevalue_frag", tzshader_sprite_huevalue_frag, false},
    {"tzshader_sprite_onlymaskcolor_frag", tzshader_sprite_onlymaskcolor_frag, false},
    {"tzshader_sprite_gray_frag", tzshader_sprite_gray_frag, false},
    {"tzshader_visittexture_vert", tzshader_visittexture_vert, true},
    {"tzshader_visittexture_frag", tzshader_visittexture_frag, false},
    {"tzshader_blur", tzshader_blur, false},
    {"tzshader_bgwhite", tzshader_bgwhite, false},
};
eng::GLProgram* programForKey(const char* key, const char* vertexSource,
                              const char* fragmentSource) {
    eng::ShaderCache* cache = eng::ShaderCache::getInstance();
    // A hit is decided by the key alone and the sources passed in are ignored, so one key must
    // always stand for the same pair of texts.
    if (eng::GLProgram* program = cache->programForKey(key)) {
        return program;
    }
    eng::GLProgram* program = eng::GLProgram::createWithSources(vertexSource, fragmentSource);
    // A failure is not cached, so the next call with this key builds and logs again.
    if (!program) {
        eng::log("tzshader: program %s does not build", key);
        return nullptr;
    }
    cache->addProgram(program, key);
    return program;
}

// Counted here because the header declares the array without a size, so sizeof cannot be used on
// it elsewhere.
const int kAllSourcesCount = static_cast<int>(sizeof(kAllSources) / sizeof(kAllSources[0]));

} // namespace tzshader
