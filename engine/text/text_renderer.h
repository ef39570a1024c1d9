#pragma once
// Rasterises laid-out text into images for label textures.

#include "engine/image/image.h"
#include "engine/text/text_layout.h"

#include <cstdint>

namespace eng {

// The layout's box as premultiplied white coverage: r = g = b = a = coverage, rows top first;
// where glyphs overlap the larger coverage wins, and whatever falls outside the box is clipped.
// False for an empty box (nothing to draw) or one too large for an image (logged).
bool renderText(const TextLayout& layout, Image& out);

// The standard deviation of the Gaussian of a shadow blur radius, and how far the blur reaches
// (three deviations, whole pixels): the CSS convention, radius = 2 deviations.
float shadowBlurSigma(float blurRadius);
int shadowBlurMargin(float blurRadius);

// The shadow of rendered text (an RGBA image such as renderText's): premultiplied black whose alpha
// is the text's coverage blurred by the Gaussian of `blurRadius` and scaled by opacity / 255. The
// image is larger than `text` by shadowBlurMargin(blurRadius) on every side, so text pixel (x, y)
// is shadow pixel (x + margin, y + margin). False (logged) when the result is too large for an
// image.
bool renderShadow(const Image& text, uint8_t opacity, float blurRadius, Image& out);

} // namespace eng
