// ColoringScene's publishing: the gallery's rules, the renderings of the picture, the package in
// the temporary folder and the publishing node that takes it to the gallery.

#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/codecs/zip_file.h"
#include "app/services/common.h"
#include "app/shell/loading.h"
#include "app/utils/tz_utils.h"
#include "coloring/saving/saved_picture_files.h"
#include "layers/coloring_canvas_layers_render_sprite.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/common_paint.h"
#include "paint/gpu/tz_sprite_shader.h"
#include "paint/tz_graphics.h"
#include "toolkit/dialogs/image_publish_node.h"
#include "toolkit/nodes/tz_layer_tile.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/dictionary.h"
#include "engine/core/log.h"
#include "engine/io/file_utils.h"
#include "engine/io/plist.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"

#include <cstdint>

namespace {

using Files = SavedPictureFiles;

constexpr int kPublishZOrder = 1001;
// Width and height of the collaborative canvas that keeps its PNG; both must match exactly, so 432
// by 431 is treated like any other canvas.
constexpr int kCollaborativeSide = 432;
// The home screen opens the gallery's page of the user's own posts.
constexpr int kHomeOpensOwnPosts = 2355;
// The names are fixed, so each publish reuses the same paths in the temporary folder. That is why
// leftovers are deleted before new files are written.
constexpr const char* kPublishJpg = "publish.jpg";
constexpr const char* kPublishPng = "publish.png";
constexpr const char* kPublishReplayData = "publish_replay.data";
constexpr const char* kPublishPlist = "publish.plist";
constexpr const char* kPublishReplayZip = "publish_replay.zip";

// The languages come in the order English, Chinese, Japanese, and '|' parts the title from the
// text.
const char* intervalMessage() {
    return TZUtils::byLanguage(
        "Info|You have already posted.\nPlease wait a few moments.\nThank you.",
        "提示|您已经发布过了，请等一段时间后再次发布。\n感谢您的参与！",
        "情報|すでに投稿されました。しばらく待ってから再度投稿してください。");
}

const char* autoFillMessage() {
    return TZUtils::byLanguage(
        "Info|You are used auto random fill tool, Can't post random coloring.\nThank you.",
        "提示|您使用了自动随机填色，请不要发布通过自动随机填色的图片。\n感谢您的参与！",
        "情報|自動的なぬりえを投稿できません。");
}

const char* drawMoreMessage() {
    return TZUtils::byLanguage("Info|Please draw more and try again.",
                               "提示|您当前似乎涂画的很少，请多涂画一些后再发布吧。",
                               "情報|塗りが少ないようです。");
}

const char* customBackgroundMessage() {
    return TZUtils::byLanguage("Info|Can't post picture with custom background.",
                               "提示|当前不允许发布使用了自定义背景的图片。",
                               "情報|背景画像があるので、投稿できません。");
}

// The two fields after the question are the button labels, so every translation has to keep the
// same four fields in the same order.
const char* compressQuestion() {
    return TZUtils::byLanguage(
        "Compressing|Compress the resolution of the picture before post?|Uncompressing|"
        "Compressing",
        "压缩|是否压缩分辨率后再发布？|不压缩|压缩",
        "圧縮|投稿する前に画像の解像度を圧縮します？|圧縮しない|圧縮する");
}

// The temporary folder, ending in '/', or empty when the Java side names none.
std::string temporaryFolder() {
    std::string folder = TZUtils::getTemporaryFolderPath();
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

int32_t systemSeconds32() {
    return static_cast<int32_t>(TZUtils::getSystemSeconds());
}

} // namespace

int ColoringScene::getTopperTotal() const {
    return static_cast<int>(stickers.size());
}

// A blend mode other than normal depends on the colours beneath it, so such a layer cannot be kept
// over a transparent ground. Hidden layers, layers at opacity 0 and clipping masks do not count: a
// multiply layer at opacity 0 still allows a PNG.
bool ColoringScene::allCanvasCanExportAsTransparentPng() const {
    for (const CanvasLayerInfo& layer : layers) {
        if (layer.visible && layer.opacity > 0 && !layer.clippingMask &&
            layer.blend != CanvasLayerBlendModeNormal) {
            return false;
        }
    }
    return true;
}

// A custom background is recognised by its absolute file path; a background named by a relative
// path counts as built in. A hidden one does not count.
bool ColoringScene::isCustomBackgroundShown() const {
    return backgroundSprite != nullptr && backgroundSprite->isVisible() &&
           eng::FileUtils::getInstance()->isAbsolutePath(backgroundSprite->getSpriteFileName());
}

// Runs the refusals in order, each with its own message and an early return, so the user sees the
// first rule that applies. No file is written and nothing is rendered until doBeginPublish.
void ColoringScene::beginPublish() {
    const int interval = TZUtils::getPlatformKeyValueInt("pubInterval", 600);
    // Both times are cut to 32 bits, but the subtraction is done in 64 so it cannot overflow. With
    // the default of 600, a post at second 1000 blocks another at 1500 (500 < 600) and allows it
    // at 1600.
    if (static_cast<int64_t>(systemSeconds32()) - static_cast<int32_t>(lastPublishTime) <
        interval) {
        TZUtils::showMessage(intervalMessage());
        return;
    }
    if (autoFillUsed) {
        TZUtils::showMessage(autoFillMessage());
        return;
    }
    // Strokes, fills and stickers weigh the same. With the default minimum of 5, two strokes, one
    // fill and one sticker make 4 and are refused.
    const int work = getPaintTimesTotal() + getFillTimesTotal() + getTopperTotal();
    if (work < TZUtils::getPlatformKeyValueInt("publishMin", 5)) {
        TZUtils::showMessage(drawMoreMessage());
        return;
    }
    if (getImgType() == 1 && isCustomBackgroundShown() &&
        !TZUtils::getPlatformKeyValueBool("canPubCusBg", true)) {
        TZUtils::showMessage(customBackgroundMessage());
        return;
    }
    // A collaborative part keeps its canvas size, as does a canvas no wider than the compressed
    // width. For a wider one the setting decides whether the user is asked or compression is
    // simply applied; when asked, publishing continues from onActionCallback, so this method
    // returns first.
    if (!isPaintModeCollPaintPartake() && canvasSize.width > kPublishCompressedWidth) {
        if (TZUtils::getPlatformKeyValueBool("pubFullSize", true)) {
            TZUtils::showMessage3Buttons(compressQuestion(), kTagPublishCompress, this,
                                         actioncallback_selector(ColoringScene::onActionCallback),
                                         true);
        } else {
            doBeginPublish(true);
        }
        return;
    }
    doBeginPublish(false);
}

// The layer record and its canvas carry separate visibility flags, and both are changed together.
// The render caches are then marked dirty and rebuilt at once, because the next rendering would
// otherwise still show the old state.
void ColoringScene::setLineArtLayerShown(bool shown) {
    for (CanvasLayerInfo& layer : layers) {
        if (layer.type == CanvasLayerTypeLine) {
            layer.visible = shown;
            layer.canvas->setVisible(shown);
        }
    }
    setAllCanvasRenderDirty();
    setAllCanvasRenderCacheDirty(true);
    if (layersRenderSprite != nullptr) {
        layersRenderSprite->refreshAllCacheIfDirty();
    }
}

// Renders up to twice. The first pass leaves out background, paper, photo and line art, to judge
// whether the user has drawn enough; the second includes them for the published picture. *ended
// tells doBeginPublish to stop without a message of its own, while a null picture with *ended
// false makes it report a failure.
eng::Ref<eng::Image> ColoringScene::renderPublishPicture(int width, int height, bool* png,
                                                         bool* ended) {
    *ended = false;
    const int type = getImgType();
    const bool backgroundShown = backgroundSprite != nullptr && backgroundSprite->isVisible();
    const bool paperShown = paperTile != nullptr && paperTile->isVisible();
    const bool customBackground = isCustomBackgroundShown();
    const bool lineShown =
        type == 1 && lineArtLayerCanvas != nullptr && lineArtLayerCanvas->isVisible();
    // Puts back the visibility recorded above, so a background or paper that was hidden before
    // stays hidden. Each branch calls it right after its rendering, ahead of the early returns
    // below.
    const auto showGround = [&] {
        if (backgroundSprite != nullptr) {
            backgroundSprite->setVisible(backgroundShown);
        }
        if (paperTile != nullptr) {
            paperTile->setVisible(paperShown);
        }
    };
    if (backgroundSprite != nullptr) {
        backgroundSprite->setVisible(false);
    }
    if (paperTile != nullptr) {
        paperTile->setVisible(false);
    }
    eng::Ref<eng::Image> picture;
    // For type 2 the drawing is on defaultCanvas, which is shown in place of the photo for this
    // pass. Afterwards the two get fixed values, photo visible and canvas hidden, and not a
    // recorded state, which is what the second pass then renders.
    if (type == 2) {
        if (photoSprite != nullptr) {
            photoSprite->setVisible(false);
        }
        defaultCanvas->setVisible(true);
        picture = getColoringImageSmall(width, height, true, false, 0);
        showGround();
        if (photoSprite != nullptr) {
            photoSprite->setVisible(true);
        }
        defaultCanvas->setVisible(false);
    } else if (type == 1) {
        // The line art is switched off and on again just when it was showing, so a line layer the
        // user has hidden is not revealed by publishing.
        if (lineShown) {
            setLineArtLayerShown(false);
        }
        picture = getColoringImageSmall(width, height, true, false, 0);
        showGround();
        if (lineShown) {
            setLineArtLayerShown(true);
        }
    } else {
        picture = getColoringImageSmall(width, height, true, false, 0);
        showGround();
    }
    if (!picture) {
        eng::log("publish: the content rendering failed");
        *ended = true;
        return picture;
    }
    if (isPaintModeCollPaintPartake()) {
        if (eng::Ref<eng::Image> base = getCollPaintBaseImage()) {
            // The base image takes the opacity of the canvas sprite before it is laid on white. In
            // the reverse order the alpha would be set on an already flattened image, and the base
            // would not be faded towards white.
            const eng::Sprite* sprite = defaultCanvas->getCanvasSprite();
            TZGraphics::setImageAlpha(base.get(), sprite != nullptr ? sprite->getOpacity() : 255);
            TZGraphics::setImageBackgroundColor(base.get(), eng::kWhite3B);
            TZGraphics::replaceSubImageAsColor(picture.get(), base.get(),
                                               TZUtils::getPlatformKeyValueInt("chkImgSame", 5),
                                               eng::kWhite3B);
        }
    }
    // Checked on the first pass, since an untouched page could otherwise pass on the strength of
    // its line art or background. The message is shown here, so *ended keeps the caller from
    // adding another.
    if (CommonPaint::checkColoringImageIsBlank(picture.get(), type, customBackground)) {
        TZUtils::showMessage(drawMoreMessage());
        *ended = true;
        return nullptr;
    }
    *png = false;
    // When nothing was left out of the first pass, it already is the final picture and goes out as
    // a JPEG. Types 2 and 3 go on to the second pass in every case.
    if (!(lineShown || type == 2 || type == 3 || backgroundShown || paperShown)) {
        return picture;
    }
    *png = type == 3;
    picture = getColoringImageSmall(width, height, true, *png, 0);
    const bool collaborativeSquare = isPaintModeCollPaintPartake() &&
                                     canvasSize.width == kCollaborativeSide &&
                                     canvasSize.height == kCollaborativeSide;
    // Type 3 starts as a transparent PNG and keeps it if the layers allow it and enough of the
    // picture is transparent. With the default of 15, a share of 0.10 gives 10 and is rendered
    // again as opaque for a JPEG, while 0.20 gives 20 and stays PNG. The collaborative square
    // skips this test.
    if (picture && type == 3 && !collaborativeSquare) {
        const int least = TZUtils::getPlatformKeyValueInt("paintAsPng", 15);
        if (!allCanvasCanExportAsTransparentPng() ||
            TZGraphics::getImageTransparentPercent(picture.get()) * 100 < least) {
            *png = false;
            picture = getColoringImageSmall(width, height, true, false, 0);
        }
    }
    return picture;
}

// True with an empty path means that this picture has no line drawing to send, which is not an
// error. False means that the drawing could not be copied or converted, and doBeginPublish then
// stops.
bool ColoringScene::writePublishLines(const std::string& folder, std::string& path) {
    path.clear();
    const int from = getImgFrom();
    if (!(from == 2 || (from == 3 && isPaintCopy2))) {
        return true;
    }
    std::string source = TZUtils::getWritableFolderPath("import") + "/" +
                         TZUtils::createFileName("", s_coloringNo, Files::kDigits, ".png");
    // For a photo painting the "photo" JPEG beside the import is preferred, with the PNG as the
    // fallback when that file does not exist.
    if (isPhotoPaint) {
        const std::string photo = TZUtils::addFileSuffix(source, "_", "photo", "jpg", false);
        if (TZUtils::fileExists(photo)) {
            source = photo;
        }
    }
    const int lineCase = eng::UserDefault::getInstance()->getIntegerForKey(
        "optiLineCase" + std::to_string(s_coloringNo), 1);
    const std::string target = folder + "publish_lines" + (lineCase == 3 ? ".png" : ".jpg");
    // Equal extensions allow a plain copy without encoding again. With the default case 1 the
    // target is a JPEG, so a PNG source is decoded, laid on white because JPEG has no alpha, and
    // saved anew.
    if (TZUtils::getFileExt(source) == TZUtils::getFileExt(target)) {
        if (!TZUtils::copyFile(source, target)) {
            eng::log("publish: cannot copy the line drawing %s", source.c_str());
            return false;
        }
    } else {
        eng::Ref<eng::Image> lines = eng::adopted(new eng::Image());
        if (!lines->initWithImageFile(source, eng::Image::AlphaOnLoad::Premultiply)) {
            eng::log("publish: cannot read the line drawing %s", source.c_str());
            return false;
        }
        if (lines->hasAlpha()) {
            TZGraphics::setImageBackgroundColor(lines.get(), eng::kWhite3B);
        }
        if (!lines->saveToFile(target, true)) {
            eng::log("publish: cannot write the line drawing %s", target.c_str());
            return false;
        }
    }
    path = target;
    return true;
}

// The replay is optional: each failure here gives an empty string, and publishing goes on without
// it, unlike a failure in writePublishLines.
std::string ColoringScene::writePublishReplay(const std::string& folder) {
    const std::string data = folder + kPublishReplayData;
    const std::string zip = folder + kPublishReplayZip;
    const std::string plist = folder + kPublishPlist;
    // The old data file has to go first, because its existence after the merge is the test for
    // whether there is a replay. A leftover would be packed with the wrong picture.
    TZUtils::deleteFile(data);
    TZUtils::deleteFile(zip);
    bool cleared = false;
    ReplayData::mergeDataFile(Files::savedPath(Files::kTempPrefix, s_coloringNo, Files::kReplay),
                              Files::savedPath("", s_coloringNo, Files::kReplay), data, cleared);
    if (!TZUtils::fileExists(data)) {
        return std::string();
    }
    TZUtils::deleteFile(plist);
    bool plistWritten = false;
    // Autoreleased.
    eng::Object* list = eng::readPlistFile(Files::savedPath("", s_coloringNo, Files::kList));
    // Just the "publish" entry of the saved list is copied into a new dictionary, so the other
    // entries stay out of the package. A missing or unreadable list leaves plistWritten false, and
    // the archive then holds the replay alone.
    if (auto* dict = dynamic_cast<eng::Dictionary*>(list)) {
        if (eng::Object* publish = dict->objectForKey("publish")) {
            eng::Dictionary* entry = eng::Dictionary::create();
            entry->setObject(publish, "publish");
            plistWritten = eng::writePlistToFile(entry, plist);
        }
    }
    miniz_cpp::ZipFile archive;
    bool saved = archive.write(data, kPublishReplayData);
    if (saved && plistWritten && TZUtils::fileExists(plist)) {
        saved = archive.write(plist, kPublishPlist);
    }
    // A failed entry skips the save. The loose files are deleted either way, and a failed zip is
    // removed too, so no partial archive stays behind.
    saved = saved && archive.save(zip);
    TZUtils::deleteFile(data);
    TZUtils::deleteFile(plist);
    if (!saved) {
        eng::log("publish: cannot write %s, the replay is left out", zip.c_str());
        TZUtils::deleteFile(zip);
        return std::string();
    }
    return zip;
}

// Frees memory, then writes picture, line drawing and replay to the temporary folder in that
// order, and last hands their paths to the publishing node. The undo history is cleared before the
// folder is checked, so it is gone even when publishing stops early.
void ColoringScene::doBeginPublish(bool compress) {
    const bool customBackground = getImgType() == 1 && isCustomBackgroundShown();
    if (defaultCanvas != nullptr) {
        defaultCanvas->clearUndoAndReleaseCache(true);
    }
    addRecordReplayCmdClearUndo();
    eng::Director::getInstance()->purgeCachedData();
    TZUtils::releaseInnerWebView();

    const std::string folder = temporaryFolder();
    if (folder.empty()) {
        eng::log("publish: no temporary folder, nothing is published");
        TZUtils::showMessage("Save publish image failed.");
        return;
    }
    eng::Ref<eng::Image> picture;
    // The avatar branch does not touch this flag, so an avatar frame is saved as a PNG; in the
    // other branch renderPublishPicture sets it.
    bool png = true;
    if (isAvatarFrame) {
        picture = getColoringImageAvatarFrame(true, kAvatarWindowWidth, kAvatarWindowHeight);
    } else {
        int width = static_cast<int>(canvasSize.width);
        int height = static_cast<int>(canvasSize.height);
        // The height follows the canvas proportions and is cut to a whole number: a canvas of 2000
        // by 1500 gets 0.75 times the compressed width. Common::fixPadSize has the last word on
        // both sides.
        if (compress) {
            height =
                static_cast<int>(canvasSize.height / canvasSize.width * kPublishCompressedWidth);
            width = kPublishCompressedWidth;
            Common::fixPadSize(width, height);
        }
        bool ended = false;
        picture = renderPublishPicture(width, height, &png, &ended);
        if (ended) {
            return;
        }
    }
    if (!picture) {
        TZUtils::showMessage("Failed to generate image.");
        return;
    }
    // Both formats are deleted, since the previous publish may have used the other one.
    TZUtils::deleteFile(folder + kPublishJpg);
    TZUtils::deleteFile(folder + kPublishPng);
    const std::string picturePath = folder + (png ? kPublishPng : kPublishJpg);
    // PNG stores colours not multiplied by alpha, so the multiplication is undone before saving.
    // The JPEG path has no alpha to keep and skips this.
    if (png) {
        TZGraphics::unblendAlpha(picture.get());
    }
    if (!picture->saveToFile(picturePath, !png)) {
        eng::log("publish: cannot write %s", picturePath.c_str());
        TZUtils::showMessage("Save publish image failed.");
        return;
    }
    // Drops this reference to the full picture before the line drawing may be decoded, so that
    // both need not be in memory together.
    picture = nullptr;
    std::string linePath;
    if (!writePublishLines(folder, linePath)) {
        return;
    }
    const std::string replayPath = writePublishReplay(folder);

    // The node is made on the first publish and reused later, so the callbacks are set once. They
    // capture this scene, which therefore has to outlive the node.
    if (publishNode == nullptr) {
        publishNode = ImagePublishNode::create();
        if (publishNode == nullptr) {
            eng::log("publish: the publishing node cannot be made");
            return;
        }
        publishNode->setOnPublishBegin(
            [this](bool flag, std::string& path) { onPublishBegin(flag, path); });
        publishNode->setOnPublishEnded([this](bool success) { onPublishEnded(success); });
        uiRenderLayer->addChild(publishNode, kPublishZOrder);
    }
    // onPublishEnded hides the node, so a reused one has to be shown again before it starts.
    publishNode->setVisible(true);
    publishNode->startPublish(picturePath, linePath, replayPath, getImgType(), getImgFrom(),
                              getLineNo(), s_coloringNo, importFromPaint, isMandala, isPaintCopy,
                              isPaintCopy2, isAvatarFrame, isPaintModeCollPaintPartake(),
                              s_isRetinaCanvas, getFillTimesTotal(), getPaintTimesTotal(),
                              getTopperTotal(), getAllSpendSeconds(), "", customBackground);
}

// May replace the path passed in by that of a JPEG on a white ground. The PNG stays for a set
// flag, an avatar frame or the collaborative square; a path that is not a PNG is left alone.
void ColoringScene::onPublishBegin(bool flag, std::string& picturePath) {
    const bool collaborativeSquare = isPaintModeCollPaintPartake() &&
                                     canvasSize.width == kCollaborativeSide &&
                                     canvasSize.height == kCollaborativeSide;
    if (flag || isAvatarFrame || collaborativeSquare || TZUtils::getFileExt(picturePath) != "png") {
        return;
    }
    eng::Ref<eng::Image> picture = eng::adopted(new eng::Image());
    if (!picture->initWithImageFile(picturePath, eng::Image::AlphaOnLoad::Premultiply)) {
        eng::log("publish: cannot read %s to turn it into a JPEG", picturePath.c_str());
        return;
    }
    TZGraphics::setImageBackgroundColor(picture.get(), eng::kWhite3B);
    const std::string jpeg = TZUtils::changeFileExt(picturePath, "jpg");
    if (!picture->saveToFile(jpeg, true)) {
        eng::log("publish: cannot write %s, the PNG is published", jpeg.c_str());
        return;
    }
    // The PNG is deleted and the path switched after the JPEG has been written. Until then each
    // early return leaves the path pointing at the existing PNG.
    TZUtils::deleteFile(picturePath);
    picturePath = jpeg;
}

// A failed publish hides the node and leaves the user in the drawing, with the waiting time
// unchanged. A success restarts the interval that beginPublish checks, saves the drawing and
// leaves for the home screen; the tag is set before the scene change so that it is in place when
// the next scene starts.
void ColoringScene::onPublishEnded(bool success) {
    if (publishNode != nullptr) {
        publishNode->setVisible(false);
    }
    if (!success) {
        return;
    }
    lastPublishTime = TZUtils::getSystemSeconds();
    saveColoring();
    s_firstSceneInitTag = kHomeOpensOwnPosts;
    Loading::gotoScene(1);
}
