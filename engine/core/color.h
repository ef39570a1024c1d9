#pragma once
// Colours and blend functions. GPU colours are premultiplied by alpha.

#include <cstdint>

namespace eng {

struct Color3B {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Color3B& o) const { return !(*this == o); }
};

struct Color4B {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color4B& o) const { return !(*this == o); }
};

struct Color4F {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color4F& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color4F& o) const { return !(*this == o); }
};

inline constexpr Color3B kWhite3B{255, 255, 255};
inline constexpr Color3B kBlack3B{0, 0, 0};

// Values are GL blend factors (GL_ONE, GL_ONE_MINUS_SRC_ALPHA, ...).
struct BlendFunc {
    uint32_t src = 1;
    uint32_t dst = 0x0303;
    bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    bool operator!=(const BlendFunc& o) const { return !(*this == o); }
};

// Premultiplied source over destination.
inline constexpr BlendFunc kBlendAlphaPremultiplied{1, 0x0303};
// Straight-alpha source over destination.
inline constexpr BlendFunc kBlendAlphaNonPremultiplied{0x0302, 0x0303};
inline constexpr BlendFunc kBlendDisable{1, 0};

} // namespace eng
