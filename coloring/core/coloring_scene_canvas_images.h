// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): pictures
// turned into canvas-size images and back. The whole picture flattened at full size or scaled
// down (the stroke canvas is the render target, being a canvas-size target that is empty
// between strokes), the avatar-frame window, images fitted to the canvas, the line art on its
// layer with thin holes closed, the paint-copy reference and the collaborative base picture.
// Every image handed out is RGBA, premultiplied, rows top first, upright. Main thread only.

public:
// The whole picture as a new width x height image: the paint-copy reference (unless
// withoutPaintCopy), the paper, the background, the photo ground, every layer and the stickers
// over a ground of (v, v, v, v) with useClearValue, else opaque white. At or above the canvas
// size in both sides: the canvas size, unscaled; below it scaled down on the GPU through
// mipmaps, centred. Null (and a log line) without a stroke canvas or a target.
eng::Ref<eng::Image> getColoringImageSmall(int width, int height, bool withoutPaintCopy,
                                           bool useClearValue, float clearValue);
// The centred width x height window of the full-size picture (without the paint copy),
// transparent around the drawing when `transparent`.
eng::Ref<eng::Image> getColoringImageAvatarFrame(bool transparent, int width, int height);
// An image of another size than the canvas becomes a canvas-size image of fillByte bytes
// (alpha bytes `alpha`) with the old one centred on it, clipped to it, and a black frame of 2
// pixels (4 on an HD canvas) over the outer pixels of the part pasted. An RGB image comes out
// RGBA. Nothing for a null or empty image or one of the canvas size.
void fixImageToPadSize(eng::Ref<eng::Image>& image, uint8_t fillByte, uint8_t alpha);
// Limits a scaled sprite's texture rectangle to the centred part that covers the canvas, in
// each side that overflows it.
void cropSpriteRectToPadSize(eng::Sprite* sprite);
// (Re)loads the line-art layer from lineArtFile (line-art pictures only): fitted, laid over
// the converted line art, or with thin holes closed under per-picture "optiLineCase" 1 and the
// platform key "OptiNonHdLines".
void initCanvasLine();
// The paint-copy reference at the canvas centre, of per-picture "paintCopyOpacity" (77),
// scaled to fit inside the canvas or to cover it, cropped to it.
void loadPaintCopySprite2(const std::string& file, bool fitInside);
// Collaborative pictures: the shared base picture of the import folder, or null.
eng::Ref<eng::Image> getCollPaintBaseImage();
// The base picture on the default layer, which is marked changed, and record 31. A base of
// another size than the canvas is refused with a log line, as is a missing one.
void initCollPaintCanvas();

// The line cleaning: every hole of the line art (a region of open pixels found from a pixel
// of alpha 0 whose right and lower neighbours are below 80) whose bounding rectangle is
// narrower or lower than 2 pixels or of area below 9 is blackened, as are the lines. `mask`
// (RGBA, the line art's size) is the work image; the seed stack and the visited map
// (width * height bytes) are those of the scene's fills. Each region's fill is undone or kept
// by its bounding rectangle alone, so the work follows the regions' area.
static void closeThinLineArtHoles(eng::Image* lineArt, eng::Image* mask, TZStack<TZPoint>& stack,
                                  std::vector<unsigned char>& visited);
// A resource or saved image decoded as RGBA (an RGB one gets opaque alpha), or null with a
// log line that names `what`.
static eng::Ref<eng::Image> loadRgbaImage(const std::string& file, const char* what);

private:
// Steps 1-3 of getColoringImageSmall: the picture drawn upside down into the stroke canvas,
// so that its rows read back top first.
void drawWholePictureIntoStrokeCanvas(bool withoutPaintCopy, float ground);
