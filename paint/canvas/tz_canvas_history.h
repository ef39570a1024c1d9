#pragma once
// TZCanvasHistory: the undo and redo history a canvas shares with the other layer canvases of
// its picture. Three arrays of TZCanvasBuffer (undo, cache, redo; oldest first) are handed to
// every layer canvas; each buffer names the history (canvas) that owns it, and a canvas undoes
// or redoes only while the newest entry is its own. One byte budget, computed from the canvas
// size and the undo depth, covers all three arrays: a new block first frees cache blocks and
// then the oldest undo images of any canvas, never the newest undo image and never redo, and is
// allocated even when the budget is still exceeded.
//
// TZCanvas carries the history by deriving from this class:
//     class TZCanvas : public TZLayer, public TZCanvasHistory
// Its existing members below then implement the hooks and get `override`: getCanvasWidth,
// getCanvasHeight, readCanvasImage(unsigned char*, bool, bool, int, int, int, int),
// updateWithImageData, replaceWithImage(const unsigned char*, int, int, bool),
// doEventUndoChanged and getUseOldUndoRedoLogic. It adds
//     using TZCanvasHistory::readCanvasImage;
//     using TZCanvasHistory::replaceWithImage;
// for the buffer overloads, and the touch-began processing takes its snapshot with
//     if (getUndoArray()) { pushUndo(nullptr, true); }
// Nothing else forwards: enableUndo, pushUndo, undo, redo, the clears, getCanvasBufferNew,
// checkAndLimitUndoMemory, the fields undoArray, cacheArray, redoArray, undoMax and
// undoMemoryBudget and the statics TZCanvas::s_globalPausedPushUndo and
// TZCanvas::s_globalForceRecreateTextureWhenUndo are inherited under these names, and this
// class's destructor releases the history after the canvas's own.
//
// Main (GL) thread only.

#include "paint/canvas/tz_canvas_buffer.h"

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/gl/gl.h"

#include <cstdint>

class TZCanvasHistory {
public:
    // While set, no undo image is taken (the replay player sets it). False at first.
    static bool s_globalPausedPushUndo;
    // While set, undoing a whole-canvas image with useSwapTexture replaces the texture instead
    // of uploading into it. False at first.
    static bool s_globalForceRecreateTextureWhenUndo;

    TZCanvasHistory() = default;
    // releaseAllUndoImages(): this canvas's images go to the shared cache.
    virtual ~TZCanvasHistory();
    TZCanvasHistory(const TZCanvasHistory&) = delete;
    TZCanvasHistory& operator=(const TZCanvasHistory&) = delete;

    // Hooks the canvas implements.
    virtual int getCanvasWidth() const = 0;
    virtual int getCanvasHeight() const = 0;
    // The rectangle of the canvas as RGBA rows bottom-up; w or h 0 mean the whole width or
    // height. False when nothing was read.
    virtual bool readCanvasImage(unsigned char* pixels, bool flag, bool usePixelBuffer, int x,
                                 int y, int w, int h) = 0;
    // Uploads RGBA pixels into (x, y, w, h) of the texture; with swapFirst the texture may swap
    // first.
    virtual bool updateWithImageData(const unsigned char* pixels, int x, int y, int w, int h,
                                     GLuint textureUnit, bool flagA, GLuint pixelBuffer,
                                     bool swapFirst, bool flagB) = 0;
    // The texture becomes one made of the RGBA pixels at that size.
    virtual bool replaceWithImage(const unsigned char* pixels, int width, int height,
                                  bool flag) = 0;
    // kind 0 history cleared, 1 image added or redone, 2 image undone.
    virtual void doEventUndoChanged(int kind) = 0;
    // Pictures below data version 216 keep the old undo logic.
    virtual bool getUseOldUndoRedoLogic() const = 0;

    // Set-up. On: stores undoMax and the budget canvasWidth x canvasHeight x 4 x (undoMax + 1)
    // (the size must be set first); given an undo array, the three arrays replace this canvas's
    // (retained), else the missing ones are created. An undo array without both others is
    // refused with a log line and leaves undo off (false). Off: releaseAllUndoImages().
    bool enableUndo(bool on, unsigned undoMax, eng::Array* undoArray, eng::Array* cacheArray,
                    eng::Array* redoArray);
    // clearMyUndo(false), then the three arrays are released and forgotten.
    void releaseAllUndoImages();
    unsigned getUndoMax() const { return undoMax; }
    int64_t getUndoMemoryBudget() const { return undoMemoryBudget; }
    eng::Array* getUndoArray() const { return undoArray.get(); }
    eng::Array* getCacheArray() const { return cacheArray.get(); }
    eng::Array* getRedoArray() const { return redoArray.get(); }

    // Taking undo images.
    // clearRedo() first when asked. Null without an undo array or while paused; otherwise a
    // buffer of this canvas appended to the undo array (event 1) for the caller to fill.
    TZCanvasBuffer* pushUndoWaitWrite(bool clearRedoFirst);
    // pushUndoWaitWrite, then the buffer receives canvasWidth x canvasHeight x 4 bytes of
    // `pixels`, or the whole canvas read back (pixel buffer object allowed) when null. False when
    // no image was taken; an image that could not be filled goes back to the cache. With
    // pixelsTopRowFirst the pixels are a picture's rows from the top, turned over on the way in
    // to the canvas's rows (bottom first).
    bool pushUndo(const unsigned char* pixels, bool clearRedoFirst, bool pixelsTopRowFirst = false);
    // The cache's newest buffer taken out of it or, with an empty cache, a new counted one;
    // owned by this canvas. The caller gets one reference.
    TZCanvasBuffer* getOneImageFromCacheOrNew();
    // The rectangle read (pixel buffer object allowed) into a buffer appended to the undo (or
    // redo) array. No event. False, the buffer back in the cache, when the read fails.
    bool pushCurrentToUndo(int x, int y, int w, int h);
    bool pushCurrentToRedo(int x, int y, int w, int h);

    // Undo and redo.
    // Takes back the newest undo image when it is this canvas's. With move the history steps
    // (event 2); with apply its pixels go into the texture, through a swap or a texture
    // replacement with useSwapTexture. `rect` (origin top-left, or null) limits the upload of a
    // whole-canvas image; it is clipped to the canvas, and `scratch` must then hold
    // rect.width x rect.height x 4 bytes. False, with nothing changed, when nothing can be
    // undone; with a log line when the image lacks its pixels or the scratch is missing.
    bool undo(bool move, bool useSwapTexture, const eng::Rect* rect, unsigned char* scratch,
              bool apply, bool pushRedo);
    // Puts back the newest redo image (event 1). False, with nothing changed, unless
    // isRedoAble(); with a log line when the image lacks its pixels.
    bool redo();
    bool isRedoAble() const;
    // The newest undo entry when it is this canvas's, else null.
    TZCanvasBuffer* getUndoLastImage() const;
    TZCanvasBuffer* findMyLastImageFromArray(eng::Array* array) const;

    // Clearing. The *Undo forms do nothing without an undo array.
    // This canvas's undo and redo images go to the cache; event 0 with fire.
    void clearMyUndo(bool fire);
    // Every redo image, of every canvas, goes to the cache.
    void clearRedo();
    // Every undo image goes to the cache, then clearRedo(); event 0 with fire.
    void clearUndo(bool fire);
    // clearUndo(fire), then the cache's buffers are released.
    void clearUndoAndReleaseCache(bool fire);
    // The same, keeping the two newest undo images; no event.
    void clearUndoAndReleaseCacheKeepLast2();
    // All but the newest keepLast buffers go to the end of the cache in order, owner cleared.
    void moveImageArrayAllToCache(eng::Array* array, unsigned keepLast);
    // The array's buffers of this canvas go to the cache, owner cleared.
    void moveImageArrayMyToCache(eng::Array* array);

    // Buffers.
    // A new uncounted buffer holding the whole canvas (pixel buffer object allowed), the
    // caller's one reference; null when it cannot be read. The flag has no effect.
    TZCanvasBuffer* getCanvasBufferNew(bool flag);
    // Resized to w x h (w or h 0: the canvas width or height), then the rectangle read into it
    // and set as its rectangle.
    bool readCanvasImage(TZCanvasBuffer* buffer, bool flag, bool usePixelBuffer, int x, int y,
                         int w, int h);
    // The texture becomes the buffer's pixels at its rectangle's size. False, with a log line,
    // when the block does not hold them.
    bool replaceWithImage(TZCanvasBuffer* buffer, bool flag);

    // The budget: when the three arrays and `needed` more bytes exceed it, cache blocks are
    // freed from the oldest, then the oldest undo images (any canvas) are freed and moved to the
    // end of the cache while more than one is left. Redo is never trimmed.
    void checkAndLimitUndoMemory(int64_t needed);

protected:
    eng::Ref<eng::Array> undoArray;
    eng::Ref<eng::Array> redoArray;
    eng::Ref<eng::Array> cacheArray;
    uint32_t undoMax = 0;
    // 64 bits: the depth comes from replay data and 2048 x 2048 x 4 x 128 already needs them.
    int64_t undoMemoryBudget = 0;

private:
    bool isWholeCanvas(const TZCanvasBuffer* buffer) const;
    // Appends to the cache first, so the buffer lives while it leaves `from`.
    void moveToCache(eng::Array* from, TZCanvasBuffer* buffer, bool clearOwner);
    void moveBetween(eng::Array* from, eng::Array* to, TZCanvasBuffer* buffer);
    bool pushCurrentTo(eng::Array* array, int x, int y, int w, int h);
    bool uploadUndoImage(TZCanvasBuffer* image, bool useSwapTexture, const eng::Rect* rect,
                         unsigned char* scratch);
};
