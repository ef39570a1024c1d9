// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): whole
// pictures onto layer canvases and back, in the canvases' row order.

public:
// A picture image (rows top first, as decoded from a file) as the whole content of a layer
// canvas, whose texture holds the rows bottom first, as the canvases draw them. False when
// the canvas refuses it (a size other than the canvas's, no render texture).
static bool uploadPictureToCanvas(TZCanvas* canvas, const eng::Image* image);
// The rectangle (whole pixels, origin top left) of a picture image of the canvas's size into
// the same pixels of the canvas. False for an empty or outside rectangle or another size.
static bool uploadPictureRectToCanvas(TZCanvas* canvas, const eng::Image* image,
                                      const eng::Rect& rect);
// The whole canvas into a picture image of its size, rows top first. False when nothing was
// read.
static bool readPictureFromCanvas(TZCanvas* canvas, eng::Image* image);
// A picture image's pixels in the canvases' row order (bottom row first).
static std::vector<unsigned char> canvasRowsOfPicture(const eng::Image* image);
