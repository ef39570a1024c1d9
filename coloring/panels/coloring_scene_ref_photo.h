// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the
// reference photo. The dialog of the photo library (ColoringRefPhotoDialog) opens from the
// menu and by a double click on the floating photo (ColoringRefPhoto); its answer shows the
// chosen photo floating over the screen or, for a paint copy of the second kind, under the
// canvas as the copy's reference.

public:
static constexpr int kRefPhotoTouchPriority = -5;
static constexpr int kRefPhotoDialogZ = 999;

// Opens the library; without `withMask` the dialog's mask shows at once.
void showRefPhotoDialog(bool withMask);
// The dialog's answer: the photo (empty for none), whether it is locked and whether it goes
// under the canvas.
void onRefPhotoCallback(const std::string& file, bool locked, bool underCanvas);
// The picture's own photo for copies of a photo and photo paintings, when it exists; else
// empty.
std::string getDefRefPhotoFileName();
// The open library dialog, or null.
ColoringRefPhotoDialog* getRefPhotoDialog() const;

// Null until the first photo is chosen.
ColoringRefPhoto* refPhoto = nullptr;
