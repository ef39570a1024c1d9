#pragma once
// Vertex layouts shared by the renderer and the code that writes quads directly.

#include "engine/core/color.h"
#include "engine/core/geometry.h"

namespace eng {

struct Tex2F {
    float u = 0, v = 0;
};

struct Vertex2F {
    float x = 0, y = 0;
};

struct Vertex3F {
    float x = 0, y = 0, z = 0;
};

// 3 floats of position, 4 bytes of colour, 2 floats of texture coordinates: 24 bytes.
struct V3F_C4B_T2F {
    Vertex3F vertices;
    Color4B colors;
    Tex2F texCoords;
};
static_assert(sizeof(V3F_C4B_T2F) == 24, "vertex layout is fixed");

// The four corners in the order bottom-left, top-left, bottom-right, top-right.
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tl;
    V3F_C4B_T2F br;
    V3F_C4B_T2F tr;
};
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "quad layout is fixed");

struct BezierConfig {
    Point endPosition;
    Point controlPoint1;
    Point controlPoint2;
};

} // namespace eng
