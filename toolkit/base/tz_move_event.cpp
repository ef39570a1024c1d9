/*
 * Judges from the deltas of one touch whether it is a flick in a given direction. The largest
 * sideways travel counts, not the present one, so a touch that once strayed by b or more fails
 * even after it has come back.
 */
#include "toolkit/base/tz_move_event.h"

#include <cmath>
#include <limits>

namespace {

// With a = 40 and b = 20 the limit is 2: 30 along and 10 across gives 3 and passes, 20 and 10
// gives exactly 2 and fails.
bool steepEnough(float along, float across, float a, float b) {
    double ratio = across == 0 ? std::numeric_limits<double>::infinity()
                               : std::fabs(static_cast<double>(along)) /
                                     std::fabs(static_cast<double>(across));
    return ratio > static_cast<double>(a) / static_cast<double>(b);
}

} // namespace

bool TZMoveEvent::isDragOutLeft(float a, float b, float c) const {
    return worldDx < -c && maxAbsWorldDy < b && steepEnough(worldDx, worldDy, a, b);
}

bool TZMoveEvent::isDragOutRight(float a, float b, float c) const {
    return worldDx > c && maxAbsWorldDy < b && steepEnough(worldDx, worldDy, a, b);
}

bool TZMoveEvent::isDragOutLeftRight(float a, float b, float c) const {
    return std::fabs(worldDx) > c && maxAbsWorldDy < b && steepEnough(worldDx, worldDy, a, b);
}

bool TZMoveEvent::isDragOutUp(float a, float b, float c) const {
    return worldDy > c && maxAbsWorldDx < b && steepEnough(worldDy, worldDx, a, b);
}

bool TZMoveEvent::isDragOutDown(float a, float b, float c) const {
    return worldDy < -c && maxAbsWorldDx < b && steepEnough(worldDy, worldDx, a, b);
}

bool TZMoveEvent::isDragOutUpDown(float a, float b, float c) const {
    return std::fabs(worldDy) > c && maxAbsWorldDx < b && steepEnough(worldDy, worldDx, a, b);
}
