#pragma once
// The GPU half of TZGraphics: copies between frame buffers, textures, pixel buffer objects and
// memory, rendering a node into an image, and the single-threaded gradient fill that start-up
// times to decide whether the device may open the HD canvas.
//
// Frame buffers, textures and buffer objects are GL names. Rectangles are in window
// coordinates of the frame buffer (row 0 at the bottom); pixel data is RGBA8 with rows bottom
// up, packed with an alignment of 4. Every helper puts back the frame-buffer and pack-buffer
// bindings it changes (the texture copy leaves its texture bound on unit 1). Main (GL) thread.

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/gl/gl.h"

#include <cstdint>

namespace eng {
class Image;
class Node;
class RenderTexture;
} // namespace eng

class TZGraphicsGPU {
public:
    // The rectangle of the frame buffer into the same place of the texture's level 0
    // (glCopyTexSubImage2D), the texture bound on unit 1.
    static void glCopyFrameBuffer(GLuint frameBuffer, GLuint texture, int x, int y, int width,
                                  int height);
    // The rectangle of one frame buffer onto the same rectangle of another (colour, nearest).
    // Needs ES 3: on ES 2 it logs and copies nothing.
    static void glCopyFrameBufferToFrameBuffer(GLuint source, GLuint destination, int x, int y,
                                               int width, int height);
    // Starts reading the frame buffer's width x height area into the buffer object, which must
    // hold width * height * 4 bytes; returns without waiting. Needs ES 3 (logged no-op on ES 2).
    static void glCopyFrameBufferToPBO(GLuint frameBuffer, GLuint pbo, int width, int height);
    // The rectangle of a buffer filled by glCopyFrameBufferToPBO (fullWidth x fullHeight) into
    // `destination`, packed to the rectangle's width. False, the destination untouched, when
    // the buffer cannot be mapped or the rectangle is not inside the area.
    static bool glReadPBOToImage(GLuint pbo, unsigned char* destination, int x, int y, int width,
                                 int height, int fullWidth, int fullHeight);
    // glReadPixels of the rectangle of colour attachment 0 into `destination`.
    static void glReadFrameBufferToImage(GLuint frameBuffer, unsigned char* destination, int x,
                                         int y, int width, int height);

    // The node drawn at width x height into a new image, rows top first, with one reference
    // for the caller. At the node's own (truncated) content size it is drawn once; otherwise
    // it is drawn at power-of-two size, mipmapped, and drawn again scaled by
    // min(width / cw, height / ch) and centred. The render textures given are used (and kept
    // by the caller); missing ones are made here and released. The node's scale, anchor,
    // position, rotation and visibility come back as they were. Null and a log line when a
    // render texture cannot be made.
    static eng::Image* renderNodeByMipmap(eng::Node* node, int width, int height,
                                          eng::RenderTexture* first, eng::RenderTexture* second,
                                          float clearValue);
    // The node at its own size, centred, scale 1, rotation 0, visible, into `render` (or a new
    // one of the node's size), as a new image (one reference for the caller), rows top first
    // when `flip`, else bottom first. The node's state comes back.
    static eng::Image* renderNode(eng::Node* node, bool flip, eng::RenderTexture* render,
                                  float clearValue);

    // The gradient mask fill of fillColorGradientByMask on this thread alone, row by row,
    // reading TZUtils::millisecond after every row: false as soon as more than budgetMs have
    // passed, else true after logging "check fill time:%lld". All images RGBA of one size
    // (any of them may be the same image); false and a log line otherwise.
    static bool
    testPerformanceFillColorGradientByMask(const eng::Image* regionMap, const eng::Color4B& key,
                                           eng::Image* canvas, eng::Image* output,
                                           const eng::Color4B& start, const eng::Color4B& end,
                                           const eng::Point& centre, int radius, int64_t budgetMs);

    // The image drawn through the hue sprite (hue shifted by `hue`, 0..1) into `render` when
    // its sprite has the image's size, else into a new render texture, read back as a new
    // image in image row order with one reference for the caller. Null and a log line when
    // the image is not RGBA or no texture or target can be made.
    static eng::Image* changeImageHueByRender(eng::Image* image, float hue,
                                              eng::RenderTexture* render);

    // Puts the start-up hooks of the HD-canvas test (AppHooks::fillSpeedTest and
    // AppHooks::readFrameBuffer) onto the two measurements above.
    static void installStartupHooks();
};
