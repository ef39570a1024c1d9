#pragma once
// PenExBlur: the soft blur dab (brush id 1), an alpha-only round dab drawn at low default
// opacity so that strokes build up gently.

#include "paint/brushes/pen_ex.h"

class PenExBlur : public PenEx {
public:
    static constexpr const char* kTip = "newbrush/blur.png";

    // Null when the tip does not load.
    static PenExBlur* create();

    using PenEx::init;
    // Loads the tip and configures the preset.
    bool init() override;
};
