#pragma once
// The record handed to the will-move-to, moving, move-ended, touch-ended and touch-cancelled
// handlers of a toolkit node. It lives only for one handler call: handlers must not keep it.

#include <cstdint>

namespace eng {
class Touch;
} // namespace eng

class TZMoveEvent {
public:
    // For will-move-to and moving of a dragged node, the new node position; otherwise the touch
    // location. Parent space.
    float x = 0;
    float y = 0;
    // Touch location in parent space minus its location at the touch begin.
    float dx = 0;
    float dy = 0;
    // The same in world space.
    float worldDx = 0;
    float worldDy = 0;
    // Largest absolute world deltas from the start seen so far in this touch.
    float maxAbsWorldDx = 0;
    float maxAbsWorldDy = 0;
    // Time since the touch began.
    int64_t milliseconds = 0;
    eng::Touch* touch = nullptr;

    // Flicks: the along-axis delta passes c, the largest across-axis delta stays below b, and
    // |along| / |across| (in double; infinite for an across delta of 0) exceeds a / b.
    bool isDragOutLeft(float a, float b, float c) const;
    bool isDragOutRight(float a, float b, float c) const;
    bool isDragOutLeftRight(float a, float b, float c) const;
    bool isDragOutUp(float a, float b, float c) const;
    bool isDragOutDown(float a, float b, float c) const;
    bool isDragOutUpDown(float a, float b, float c) const;
};
