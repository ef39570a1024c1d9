#pragma once
// One recent fill of the fill sub-toolbar, and the rule by which two recent fills are the same.

#include "engine/core/color.h"

struct FillHistoryItem {
    static constexpr int kNone = 0;
    static constexpr int kColour = 1;
    static constexpr int kGradient = 2;
    static constexpr int kStarLight = 3;
    static constexpr int kTexture = 4;

    int kind = kNone;
    // The colour (colour and star light); the gradient's start colour.
    eng::Color3B first;
    // The gradient's end colour.
    eng::Color3B second;
    // The star-light texture number, or the texture pattern's fill type.
    int number = 0;
    // The texture pattern's hue, 0..1.
    float hue = 0;

    // Colour: the colour; gradient: both colours; star light: colour and number; texture:
    // pattern and hue. Entries of no kind are never the same as anything.
    bool isSameFill(const FillHistoryItem& other) const;
};
