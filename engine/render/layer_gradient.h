#pragma once
// A layer filled with a linear gradient from a start colour to an end colour.
//
// The vector gives the direction from the start to the end; its length does not matter. The
// gradient spans the whole layer along it: the corner furthest against the vector has the
// start colour, the corner furthest along it the end colour (for an axis-aligned vector, the
// whole edge). The default vector (0, -1) runs from the start colour at the top to the end
// colour at the bottom. A zero vector fills the layer with the start colour.
//
// The start and end opacities are the alphas of the two ends. The node's displayed colour
// and opacity (setColor, setOpacity, cascading) multiply both ends, so tints and fades work
// on the whole gradient; the node's colour is white unless set. Vertex colours are straight
// with the default blend (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), premultiplied when opacity
// modifies RGB, as for LayerColor.

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/render/layer_color.h"

namespace eng {

class LayerGradient : public LayerColor {
public:
    // The window's size.
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Point& vector);

    // From transparent black to transparent black.
    bool init() override;
    virtual bool initWithColor(const Color4B& start, const Color4B& end);
    virtual bool initWithColor(const Color4B& start, const Color4B& end, const Point& vector);
    using LayerColor::initWithColor;

    void setStartColor(const Color3B& color) { m_startColor = color; }
    const Color3B& getStartColor() const { return m_startColor; }
    void setEndColor(const Color3B& color) { m_endColor = color; }
    const Color3B& getEndColor() const { return m_endColor; }
    void setStartOpacity(uint8_t opacity) { m_startOpacity = opacity; }
    uint8_t getStartOpacity() const { return m_startOpacity; }
    void setEndOpacity(uint8_t opacity) { m_endOpacity = opacity; }
    uint8_t getEndOpacity() const { return m_endOpacity; }
    void setVector(const Point& vector) { m_vector = vector; }
    const Point& getVector() const { return m_vector; }

    void draw() override;

private:
    // The colour at the content-box corner (x, y), each 0 or 1.
    Color4F cornerColor(float x, float y) const;

    Color3B m_startColor;
    Color3B m_endColor;
    uint8_t m_startOpacity = 0;
    uint8_t m_endOpacity = 0;
    Point m_vector{0, -1};
};

} // namespace eng
