/*
 * Keeps a copy of the target layer from before a stroke and uses it to put pixels back or to fill
 * an undo entry. takeUndoSnapshot copies the layer into a spare frame buffer and, if enabled, on
 * into a pixel pack buffer; restoreCanvasToBeforeFromFbo copies back from the frame buffer, and
 * pushUndoFromFBOorPBO reads the copy into the history's buffer. snapshotPending links the start
 * of a stroke to its end. Set-up can turn either buffer off when it fails or when a timing test
 * shows no gain. The layer-to-layer copy uses the same frame-buffer helpers.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "engine/core/log.h"
#include "engine/gl/gl_caps.h"
#include "engine/render/render_texture.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/canvas/tz_canvas_buffer.h"
#include "paint/gpu/tz_sprite_shader.h"
#include "paint/tz_graphics.h"
#include "toolkit/nodes/tz_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Answers 0 for a missing canvas or render texture. Since 0 also names the window's frame buffer,
// callers that need a real layer test for it first.
GLuint frameBufferOf(TZCanvas* canvas) {
    return canvas && canvas->getRender() ? canvas->getRender()->getFBO() : 0;
}

GLuint textureOf(TZCanvas* canvas) {
    return canvas && canvas->getRender() && canvas->getRender()->getTexture()
               ? canvas->getRender()->getTexture()->getName()
               : 0;
}

// Negative sizes count as empty too, not just zero.
bool isEmpty(const eng::Rect& rect) {
    return rect.size.width <= 0 || rect.size.height <= 0;
}

// Puts back the frame-buffer bindings (read and draw apart on ES 3) a set-up step changes.
class BoundFramebuffers {
public:
    // On ES 3, binding GL_FRAMEBUFFER changes the draw and the read binding together, so both are
    // saved here and put back separately in the destructor.
    BoundFramebuffers() : m_split(eng::GLCaps::get().isES3()) {
        glGetIntegerv(m_split ? GL_DRAW_FRAMEBUFFER_BINDING : GL_FRAMEBUFFER_BINDING, &m_draw);
        if (m_split) {
            glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
        }
    }
    ~BoundFramebuffers() {
        glBindFramebuffer(m_split ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER,
                          static_cast<GLuint>(m_draw));
        if (m_split) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_read));
        }
    }
    BoundFramebuffers(const BoundFramebuffers&) = delete;
    BoundFramebuffers& operator=(const BoundFramebuffers&) = delete;

private:
    bool m_split;
    GLint m_draw = 0;
    GLint m_read = 0;
};

} // namespace

eng::Rect ColoringScene::frameBufferRectOfCanvasRect(const eng::Rect& rect) const {
    const int width = static_cast<int>(canvasSize.width);
    const int height = static_cast<int>(canvasSize.height);
    // Rounding outwards keeps partly covered pixels: x 10.4 with width 5.2 ends at 15.6, so left
    // is 10, right is 16 and the result is 6 pixels wide.
    const int left = std::max(static_cast<int>(std::floor(rect.origin.x)), 0);
    const int bottom = std::max(static_cast<int>(std::floor(rect.origin.y)), 0);
    const int right = std::min(static_cast<int>(std::ceil(rect.origin.x + rect.size.width)), width);
    const int top = std::min(static_cast<int>(std::ceil(rect.origin.y + rect.size.height)), height);
    // The original rectangle is tested as well, because rounding would give an empty one some
    // size: width 0 at x 10.4 would become the pixel from 10 to 11.
    if (isEmpty(rect) || right <= left || top <= bottom) {
        return eng::Rect(0, 0, 0, 0);
    }
    return eng::Rect(static_cast<float>(left), static_cast<float>(bottom),
                     static_cast<float>(right - left), static_cast<float>(top - bottom));
}

eng::Rect ColoringScene::historyRectOfCanvasRect(const eng::Rect& rect) const {
    const eng::Rect rows = frameBufferRectOfCanvasRect(rect);
    if (isEmpty(rows)) {
        return rows;
    }
    // The height is cut to an integer just as in frameBufferRectOfCanvasRect, so both count the
    // same rows. With height 1000, rows starting at 100 and 50 high get the top-left origin 1000 -
    // 100 - 50 = 850.
    const float height = static_cast<float>(static_cast<int>(canvasSize.height));
    return eng::Rect(rows.origin.x, height - rows.origin.y - rows.size.height, rows.size.width,
                     rows.size.height);
}

void ColoringScene::initFBO() {
    eng::log("init glF.");
    const int width = static_cast<int>(canvasSize.width);
    const int height = static_cast<int>(canvasSize.height);
    eng::Ref<eng::Texture2D> texture = eng::adopted(new eng::Texture2D());
    // A negative size is raised to 0 before the conversion to size_t, which would otherwise turn
    // it into a huge allocation.
    const std::vector<unsigned char> zeroes(
        static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) * 4, 0);
    if (!texture->initWithData(zeroes.data(), eng::Texture2D::PixelFormat::RGBA8888, width, height,
                               eng::Size(static_cast<float>(width), static_cast<float>(height)))) {
        eng::log("initFBO: no %dx%d snapshot texture; strokes read the layer back", width, height);
        switchSnapshotBuffersOff();
        return;
    }
    attachUndoFboTexture(texture.get());
}

bool ColoringScene::attachUndoFboTexture(eng::Texture2D* texture) {
    // An earlier frame buffer and texture are let go first, so calling this again does not leak
    // them. The new texture is then held by undoFboTexture for as long as the frame buffer draws
    // into it.
    releaseFBO();
    undoFboTexture = eng::retained(texture);
    GLenum status = 0;
    {
        // The inner scope ends before the status is examined, so the previous bindings are back
        // before the failure path deletes undoFbo.
        const BoundFramebuffers bound;
        glGenFramebuffers(1, &undoFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, undoFbo);
        // A null texture attaches name 0, which leaves the frame buffer without an image; the
        // completeness check then fails and the method answers false.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               texture ? texture->getName() : 0, 0);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        return true;
    }
    eng::log("initFBO: snapshot frame buffer incomplete (0x%x); strokes read the layer back",
             static_cast<unsigned>(status));
    switchSnapshotBuffersOff();
    return false;
}

void ColoringScene::switchSnapshotBuffersOff() {
    // The names go to 0 along with the switches, so code that tests either the name or the switch
    // sees the buffers as off.
    releaseFBO();
    releasePBO();
    useFBO = false;
    usePBO = false;
}

void ColoringScene::releaseFBO() {
    undoFboTexture = nullptr;
    // Zeroing the name makes a second call harmless and is what the guards on undoFbo rely on.
    if (undoFbo != 0) {
        glDeleteFramebuffers(1, &undoFbo);
        undoFbo = 0;
    }
}

void ColoringScene::initPBO() {
    eng::log("init glP.");
    releasePBO();
    GLint bound = 0;
    // The pack binding must come back: while a pack buffer is bound, glReadPixels writes into that
    // buffer and treats its pointer argument as an offset.
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &bound);
    glGenBuffers(1, &undoPbo);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, undoPbo);
    // Null data reserves the storage without filling it. A canvas of 1000 by 800 takes 3,200,000
    // bytes.
    glBufferData(GL_PIXEL_PACK_BUFFER,
                 static_cast<GLsizeiptr>(canvasSize.width * canvasSize.height * 4.0), nullptr,
                 GL_DYNAMIC_READ);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(bound));
}

void ColoringScene::releasePBO() {
    if (undoPbo != 0) {
        glDeleteBuffers(1, &undoPbo);
        undoPbo = 0;
    }
}

void ColoringScene::copyFrameBuffer(GLuint src, GLuint dst, GLuint dstTexture) {
    copyFrameBuffer(src, dst, eng::Rect(0, 0, canvasSize.width, canvasSize.height), dstTexture);
}

void ColoringScene::copyFrameBuffer(GLuint src, GLuint dst, const eng::Rect& rect,
                                    GLuint dstTexture) {
    const int x = static_cast<int>(rect.origin.x);
    const int y = static_cast<int>(rect.origin.y);
    const int w = static_cast<int>(rect.size.width);
    const int h = static_cast<int>(rect.size.height);
    // Each path uses one of the two destinations: the blit writes to the frame buffer dst, the ES
    // 2 copy to dstTexture. Callers pass both, and they must belong to the same layer.
    if (OPENGL_VER >= 3) {
        TZGraphics::glCopyFrameBufferToFrameBuffer(src, dst, x, y, w, h);
    } else {
        TZGraphics::glCopyFrameBuffer(src, dstTexture, x, y, w, h);
    }
}

void ColoringScene::copyFrameBufferToPBO(GLuint src) {
    TZGraphics::glCopyFrameBufferToPBO(src, undoPbo, static_cast<int>(canvasSize.width),
                                       static_cast<int>(canvasSize.height));
}

bool ColoringScene::readPBOToImage(TZCanvasBuffer* buffer) {
    return readPBOToImage(buffer, eng::Rect(0, 0, canvasSize.width, canvasSize.height));
}

bool ColoringScene::readPBOToImage(TZCanvasBuffer* buffer, const eng::Rect& rect) {
    // undoPbo holds the whole canvas, so the canvas size goes along with the rectangle to locate
    // its rows within the full-width data.
    if (!buffer || undoPbo == 0 ||
        !TZGraphics::glReadPBOToImage(
            undoPbo, buffer->pixels, static_cast<int>(rect.origin.x),
            static_cast<int>(rect.origin.y), static_cast<int>(rect.size.width),
            static_cast<int>(rect.size.height), static_cast<int>(canvasSize.width),
            static_cast<int>(canvasSize.height))) {
        eng::log("glPRead failed.");
        return false;
    }
    return true;
}

// The source is fixed to undoFbo, so a snapshot must have been taken before. The pixel storage
// must already fit the rectangle.
void ColoringScene::readFrameBufferToImage(TZCanvasBuffer* buffer, const eng::Rect& rect) {
    if (!buffer || !buffer->pixels) {
        return;
    }
    TZGraphics::glReadFrameBufferToImage(
        undoFbo, buffer->pixels, static_cast<int>(rect.origin.x), static_cast<int>(rect.origin.y),
        static_cast<int>(rect.size.width), static_cast<int>(rect.size.height));
}

// Must run before the stroke changes the target layer, since the copy is what both the restore and
// the undo entry take as the state before it.
void ColoringScene::takeUndoSnapshot() {
    // Frame buffer 0 is the window: a target without its own is never copied from or into.
    if (!useFBO || undoFbo == 0 || frameBufferOf(targetCanvas) == 0) {
        return;
    }
    copyFrameBuffer(frameBufferOf(targetCanvas), undoFbo,
                    undoFboTexture ? undoFboTexture->getName() : 0);
    if (usePBO) {
        // Copied from the snapshot and not from the layer, so both buffers hold the same pixels.
        // Starting the transfer here gives it the length of the stroke to finish before
        // pushUndoFromFBOorPBO maps the buffer.
        copyFrameBufferToPBO(undoFbo);
    }
    snapshotPending = true;
}

void ColoringScene::restoreCanvasToBeforeFromFbo(bool /*final*/, const eng::Rect& rect) {
    const GLuint target = frameBufferOf(targetCanvas);
    if (isEmpty(rect) || undoFbo == 0 || target == 0) {
        return;
    }
    const GLuint texture = textureOf(targetCanvas);
    // A mandala's default layer is restored whole, whatever the rectangle says;
    // pushUndoFromFBOorPBO records it whole under the same condition.
    const bool mandalaDefault = isMandala && targetCanvas == defaultCanvas;
    if (partialFboRestore && !mandalaDefault) {
        const eng::Rect rows = frameBufferRectOfCanvasRect(rect);
        // A rectangle wholly outside the canvas restores nothing in this mode. It does not fall
        // back to the whole canvas, as the undo record does.
        if (!isEmpty(rows)) {
            copyFrameBuffer(undoFbo, target, rows, texture);
        }
        return;
    }
    copyFrameBuffer(undoFbo, target, texture);
}

bool ColoringScene::pushUndoFromFBOorPBO(const eng::Rect& rect) {
    if (!snapshotPending || !targetCanvas) {
        return false;
    }
    // The history hands out a buffer first and the pixels are written into it afterwards.
    TZCanvasBuffer* buffer = targetCanvas->pushUndoWaitWrite(true);
    if (!buffer) {
        // Without a buffer the snapshot is dropped, so that a later call cannot record these
        // outdated pixels.
        snapshotPending = false;
        return false;
    }
    const bool curveOrPolygon = strokeCanvas && strokeCanvas->isTouchDrawBezier();
    const bool mandalaDefault = isMandala && targetCanvas == defaultCanvas;
    // The whole canvas is the starting value, and it stays when partial records are not allowed or
    // when the clipped rectangle is empty.
    eng::Rect rows(0, 0, canvasSize.width, canvasSize.height);
    if (partialUndoRect && dataVersion > 215 && !isEmpty(rect) && !curveOrPolygon &&
        !mandalaDefault) {
        const eng::Rect clipped = frameBufferRectOfCanvasRect(rect);
        if (!isEmpty(clipped)) {
            rows = clipped;
        }
    }
    const int x = static_cast<int>(rows.origin.x);
    const int y = static_cast<int>(rows.origin.y);
    const int w = static_cast<int>(rows.size.width);
    const int h = static_cast<int>(rows.size.height);
    if (buffer->resizeBuffer(w, h, false, 0)) {
        // The buffer is cut to the rectangle's size, so its position must be stored with it for
        // the pixels to return to the right place.
        buffer->setRect(x, y, w, h);
        // The read from undoFbo runs when usePBO is off, and also when mapping undoPbo fails;
        // undoFbo still holds the same snapshot then.
        if (!usePBO || !readPBOToImage(buffer, rows)) {
            readFrameBufferToImage(buffer, rows);
        }
    }
    snapshotPending = false;
    return true;
}

// Needs undoPbo to exist already. Times three reads of the canvas in milliseconds: copy plus read
// through the pixel buffer (glFP), a second read of the same buffer (glP) and a direct read (glR).
void ColoringScene::checkPBOFaster() {
    const int width = static_cast<int>(canvasSize.width);
    const int height = static_cast<int>(canvasSize.height);
    eng::Ref<TZCanvasBuffer> buffer = eng::adopted(new TZCanvasBuffer(width, height, false, 0));
    pboForCanvasReads = false;
    const int64_t t0 = TZUtils::millisecond();
    copyFrameBufferToPBO(frameBufferOf(defaultCanvas));
    bool read = readPBOToImage(buffer.get());
    const int64_t glFP = TZUtils::millisecond() - t0;
    int64_t glP = 0;
    if (read) {
        const int64_t t1 = TZUtils::millisecond();
        // The first read has already waited for the transfer, so this one measures mapping and
        // copying alone, which is what a stroke's end costs when the transfer finished during the
        // stroke.
        read = readPBOToImage(buffer.get());
        glP = TZUtils::millisecond() - t1;
    }
    if (!read) {
        eng::log("check, glPRead not support.");
        releasePBO();
        usePBO = false;
        return;
    }
    const int64_t t2 = TZUtils::millisecond();
    // Without a default layer glR stays near 0, so the pixel buffer cannot win and is released
    // below.
    if (defaultCanvas) {
        defaultCanvas->readCanvasImage(buffer->pixels, false, false, 0, 0, 0, 0);
    }
    const int64_t glR = TZUtils::millisecond() - t2;
    buffer = nullptr;
    // With glR 10, a glP of 8 gives -2 and drops the buffer, while 7 gives -3 and keeps it.
    if (glP - glR >= -2) {
        eng::log("check, glR=%lld, glP=%lld, glFP=%lld,  useRead=%d, usePRead=%d, useFPRead=%d",
                 static_cast<long long>(glR), static_cast<long long>(glP),
                 static_cast<long long>(glFP), 1, 0, 0);
        releasePBO();
        usePBO = false;
        return;
    }
    // Canvas reads have no stroke in between to hide the transfer, so the copy counts here. With
    // glR 10 and glP 5, a glFP of 9 keeps the buffer for undo but not for canvas reads.
    pboForCanvasReads = glFP - glR < -2;
    eng::log("check, glR=%lld, glP=%lld, glFP=%lld,  useRead=%d, usePRead=%d, useFPRead=%d",
             static_cast<long long>(glR), static_cast<long long>(glP), static_cast<long long>(glFP),
             0, 1, pboForCanvasReads ? 1 : 0);
    if (pboForCanvasReads && defaultCanvas) {
        // The layer receives just the name; the scene's releasePBO still deletes the buffer.
        defaultCanvas->pixelBufferObject = undoPbo;
    }
}

bool ColoringScene::copyCanvasLayerToLayer2(int from, int to, bool pushUndo) {
    const int count = static_cast<int>(layers.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) {
        eng::log("copyCanvasLayerToLayer2: cannot copy layer %d onto layer %d of %d", from, to,
                 count);
        return false;
    }
    const CanvasLayerInfo& source = layers[from];
    // The list stores nodes, and a decorations layer need not be a canvas, so the casts may give
    // null. The destination must be a real canvas in every case.
    auto* destination = dynamic_cast<TZCanvas*>(layers[to].canvas);
    const bool decorations = source.type == CanvasLayerTypeDecorations;
    const bool photo = source.type == CanvasLayerTypeDefault && isPhotoPaint && photoSprite;
    auto* sourceCanvas = dynamic_cast<TZCanvas*>(source.canvas);
    // Decorations and the photo are drawn as nodes and need no source frame buffer; any other
    // source without one would copy from the window.
    if (!destination || (!decorations && !photo && frameBufferOf(sourceCanvas) == 0)) {
        eng::log("copyCanvasLayerToLayer2: layer %d or %d has no canvas", from, to);
        return false;
    }
    if (pushUndo) {
        // Has to come before any drawing, or the entry would already contain the copied layer.
        destination->pushUndo(nullptr, true);
    }
    setCanvasDirty(to);
    // The decorations and the photo are drawn as they show, unflipped: the layer's render
    // projection puts node space on the texture rows the layer sprite shows there.
    if (decorations) {
        if (eng::Node* node = source.canvas) {
            const bool visible = node->isVisible();
            // A hidden node draws nothing when visited, so it is shown for the visit and then
            // given back its former state.
            node->setVisible(true);
            destination->beginRenderVisit();
            node->visit();
            destination->endRenderVisit(false);
            node->setVisible(visible);
        }
        return true;
    }
    if (photo) {
        eng::Texture2D* texture = photoSprite->getTexture();
        const GLenum wrapS = texture->getWrapS();
        const GLenum wrapT = texture->getWrapT();
        // Linear filtering applies while the photo is drawn into the layer. Afterwards the
        // magnification filter returns to canvasMagFilter, and the wrap modes are passed through
        // unchanged.
        texture->setTexParameters(GL_LINEAR, GL_LINEAR, wrapS, wrapT);
        destination->beginRenderVisit();
        photoSprite->visit();
        destination->endRenderVisit(false);
        texture->setTexParameters(GL_LINEAR, static_cast<GLenum>(canvasMagFilter), wrapS, wrapT);
    } else {
        copyFrameBuffer(frameBufferOf(sourceCanvas), frameBufferOf(destination),
                        textureOf(destination));
    }
    // Reached by the photo and the frame-buffer copy; the decorations branch has returned by now,
    // leaving the destination's opacity as it was.
    setCanvasLayerOpacity(to, source.opacity);
    return true;
}
