#pragma once
// ColoringMagnifier: the magnifying glass shown above the finger while a stroke is drawn. A
// sprite over an n x n texture (n device pixels shown in 128 points) with a red centre dot.
// The pixels are read inside its own draw, from what this frame has drawn beneath it, so the
// square is never a frame old; the part of the square outside the frame is transparent black.

#include "engine/core/geometry.h"
#include "engine/render/sprite.h"

#include <vector>

class ColoringMagnifier : public eng::Sprite {
public:
    static constexpr float kPoints = 128;
    static constexpr const char* kDotImage = "imgs/coloring/selecteddot.png";

    // For the view's horizontal scale (device pixels per point); null when its texture cannot
    // be made.
    static ColoringMagnifier* create(float viewScale);

    using eng::Sprite::init;
    bool init(float viewScale);
    void draw() override;

    // The next draw reads the square of kPoints around the world point.
    void readAround(const eng::Point& world);

    // The side of the square in device pixels.
    int getSide() const { return m_side; }
    // The last square read, rows bottom first, RGBA.
    const std::vector<unsigned char>& getPixels() const { return m_pixels; }
    // The square's lower left corner in device pixels of the frame, at the last read.
    const eng::Point& getReadOrigin() const { return m_readOrigin; }

private:
    void readSquare();

    float m_viewScale = 1;
    int m_side = 0;
    bool m_readPending = false;
    eng::Point m_centre;
    eng::Point m_readOrigin;
    std::vector<unsigned char> m_pixels;
    std::vector<unsigned char> m_row;
};
