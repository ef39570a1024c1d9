/*
 * Creation takes two steps: create hands the size to init, which gives up before setting any
 * filter if the base cannot build its texture.
 */
#include "paint/canvas/tz_canvas_render.h"

TZCanvasRender* TZCanvasRender::create(int width, int height) {
    return eng::create<TZCanvasRender>(width, height);
}

bool TZCanvasRender::init(int width, int height) {
    if (!initWithWidthAndHeight(width, height, eng::Texture2D::PixelFormat::RGBA8888,
                                DepthStencilFormat::NONE)) {
        return false;
    }
    setTextureFilter(GL_LINEAR, GL_LINEAR);
    return true;
}
