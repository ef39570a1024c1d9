#pragma once
// A layer filled with one colour. The colour and opacity are the node's own (setColor,
// setOpacity), so FadeTo, TintTo and cascading from a parent work on it.
//
// The vertex colours are straight (the colour with the opacity as alpha) and the default blend
// is (SRC_ALPHA, ONE_MINUS_SRC_ALPHA); with setOpacityModifyRGB(true) they are premultiplied,
// to be paired with (ONE, ONE_MINUS_SRC_ALPHA). It draws with the node's program, by default
// the standard position-colour one.

#include "engine/core/color.h"
#include "engine/render/layer.h"

namespace eng {

class GLProgram;

class LayerColor : public Layer {
public:
    // Transparent black over the window.
    static LayerColor* create();
    // The window's size, or width x height points.
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    bool init() override;
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);

    void changeWidth(float width);
    void changeHeight(float height);
    void changeWidthAndHeight(float width, float height);

    void setBlendFunc(const BlendFunc& blendFunc) { m_blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    void draw() override;

protected:
    // The position-colour program to draw with, or null (and a log line naming `className`
    // when it did not link) when nothing should be drawn.
    GLProgram* programForDraw(const char* className);

private:
    BlendFunc m_blendFunc = kBlendAlphaNonPremultiplied;
};

} // namespace eng
