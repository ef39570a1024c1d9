// TZCanvasBuffer: the pixel block of one undo or redo image.
#include "paint/canvas/tz_canvas_buffer.h"

#include "paint/canvas/tz_canvas.h"
#include "paint/canvas/tz_canvas_history.h"

#include "engine/core/log.h"

#include <cstring>
#include <limits>
#include <new>

// Keeps one RGBA image in a single heap block that is reused for other sizes while little of it is
// wasted. Resizing frees the old block, lets the owning history trim itself if the buffer is
// counted, and then allocates. The rectangle can be set apart from the block, so holdsRect tells
// whether the pixels really cover it.
TZCanvasBuffer::TZCanvasBuffer(bool counts) : countsAgainstBudget(counts) {}

TZCanvasBuffer::TZCanvasBuffer(int width, int height, bool fill, unsigned char byte) {
    resizeBuffer(width, height, fill, byte);
}

TZCanvasBuffer::~TZCanvasBuffer() {
    delete[] pixels;
}

TZCanvas* TZCanvasBuffer::getCanvas() const {
    return dynamic_cast<TZCanvas*>(owner);
}

void TZCanvasBuffer::setCanvas(TZCanvas* canvas) {
    owner = dynamic_cast<TZCanvasHistory*>(canvas);
}

bool TZCanvasBuffer::resizeBuffer(int w, int h, bool fill, unsigned char byte) {
    // Computed in 64 bits, since 40000 x 40000 x 4 would overflow an int before the limit is
    // tested.
    const int64_t needed = static_cast<int64_t>(w) * h * 4;
    if (w < 0 || h < 0 || needed > std::numeric_limits<int32_t>::max()) {
        eng::log("TZCanvasBuffer: cannot hold %d x %d pixels", w, h);
        return false;
    }
    const int32_t n = static_cast<int32_t>(needed);
    // With a block of 1000000 bytes, a need of 600000 keeps it and a need of 400000 replaces it. A
    // kept block is not filled, whatever fill says.
    if (n > byteLength || byteLength - n > kReuseSlackBytes) {
        // Freed before the owner trims, so the old bytes no longer count against the budget.
        recycleBuffer();
        if (countsAgainstBudget && owner) {
            owner->checkAndLimitUndoMemory(n);
        }
        pixels = new (std::nothrow) unsigned char[static_cast<size_t>(n)];
        if (!pixels) {
            eng::log("TZCanvasBuffer: out of memory for %d bytes", n);
            return false;
        }
        if (fill) {
            std::memset(pixels, byte, static_cast<size_t>(n));
        }
        allocWidth = w;
        allocHeight = h;
        byteLength = n;
    }
    setRect(0, 0, w, h);
    return true;
}

void TZCanvasBuffer::recycleBuffer() {
    delete[] pixels;
    pixels = nullptr;
    byteLength = 0;
    allocWidth = 0;
    allocHeight = 0;
}

void TZCanvasBuffer::clearBufferWith(unsigned char byte) {
    if (pixels) {
        std::memset(pixels, byte, static_cast<size_t>(byteLength));
    }
}

bool TZCanvasBuffer::holdsRect() const {
    if (rectWidth < 0 || rectHeight < 0) {
        return false;
    }
    const int64_t needed = static_cast<int64_t>(rectWidth) * rectHeight * 4;
    return pixels && needed <= byteLength;
}

void TZCanvasBuffer::setRect(int x, int y, int w, int h) {
    rectX = x;
    rectY = y;
    rectWidth = w;
    rectHeight = h;
}
