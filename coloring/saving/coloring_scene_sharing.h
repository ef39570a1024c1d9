// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): sending the
// picture out of the application (share, save to the photo album), the grey-scale view, and an
// own painting handed to the import wizard as a new colouring page. All render the whole
// picture through getImageForCamera, optionally with a camera flash.

public:
// The album name the Java side's album folder is asked for (action 5).
static const char* albumName();

// Renders the whole picture (an avatar frame: its 128 x 150 window) and passes it to the
// callback, which owns one reference and releases the last screenshot. Animated: behind a
// flash; with effect the flash sounds and covers the window's height, and the menu button, the
// bottom toolbar and the pen sliders stay hidden until the callback has run.
void getImageForCamera(std::function<void(eng::Image*)> callback, bool effect, bool transparent,
                       bool animated);
// "share.png" in the album folder, then the share call; a failed write shares nothing.
void share();
// 1 JPG, 2 PNG, 3 PNG with straight alpha, named by the local time in the album folder, then
// actions 17 and 34; a failed write shows the error instead.
void cameraAndSaveToAlbum(int type);
// A grey copy of the picture exactly over the canvas until the next touch ends.
void showColoringLayerAsGray();
// The main-menu item "coloring" of an own painting, after its save: "paintTemp.png" in the
// temporary folder, opened by the import wizard as a line drawing.
void paintingToColoringPage();

private:
void captureForCamera(const std::function<void(eng::Image*)>& callback, bool transparent);
// The album folder the Java side names (action 5); empty, with the error shown, when it names
// none.
std::string albumFolder();
// The album save's failure: the log line and the message.
void reportAlbumWriteFailed(const std::string& path);
void onPaintingToColoringPage(eng::Image* image);
