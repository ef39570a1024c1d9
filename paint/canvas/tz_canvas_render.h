#pragma once
// TZCanvasRender: the render texture a drawing canvas paints into, exactly the picture's size
// in pixels: RGBA8888, no depth or stencil buffer, linear filtering both ways. The filter
// setters of the engine's render texture already reach its second (swap) texture too.

#include "engine/render/render_texture.h"

class TZCanvasRender : public eng::RenderTexture {
public:
    // Null (with the engine's log line) when the render texture cannot be made.
    static TZCanvasRender* create(int width, int height);

    using eng::RenderTexture::init;
    bool init(int width, int height);
};
