// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): publishing
// the open picture to the online gallery. The scene checks the gallery's rules, renders the
// picture, writes the package into the temporary folder and hands it to the publishing node,
// which runs the publish page, the uploads and their retries.

public:
// Dialog tag of the compression question.
static constexpr int kTagPublishCompress = 28701;
// Published width of a compressed picture.
static constexpr int kPublishCompressedWidth = 768;

// The main-menu item "gallery": the rules in their order (interval, auto fill, enough work,
// custom background), then the package at once or after the compression question.
void beginPublish();
// Builds the package (compressed to 768 wide when asked) and starts the publishing node. The
// undo history is released first, whatever happens later.
void doBeginPublish(bool compress);
// False when a visible layer above opacity 0 that is no clipping mask blends other than Normal.
bool allCanvasCanExportAsTransparentPng() const;
// The number of placed stickers.
int getTopperTotal() const;

// The node's begin callback: a PNG picture becomes a JPEG on white unless the flag is set, the
// picture is an avatar frame or a 432 x 432 collaborative contribution.
void onPublishBegin(bool flag, std::string& picturePath);
// The node's ended callback: on success the publication time is kept, the picture saved and
// the home screen opened on the user's own posts.
void onPublishEnded(bool success);
// Made at the first publication, then a child of uiRenderLayer at z 1001 for the life of the
// scene, visible from the start of a publication to its end.
ImagePublishNode* publishNode = nullptr;

private:
// A line-art picture whose background sprite shows a picture of the user's own (an absolute
// path).
bool isCustomBackgroundShown() const;
// The line-art layer shown or hidden, the compositor's caches refreshed.
void setLineArtLayerShown(bool shown);
// The content rendering, the collaborative base taken out, the blank check and the final
// rendering with the PNG rule. `ended`: the publication ends here (silently or with its
// message); a null picture without it is a failed final rendering.
eng::Ref<eng::Image> renderPublishPicture(int width, int height, bool* png, bool* ended);
// Writes "publish_lines" into `folder`; false ends the publication silently. `path` is empty
// when the picture has no line drawing to publish.
bool writePublishLines(const std::string& folder, std::string& path);
// The merged replay zipped with the picture's "publish" list in `folder`; empty without a
// replay.
std::string writePublishReplay(const std::string& folder);
