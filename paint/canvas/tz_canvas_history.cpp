// TZCanvasHistory: the shared undo, redo and cache arrays of a picture's canvases.
#include "paint/canvas/tz_canvas_history.h"

#include "engine/core/log.h"
#include "paint/raster/tz_graphics_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Keeps canvas images in three arrays that several canvases can share: undo, redo and a cache of
// spare buffers. Each buffer names the history that owns it, and undo and redo act only when the
// newest image is their own. Buffers are taken from the cache when possible, filled from the
// canvas and later handed back to it. enableUndo sets up the arrays and the memory budget first;
// each new block of a counted buffer then calls checkAndLimitUndoMemory, which frees spare and old
// images.
bool TZCanvasHistory::s_globalPausedPushUndo = false;
// Takes effect only for an undo that swaps textures and whose image covers the whole canvas.
bool TZCanvasHistory::s_globalForceRecreateTextureWhenUndo = false;

namespace {

// Texture unit of every undo and redo upload.
constexpr GLuint kUploadUnit = 1;
// The depth may come from replay data: an array's capacity is only a hint, so it stays small.
constexpr unsigned kMaxReservedCapacity = 256;

TZCanvasBuffer* bufferAt(const eng::Array* array, unsigned index) {
    return static_cast<TZCanvasBuffer*>(array->objectAtIndex(index));
}

// A null array counts as empty, so callers can ask while undo is off.
TZCanvasBuffer* lastBuffer(const eng::Array* array) {
    return array && array->count() > 0 ? static_cast<TZCanvasBuffer*>(array->lastObject())
                                       : nullptr;
}

// Adds up block sizes, not rectangles: a recycled buffer counts 0 and a reused larger block counts
// in full.
int64_t totalBytes(const eng::Array* array) {
    int64_t total = 0;
    if (array) {
        for (eng::Object* object : array->items()) {
            total += static_cast<TZCanvasBuffer*>(object)->byteLength;
        }
    }
    return total;
}

// The part of a whole-canvas image an undo with a rectangle uploads: the rectangle (origin
// top-left) mirrored to the texture's bottom-left origin and clipped to the canvas.
struct UndoRegion {
    // True also stands for the plain case in which the image is uploaded over its own rectangle
    // and the fields below stay unused.
    bool whole = true;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

UndoRegion undoRegion(const TZCanvasBuffer* image, bool wholeCanvas, const eng::Rect* rect,
                      int canvasWidth, int canvasHeight) {
    UndoRegion region;
    // An image of only part of the canvas is uploaded as it is, so the rectangle matters only for
    // whole-canvas images.
    if (!rect || !wholeCanvas) {
        return region;
    }
    const int rw = static_cast<int>(std::lround(rect->size.width));
    const int rh = static_cast<int>(std::lround(rect->size.height));
    if (rw == image->rectWidth && rh == image->rectHeight) {
        return region;
    }
    const int rx = static_cast<int>(std::lround(rect->origin.x));
    // On a canvas 100 high, a rectangle at y 10 with height 20 starts 100 - 30 = 70 rows from the
    // bottom.
    const int mirroredY = canvasHeight - (static_cast<int>(std::lround(rect->origin.y)) + rh);
    const int left = std::max(rx, 0);
    const int bottom = std::max(mirroredY, 0);
    const int right = std::min(rx + rw, canvasWidth);
    const int top = std::min(mirroredY + rh, canvasHeight);
    region.x = left;
    region.y = bottom;
    // A rectangle outside the canvas gives a negative size, which empty() reports: x 120 on a
    // canvas 100 wide gives -20.
    region.w = right - left;
    region.h = top - bottom;
    region.whole = region.w == image->rectWidth && region.h == image->rectHeight;
    return region;
}

} // namespace

// Buffers in shared arrays can outlive this history and point back to it without a reference, so
// their owner must be cleared here.
TZCanvasHistory::~TZCanvasHistory() {
    releaseAllUndoImages();
}

bool TZCanvasHistory::enableUndo(bool on, unsigned max, eng::Array* undo, eng::Array* cache,
                                 eng::Array* redo) {
    if (!on) {
        releaseAllUndoImages();
        return true;
    }
    // The three arrays are shared together or not at all, because images move between them.
    if (undo && (!cache || !redo)) {
        eng::log("TZCanvasHistory: an undo array needs a cache and a redo array; undo stays off");
        releaseAllUndoImages();
        return false;
    }
    undoMax = max;
    // Room for max whole-canvas images plus one: 1000 x 500 pixels with max 10 gives 2000000 x 11
    // = 22000000 bytes. The canvas size is taken at this call.
    undoMemoryBudget = static_cast<int64_t>(getCanvasWidth()) * getCanvasHeight() * 4 *
                       (static_cast<int64_t>(max) + 1);
    if (undo) {
        undoArray = eng::retained(undo);
        cacheArray = eng::retained(cache);
        redoArray = eng::retained(redo);
        return true;
    }
    const unsigned capacity = std::min(max, kMaxReservedCapacity);
    // Arrays already present are kept, so enabling undo again does not lose their images.
    for (eng::Ref<eng::Array>* array : {&undoArray, &cacheArray, &redoArray}) {
        if (!*array) {
            *array = eng::retained(eng::Array::createWithCapacity(capacity));
        }
    }
    return true;
}

void TZCanvasHistory::releaseAllUndoImages() {
    // Has to come before the resets, while the arrays can still be reached; images of other
    // canvases stay in the shared arrays.
    clearMyUndo(false);
    undoArray.reset();
    cacheArray.reset();
    redoArray.reset();
}

// Puts a buffer on the undo list before its pixels exist; the caller must fill it or take it out
// again, as pushUndo does. Redo is cleared even when undo is off or paused and null is returned.
TZCanvasBuffer* TZCanvasHistory::pushUndoWaitWrite(bool clearRedoFirst) {
    if (clearRedoFirst) {
        clearRedo();
    }
    if (!undoArray || s_globalPausedPushUndo) {
        return nullptr;
    }
    TZCanvasBuffer* buffer = getOneImageFromCacheOrNew();
    undoArray->addObject(buffer);
    // Gives up the reference from getOneImageFromCacheOrNew; from here on the array keeps the
    // buffer alive.
    buffer->release();
    doEventUndoChanged(1);
    return buffer;
}

bool TZCanvasHistory::pushUndo(const unsigned char* pixels, bool clearRedoFirst,
                               bool pixelsTopRowFirst) {
    TZCanvasBuffer* buffer = pushUndoWaitWrite(clearRedoFirst);
    if (!buffer) {
        return false;
    }
    const int width = getCanvasWidth();
    const int height = getCanvasHeight();
    bool filled = false;
    if (pixels) {
        filled = buffer->resizeBuffer(width, height, false, 0);
        // Stored images have their bottom row first, so pixels that start with the top row are
        // flipped while copying.
        if (filled && pixelsTopRowFirst) {
            TZGraphicsPixels::copyImageFlipY(buffer->pixels, pixels, width, height);
        } else if (filled) {
            std::memcpy(buffer->pixels, pixels, static_cast<size_t>(width) * height * 4);
        }
    } else {
        filled = readCanvasImage(buffer, false, true, 0, 0, width, height);
    }
    if (!filled) {
        eng::log("TZCanvasHistory: the undo image of the %d x %d canvas could not be taken", width,
                 height);
        // The buffer is already on the undo list, so a failed image has to be taken off or the
        // next undo would meet it.
        moveToCache(undoArray.get(), buffer, true);
    }
    return filled;
}

// The caller receives one reference and must release it. A buffer from the cache still has its old
// block and rectangle, so it needs refilling before use.
TZCanvasBuffer* TZCanvasHistory::getOneImageFromCacheOrNew() {
    TZCanvasBuffer* buffer = lastBuffer(cacheArray.get());
    if (buffer) {
        // Retained before it leaves the cache, whose reference may be the last one.
        buffer->retain();
        cacheArray->removeLastObject();
    } else {
        buffer = new TZCanvasBuffer(true);
    }
    buffer->owner = this;
    return buffer;
}

bool TZCanvasHistory::pushCurrentToUndo(int x, int y, int w, int h) {
    return pushCurrentTo(undoArray.get(), x, y, w, h);
}

bool TZCanvasHistory::pushCurrentToRedo(int x, int y, int w, int h) {
    return pushCurrentTo(redoArray.get(), x, y, w, h);
}

// Saves a rectangle of the current canvas to either list. It sends no event, as undo and redo send
// their own once the move is complete.
bool TZCanvasHistory::pushCurrentTo(eng::Array* array, int x, int y, int w, int h) {
    if (!array) {
        return false;
    }
    TZCanvasBuffer* buffer = getOneImageFromCacheOrNew();
    array->addObject(buffer);
    buffer->release();
    if (!readCanvasImage(buffer, false, true, x, y, w, h)) {
        eng::log("TZCanvasHistory: (%d, %d, %d, %d) of the canvas could not be read", x, y, w, h);
        moveToCache(array, buffer, true);
        return false;
    }
    return true;
}

// Takes the newest undo image, optionally moves it off the list and optionally puts it on the
// canvas. It refuses when another canvas owns that image, so shared history is undone strictly
// from the newest end.
bool TZCanvasHistory::undo(bool move, bool useSwapTexture, const eng::Rect* rect,
                           unsigned char* scratch, bool apply, bool pushRedo) {
    TZCanvasBuffer* image = lastBuffer(undoArray.get());
    if (!image || image->owner != this) {
        return false;
    }
    // These checks run before any array changes, so a refused undo leaves the history as it was.
    if (apply) {
        if (!image->holdsRect()) {
            eng::log("TZCanvasHistory: undo image (%d, %d, %d, %d) has no pixels for it",
                     image->rectX, image->rectY, image->rectWidth, image->rectHeight);
            return false;
        }
        const UndoRegion region =
            undoRegion(image, isWholeCanvas(image), useSwapTexture ? nullptr : rect,
                       getCanvasWidth(), getCanvasHeight());
        if (!region.whole && !region.empty() && !scratch) {
            eng::log("TZCanvasHistory: a partial undo needs a scratch buffer");
            return false;
        }
    }
    // Keeps the image alive while it changes arrays, as it is still needed for the upload.
    const eng::Ref<TZCanvasBuffer> held = eng::retained(image);
    if (move) {
        if (!getUseOldUndoRedoLogic()) {
            if (pushRedo) {
                // Must run before the upload, while the canvas still shows what redo has to bring
                // back. It saves the same rectangle that the undo will overwrite.
                pushCurrentToRedo(image->rectX, image->rectY, image->rectWidth, image->rectHeight);
            }
            image->owner = nullptr;
        } else {
            // In this logic the image now on the canvas waits last in the cache, pixels and owner
            // intact. Starting with an empty cache, undo images A and B and C on the canvas, the
            // first undo reads C into redo and caches B; the second moves B to redo and caches A.
            if (redoArray->count() > 0 && cacheArray->count() > 0) {
                moveBetween(cacheArray.get(), redoArray.get(), lastBuffer(cacheArray.get()));
            }
            if (!findMyLastImageFromArray(redoArray.get())) {
                pushCurrentToRedo(0, 0, getCanvasWidth(), getCanvasHeight());
            }
        }
        // The owner is not cleared by this call, because the old logic needs it when the image
        // comes back from the cache; the other branch has already cleared it.
        moveToCache(undoArray.get(), image, false);
        doEventUndoChanged(2);
    }
    // Without move the image stays on the list, so the same state can be applied again.
    if (apply) {
        uploadUndoImage(image, useSwapTexture, rect, scratch);
    }
    return true;
}

bool TZCanvasHistory::uploadUndoImage(TZCanvasBuffer* image, bool useSwapTexture,
                                      const eng::Rect* rect, unsigned char* scratch) {
    const bool whole = isWholeCanvas(image);
    if (useSwapTexture) {
        if (s_globalForceRecreateTextureWhenUndo && whole) {
            return replaceWithImage(image, false);
        }
        return updateWithImageData(image->pixels, image->rectX, image->rectY, image->rectWidth,
                                   image->rectHeight, kUploadUnit, false, 0, true, false);
    }
    const UndoRegion region = undoRegion(image, whole, rect, getCanvasWidth(), getCanvasHeight());
    if (region.whole) {
        return updateWithImageData(image->pixels, image->rectX, image->rectY, image->rectWidth,
                                   image->rectHeight, kUploadUnit, false, 0, false, false);
    }
    // The rectangle lies outside the canvas, so there is nothing to upload and that counts as
    // success.
    if (region.empty()) {
        return true;
    }
    // Packs the region's rows tightly into scratch, which must hold w x h x 4 bytes. For a region
    // 10 wide at x 5, y 70 of an image 100 wide, rows of 40 bytes are read 400 apart, starting at
    // byte 70 x 400 + 20 = 28020.
    const size_t rowBytes = static_cast<size_t>(region.w) * 4;
    const size_t stride = static_cast<size_t>(image->rectWidth) * 4;
    for (int row = 0; row < region.h; ++row) {
        std::memcpy(scratch + row * rowBytes,
                    image->pixels + static_cast<size_t>(region.y + row) * stride +
                        static_cast<size_t>(region.x) * 4,
                    rowBytes);
    }
    return updateWithImageData(scratch, region.x, region.y, region.w, region.h, kUploadUnit, false,
                               0, false, false);
}

bool TZCanvasHistory::redo() {
    if (!isRedoAble()) {
        return false;
    }
    TZCanvasBuffer* image = lastBuffer(redoArray.get());
    if (!image->holdsRect()) {
        eng::log("TZCanvasHistory: redo image (%d, %d, %d, %d) has no pixels for it", image->rectX,
                 image->rectY, image->rectWidth, image->rectHeight);
        return false;
    }
    const eng::Ref<TZCanvasBuffer> held = eng::retained(image);
    if (!getUseOldUndoRedoLogic()) {
        // Saves the rectangle before the upload replaces it, as undo does for redo.
        pushCurrentToUndo(image->rectX, image->rectY, image->rectWidth, image->rectHeight);
        image->owner = nullptr;
    } else if (cacheArray->count() > 0) {
        // Reverse of the step in undo: the cached image that the canvas shows returns to the undo
        // list, and the redo image takes its place in the cache.
        moveBetween(cacheArray.get(), undoArray.get(), lastBuffer(cacheArray.get()));
    }
    moveToCache(redoArray.get(), image, false);
    updateWithImageData(image->pixels, image->rectX, image->rectY, image->rectWidth,
                        image->rectHeight, kUploadUnit, false, 0, false, false);
    doEventUndoChanged(1);
    return true;
}

// Looks at the newest image only; an own image further down does not count while another canvas's
// lies on top.
bool TZCanvasHistory::isRedoAble() const {
    const TZCanvasBuffer* newest = lastBuffer(redoArray.get());
    return newest && newest->owner == this;
}

TZCanvasBuffer* TZCanvasHistory::getUndoLastImage() const {
    TZCanvasBuffer* newest = lastBuffer(undoArray.get());
    return newest && newest->owner == this ? newest : nullptr;
}

TZCanvasBuffer* TZCanvasHistory::findMyLastImageFromArray(eng::Array* array) const {
    if (!array) {
        return nullptr;
    }
    for (unsigned i = array->count(); i > 0; --i) {
        TZCanvasBuffer* buffer = bufferAt(array, i - 1);
        if (buffer->owner == this) {
            return buffer;
        }
    }
    return nullptr;
}

// Removes only the images this history owns, whereas clearUndo empties the shared lists for all
// canvases.
void TZCanvasHistory::clearMyUndo(bool fire) {
    if (!undoArray) {
        return;
    }
    moveImageArrayMyToCache(undoArray.get());
    moveImageArrayMyToCache(redoArray.get());
    if (fire) {
        doEventUndoChanged(0);
    }
}

void TZCanvasHistory::clearRedo() {
    moveImageArrayAllToCache(redoArray.get(), 0);
}

void TZCanvasHistory::clearUndo(bool fire) {
    if (!undoArray) {
        return;
    }
    moveImageArrayAllToCache(undoArray.get(), 0);
    clearRedo();
    if (fire) {
        doEventUndoChanged(0);
    }
}

// Emptying the cache is what gives the memory back; clearUndo alone only moves the buffers there
// with their blocks.
void TZCanvasHistory::clearUndoAndReleaseCache(bool fire) {
    if (!undoArray) {
        return;
    }
    clearUndo(fire);
    cacheArray->removeAllObjects();
}

void TZCanvasHistory::clearUndoAndReleaseCacheKeepLast2() {
    if (!undoArray) {
        return;
    }
    moveImageArrayAllToCache(undoArray.get(), 2);
    clearRedo();
    cacheArray->removeAllObjects();
}

void TZCanvasHistory::moveImageArrayAllToCache(eng::Array* array, unsigned keepLast) {
    // Moving the cache into itself would never shorten it, and the loop below would not end.
    if (!array || array == cacheArray.get()) {
        return;
    }
    // Takes from the front, so the newest keepLast images remain in their order.
    while (array->count() > keepLast) {
        moveToCache(array, bufferAt(array, 0), true);
    }
}

void TZCanvasHistory::moveImageArrayMyToCache(eng::Array* array) {
    if (!array || array == cacheArray.get()) {
        return;
    }
    // Walks a copy, because moveToCache removes entries from the array during the loop.
    for (eng::Object* object : array->snapshot()) {
        auto* buffer = static_cast<TZCanvasBuffer*>(object);
        if (buffer->owner == this) {
            moveToCache(array, buffer, true);
        }
    }
}

// The caller owns the returned reference. The buffer has no owner and is not counted against the
// budget.
TZCanvasBuffer* TZCanvasHistory::getCanvasBufferNew(bool /*flag*/) {
    auto* buffer = new TZCanvasBuffer();
    if (!readCanvasImage(buffer, false, true, 0, 0, getCanvasWidth(), getCanvasHeight())) {
        buffer->release();
        return nullptr;
    }
    return buffer;
}

bool TZCanvasHistory::readCanvasImage(TZCanvasBuffer* buffer, bool flag, bool usePixelBuffer, int x,
                                      int y, int w, int h) {
    if (!buffer) {
        return false;
    }
    // A size of 0 stands for the full canvas size on that axis.
    const int width = w == 0 ? getCanvasWidth() : w;
    const int height = h == 0 ? getCanvasHeight() : h;
    if (!buffer->resizeBuffer(width, height, false, 0) || !buffer->pixels) {
        return false;
    }
    if (!readCanvasImage(buffer->pixels, flag, usePixelBuffer, x, y, width, height)) {
        return false;
    }
    // resizeBuffer has reset the origin to (0, 0); without this line an undo would put a partial
    // image in the corner.
    buffer->setRect(x, y, width, height);
    return true;
}

bool TZCanvasHistory::replaceWithImage(TZCanvasBuffer* buffer, bool flag) {
    if (!buffer || !buffer->holdsRect()) {
        eng::log("TZCanvasHistory: replaceWithImage needs a buffer holding its rectangle");
        return false;
    }
    return replaceWithImage(buffer->pixels, buffer->rectWidth, buffer->rectHeight, flag);
}

void TZCanvasHistory::checkAndLimitUndoMemory(int64_t needed) {
    // Counts redo images too, though they are not freed here. With a budget of 22000000, 21000000
    // in use and 2000000 needed, 1000000 bytes are too many.
    int64_t excess = totalBytes(undoArray.get()) + totalBytes(redoArray.get()) +
                     totalBytes(cacheArray.get()) + needed - undoMemoryBudget;
    if (excess <= 0) {
        return;
    }
    if (cacheArray) {
        // Spare images go first, since losing them costs no undo step. Only their blocks are
        // freed; the objects stay for reuse, so the array is not changed during the loop.
        for (eng::Object* object : cacheArray->items()) {
            if (excess <= 0) {
                break;
            }
            auto* buffer = static_cast<TZCanvasBuffer*>(object);
            excess -= buffer->byteLength;
            buffer->recycleBuffer();
        }
    }
    // The newest undo image is spared, even if the budget stays exceeded: it may be the one undo
    // is about to upload, or the buffer now asking for memory.
    while (excess > 0 && undoArray && undoArray->count() > 1) {
        TZCanvasBuffer* oldest = bufferAt(undoArray.get(), 0);
        // Must be read before recycleBuffer sets the length to 0.
        excess -= oldest->byteLength;
        oldest->recycleBuffer();
        moveToCache(undoArray.get(), oldest, true);
    }
}

bool TZCanvasHistory::isWholeCanvas(const TZCanvasBuffer* buffer) const {
    return buffer->rectX == 0 && buffer->rectY == 0 && buffer->rectWidth == getCanvasWidth() &&
           buffer->rectHeight == getCanvasHeight();
}

void TZCanvasHistory::moveToCache(eng::Array* from, TZCanvasBuffer* buffer, bool clearOwner) {
    if (clearOwner) {
        buffer->owner = nullptr;
    }
    if (cacheArray) {
        moveBetween(from, cacheArray.get(), buffer);
    } else {
        // Without a cache the buffer just leaves its array and goes away with its last reference.
        from->removeObject(buffer);
    }
}

void TZCanvasHistory::moveBetween(eng::Array* from, eng::Array* to, TZCanvasBuffer* buffer) {
    // Added before it is removed, so a reference is held throughout; in the other order the buffer
    // could be destroyed in between.
    to->addObject(buffer);
    from->removeObject(buffer);
}
