/*
 * Compares two recent fills by just the fields their kind uses, so leftovers in the other fields
 * don't make equal fills differ.
 */
#include "coloring/tools/fill_history_item.h"

bool FillHistoryItem::isSameFill(const FillHistoryItem& other) const {
    if (kind != other.kind) {
        return false;
    }
    switch (kind) {
    case kColour:
        return first == other.first;
    case kGradient:
        return first == other.first && second == other.second;
    case kStarLight:
        return first == other.first && number == other.number;
    case kTexture:
        // The hue is compared exactly: 0.5 and 0.5001 are different fills.
        return number == other.number && hue == other.hue;
    default:
        return false;
    }
}
