#pragma once
// The point record of strokes and bezier paths: the cubic from one record to the next runs
// from the first's `point` through its `control2` and the second's `control1` to the second's
// `point`. Coordinates are canvas pixels with the origin at the bottom left.

#include "engine/core/geometry.h"

#include <cstdint>

struct TZBezierPoint {
    eng::Point point;
    // Incoming control point.
    eng::Point control1;
    // Outgoing control point.
    eng::Point control2;
    // The control points are kept as they are, not recomputed from the neighbours.
    bool fixed = false;
    // Pencil weight: a pen's factor is min(weight / 50, 1); negative means no pencil effect.
    int32_t weight = 0;
    // Tension; negative selects the automatic tangent.
    float curvature = 0.5f;
};
