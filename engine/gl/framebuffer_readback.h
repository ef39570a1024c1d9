#pragma once
// Reading pixels of the currently bound framebuffer into a CPU image.

namespace eng {

class Image;

// The rectangle (x, y, width, height) in framebuffer pixels, origin at the bottom left, as an
// RGBA image whose first row is the rectangle's top row. Null and a log line when the size is
// impossible.
Image* readFramebufferPixels(int x, int y, int width, int height);

} // namespace eng
