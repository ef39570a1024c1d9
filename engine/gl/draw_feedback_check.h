#pragma once
// A check for draws that sample the texture they render into: GL leaves such a draw undefined
// and drivers differ, so a draw whose program samples the colour attachment of the bound
// frame buffer is a fault. Switched on, it inspects the GL state right after every draw the
// renderer counts and logs each offending draw. It queries GL on every draw: for tests and
// debugging, not for shipping runs.

namespace eng {

class DrawFeedbackCheck {
public:
    // Starts (or stops) checking every counted draw; starting clears the count.
    static void setEnabled(bool enabled);
    static bool isEnabled();
    // Offending draws since the check was switched on.
    static unsigned getOffendingDraws();

    // Whether the current program samples, on any of its sampler units, the texture that is
    // the colour attachment of the bound draw frame buffer.
    static bool currentDrawSamplesItsTarget();
};

} // namespace eng
