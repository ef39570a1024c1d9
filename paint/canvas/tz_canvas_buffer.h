#pragma once
// TZCanvasBuffer: one undo or redo image of a canvas, the RGBA pixels of a canvas rectangle with
// rows bottom-up as GL reads them, and the history that owns it. Buffers move between a
// picture's undo, redo and cache arrays (TZCanvasHistory); the arrays hold the references.
//
// Main thread only.

#include "engine/core/object.h"

#include <cstdint>

class TZCanvas;
class TZCanvasHistory;

class TZCanvasBuffer : public eng::Object {
public:
    // Reallocation is skipped while a block is at most this many bytes larger than needed.
    static constexpr int32_t kReuseSlackBytes = 524288;

    // Empty, not counted against any budget.
    TZCanvasBuffer() = default;
    // Empty; with countsAgainstBudget every new block first trims the owner's history.
    explicit TZCanvasBuffer(bool countsAgainstBudget);
    // Allocates width x height x 4 bytes at once (filled with `byte` when `fill`); not counted.
    TZCanvasBuffer(int width, int height, bool fill, unsigned char byte);
    ~TZCanvasBuffer() override;

    // The canvas whose pixels these are; null while in the cache or before a TZCanvas that
    // carries the history owns it.
    virtual TZCanvas* getCanvas() const;
    // A canvas that does not carry a history clears the owner.
    virtual void setCanvas(TZCanvas* canvas);

    // Room for w x h pixels, the rectangle then (0, 0, w, h). The block stays when it is as large
    // or at most kReuseSlackBytes larger; otherwise it is freed and, after a counted buffer's
    // owner trimmed its history, a new one is allocated (filled with `byte` when `fill`). False,
    // with a log line and nothing changed, for a negative or over-large size, or when the
    // allocation fails (the old block is then gone).
    bool resizeBuffer(int w, int h, bool fill, unsigned char byte);
    // Frees the block; the sizes become 0, the rectangle stays.
    void recycleBuffer();
    // Fills the whole block with the byte.
    void clearBufferWith(unsigned char byte);

    // Whether the block holds the pixels of the whole rectangle.
    bool holdsRect() const;
    void setRect(int x, int y, int w, int h);

    unsigned char* pixels = nullptr;
    int32_t allocWidth = 0;
    int32_t allocHeight = 0;
    int32_t byteLength = 0;
    int32_t rectX = 0;
    int32_t rectY = 0;
    int32_t rectWidth = 0;
    int32_t rectHeight = 0;
    bool countsAgainstBudget = false;
    // Not retained: a history hands its buffers to the cache before it goes.
    TZCanvasHistory* owner = nullptr;
};
