// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the spare
// frame buffer that holds a stroke's target layer as it was before the stroke, the optional
// pixel pack buffer the snapshot is streamed into, and the copies and reads between them and
// the layers. The switches useFBO, usePBO, pboForCanvasReads, partialUndoRect and
// partialFboRestore are set by start-up. GL thread only.
//
// Row order: a layer canvas draws through a projection with y up, so row 0 of its texture
// (and of its frame buffer's window coordinates) is the bottom row of the picture, and a
// canvas rectangle (node space of the canvas, origin bottom left, as the pen's dirty
// rectangle) addresses the same pixels in the frame buffer. The undo history's partial undo
// alone takes its rectangle with the origin top left.

public:
// Canvas rectangle -> frame-buffer rectangle: the same rows (see above), grown to whole pixels
// (a fractional edge takes in the pixel it cuts) and clipped to the canvas; width and height
// 0 when nothing is left. Every frame-buffer copy and
// read of a stroke's rectangle (the restore, the undo record and its write-back, partial
// copies) goes through it.
eng::Rect frameBufferRectOfCanvasRect(const eng::Rect& rect) const;
// The same pixels with the origin at the top left, as TZCanvasHistory::undo's `rect` takes
// them; width and height 0 when nothing is left.
eng::Rect historyRectOfCanvasRect(const eng::Rect& rect) const;

// "init glF.": undoFboTexture (canvas size, zeroed) as colour attachment 0 of a new undoFbo;
// the frame buffer bound before comes back. An incomplete frame buffer is logged and,
// with the pixel buffer, released; useFBO and usePBO go off, so strokes take the read-back path.
void initFBO();
// initFBO's second half with a texture made by the caller (the canvas's size): attaches it,
// checks completeness and answers whether the snapshot frame buffer is usable.
bool attachUndoFboTexture(eng::Texture2D* texture);
void releaseFBO();
// "init glP.": undoPbo of (int)(width * height * 4.0) bytes, GL_DYNAMIC_READ, unbound after.
void initPBO();
void releasePBO();

// Frame-buffer copies of the whole canvas or of a frame-buffer rectangle (truncated to
// integers): a blit on GL ES 3, a copy into dstTexture on ES 2.
void copyFrameBuffer(GLuint src, GLuint dst, GLuint dstTexture);
void copyFrameBuffer(GLuint src, GLuint dst, const eng::Rect& rect, GLuint dstTexture);
// The whole canvas of src into undoPbo, without waiting.
void copyFrameBufferToPBO(GLuint src);
// The frame-buffer rectangle of undoPbo into the buffer's pixels, packed to its width; false,
// logging "glPRead failed.", when the buffer cannot be mapped. The first form reads the whole
// canvas.
bool readPBOToImage(TZCanvasBuffer* buffer);
bool readPBOToImage(TZCanvasBuffer* buffer, const eng::Rect& rect);
// The frame-buffer rectangle of undoFbo into the buffer's pixels (glReadPixels).
void readFrameBufferToImage(TZCanvasBuffer* buffer, const eng::Rect& rect);

// Stroke start (only when no curve point is placed yet): the target layer into undoFbo, and
// further into undoPbo when usePBO; snapshotPending set. Nothing without useFBO.
void takeUndoSnapshot();
// The pre-stroke pixels of the canvas rectangle back into the target layer: the rectangle
// alone with partialFboRestore, except on a mandala's default layer, else the whole canvas.
// An empty rectangle does nothing; `final` has no effect.
void restoreCanvasToBeforeFromFbo(bool final, const eng::Rect& rect);
// Stroke end: a pending snapshot becomes the target's undo entry (redo cleared), read from
// undoPbo with usePBO (from undoFbo when that read fails), else from undoFbo. It holds the
// canvas rectangle converted to frame-buffer rows with partialUndoRect, a data version above
// 215, no curve or polygon mode and a target other than a mandala's default layer, when
// something of it lies on the canvas; otherwise the whole canvas. False, snapshotPending
// cleared, when the history gives no buffer; false without a pending snapshot.
bool pushUndoFromFBOorPBO(const eng::Rect& rect);
// Canvas set-up: keeps undoPbo only when reading through it is more than 2 ms faster than a
// synchronous read of the default layer, and lets the default layer read through it when the
// copy and read together are too.
void checkPBOFaster();
// The layer at `from` onto the layer at `to` (the layer copy and replay record 74), marked
// changed, after a whole-canvas undo snapshot of it with pushUndo: the decorations node or a
// photo-paint default layer's photo sprite drawn into it as they show, any other layer copied
// by frame buffer; but for the decorations it takes the source's opacity. False, with a log
// line naming the indices and nothing copied, when either is outside the layer list or both
// are the same (a blit onto its own frame buffer is a GL error).
bool copyCanvasLayerToLayer2(int from, int to, bool pushUndo);

// Snapshot frame buffer and its colour attachment (0 and none when off), the pixel pack
// buffer (0 when none), and whether a stroke's pre-stroke pixels wait in undoFbo.
GLuint undoFbo = 0;
eng::Ref<eng::Texture2D> undoFboTexture;
GLuint undoPbo = 0;
bool snapshotPending = false;

private:
// Snapshot buffers that cannot work: both released, useFBO and usePBO off.
void switchSnapshotBuffersOff();
