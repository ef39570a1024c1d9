/*
 * Builds the drawing scene for one picture. initColoring first settles the canvas size, the HD
 * flag and the undo and layer limits, from a proposal, then from recorded replay facts, then from
 * a memory estimate; the helpers after it create nodes and buffers at that size. Members carry the
 * results from step to step, so the order is fixed: the size comes before the line art and the
 * canvases, the coloring layer before its children, and the default canvas before the photo sprite
 * and the compositor that use its texture.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/codecs/image_size.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"
#include "coloring/saving/replay_fields.h"
#include "coloring/seams/coloring_canvas_seams.h"
#include "engine/core/log.h"
#include "engine/core/string_object.h"
#include "engine/gl/texture_cache.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/render/layer_color.h"
#include "engine/render/render_texture.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/text/label_ttf.h"
#include "layers/coloring_canvas_drawing.h"
#include "layers/coloring_canvas_layers_render_sprite.h"
#include "paint/brushes/pen_ex.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/gpu/tz_sprite_shader.h"
#include "paint/tz_graphics.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_layer_tile.h"
#include "toolkit/nodes/tz_sprite.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr const char* kHdSearchPath = "hd/";
constexpr const char* kDrawFolder = "imgs/coloring/velmara/draw/";
constexpr const char* kPaletteFile = "imgs/coloring/color/color.plist";
constexpr const char* kConvertFile = "imgs/coloring/velmara/coloring.plist";
constexpr const char* kPaperTileFile = "imgs/coloring/paperTile.png";
constexpr const char* kAvatarFile = "imgs/coloring/avatar.png";
constexpr const char* kBezierPointFile = "imgs/coloring/pen/bezierpoint.png";
constexpr const char* kFillAniTextureKey = "_fillAniTex";
constexpr int kPaintingBase = 99999;
constexpr int kDefaultThreshold = 80;
constexpr float kCanvasBaseWidth = 768;
constexpr float kCanvasBaseHeight = 1024;
constexpr float kPaintingRatio = 4.0f / 3.0f;
constexpr int kScreenHeightCap = 2048;
constexpr float kZoomMax = 24;
constexpr float kPhotoGrey = 0.498f;
// Divisor and step of the outer region probing; a line art narrower than this is not probed.
constexpr int kProbeStride = 10;
constexpr int kReplayOverlayPriority = -5;
constexpr int kBackgroundPriority = -3;
constexpr int kLayerNameZ = 98;
constexpr float kLayerNameFontSize = 24;
// Below 1536 MB a canvas side stays within 2048 (as getPadSizeMinMax allows any canvas).
constexpr int kLargeMemoryMb = 1536;
constexpr int kLargeMemorySide = 4096;
constexpr int kSmallMemorySide = 2048;
constexpr int64_t kReservedBytes = 300LL * 1024 * 1024;
// Canvas-size images counted as taken before undo steps and layers get a share.
constexpr int kFixedImages = 13;
// These minimums win over the memory estimate, so a small device can end up above its budget.
constexpr int kMinUndo = 3;
constexpr int kMinLayers = 9;
constexpr int kMinLayersLargeCanvas = 1;
constexpr int kLargeCanvasSide = 2048;

const eng::BlendFunc kPremultipliedBlend{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};

eng::UserDefault* store() {
    return eng::UserDefault::getInstance();
}

// The dictionary's integer under the key, or the fallback when absent.
int intForKey(const eng::Dictionary* dictionary, const std::string& key, int fallback) {
    if (!dictionary) {
        return fallback;
    }
    if (const auto* value = dynamic_cast<const eng::String*>(dictionary->objectForKey(key))) {
        return value->intValue();
    }
    return fallback;
}

// Entries are compared as text, so one that comes out of splitNumRange as 007 does not match the
// number 7.
bool numberInRangeList(const std::string& list, int number) {
    const std::vector<std::string> numbers = TZUtils::splitNumRange(list);
    const std::string wanted = std::to_string(number);
    return std::find(numbers.begin(), numbers.end(), wanted) != numbers.end();
}

// The outputs keep their values on failure, which lets callers fall back to what they held before.
bool imageFileSize(const std::string& path, int& width, int& height) {
    zvt::ImageSize size;
    if (!size.loadImage(path)) {
        return false;
    }
    width = static_cast<int>(size.width);
    height = static_cast<int>(size.height);
    return true;
}

// Removes each occurrence, so a path added twice is gone after one call. initColoring does this
// first, as the path list is shared and an HD folder left by an earlier picture would change which
// files are found.
void removeSearchPath(const std::string& path) {
    eng::FileUtils* files = eng::FileUtils::getInstance();
    std::vector<std::string> paths = files->getSearchPaths();
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
    files->setSearchPaths(paths);
}

// A grey band of the avatar frame's mask, anchored at `anchor`.
void addAvatarMask(eng::Node* parent, int tag, const eng::Size& size, const eng::Point& anchor,
                   const eng::Point& position) {
    eng::LayerColor* band =
        eng::LayerColor::create(eng::Color4B{243, 243, 243, 255}, size.width, size.height);
    // The node must use its anchor for positioning, or the anchor argument would have no effect on
    // where the band sits.
    band->ignoreAnchorPointForPosition(false);
    band->setAnchorPoint(anchor);
    band->setPosition(position);
    parent->addChild(band, ColoringScene::kZAvatarMasks, tag);
}

} // namespace

// Memory of exactly 1536 MB still gets the 2048 limit, and a GPU texture limit below the memory's
// side wins.
int ColoringScene::maxRecordedCanvasSide() {
    const int memorySide =
        TZUtils::getDeviceTotalMemory() > kLargeMemoryMb ? kLargeMemorySide : kSmallMemorySide;
    return std::min(OPENGL_TEXTURE_MAX_SIZE, memorySide);
}

// A false return can still have set hd and maxUndo from the head, so changed outputs do not mean
// success. Zero bytes in the canvas size record mean that it stores no limit: the head's undo
// depth then stands, and maxLayers keeps the caller's value.
bool ColoringScene::getInfoFromReplayData(const ReplayData& list, int* hd, int* width, int* height,
                                          int* maxUndo, int* maxLayers) {
    if (list.haveHead()) {
        const unsigned char* head = list.getHead();
        *hd = head[8];
        *maxUndo = head[9];
    }
    const unsigned char* record = list.findCanvasSize();
    if (!record) {
        return false;
    }
    *width = getBytesInt16Value(record + 4);
    *height = getBytesInt16Value(record + 8);
    if (record[7] != 0) {
        *maxUndo = record[7];
    }
    if (record[6] != 0) {
        *maxLayers = record[6];
    }
    *hd = Common::isHdBySize(*width, *height) ? 1 : 0;
    return true;
}

bool ColoringScene::getInfoFromReplayFile(const std::string& path, int* hd, int* width, int* height,
                                          int* maxUndo, int* maxLayers) {
    if (!TZUtils::fileExists(path)) {
        return false;
    }
    ReplayData list;
    if (!list.readFromFile(path)) {
        return false;
    }
    return getInfoFromReplayData(list, hd, width, height, maxUndo, maxLayers);
}

// A bad size rejects the whole record, since buffers are allocated from it, while limits that are
// too high are just lowered. Zero limits pass through; they mean that none was recorded, and
// initColoring then supplies a value.
bool ColoringScene::boundRecordedCanvasFacts(int& width, int& height, int& undo, int& layers) {
    const int side = maxRecordedCanvasSide();
    if (width < 1 || height < 1 || width > side || height > side) {
        eng::log("initColoring: recorded canvas %dx%d is outside 1..%d, facts not used", width,
                 height, side);
        return false;
    }
    if (undo > kMaxUndoLimit) {
        eng::log("initColoring: recorded undo depth %d used as %d", undo, kMaxUndoLimit);
        undo = kMaxUndoLimit;
    }
    if (layers > kMaxCustomLayersLimit) {
        eng::log("initColoring: recorded layer limit %d used as %d", layers, kMaxCustomLayersLimit);
        layers = kMaxCustomLayersLimit;
    }
    return true;
}

int ColoringScene::calcCanvasMaxUndoMaxCustomLayers(int width, int height, int* undo,
                                                    int* customLayers) {
    const eng::Size frame = eng::Director::getInstance()->getOpenGLView()
                                ? eng::Director::getInstance()->getOpenGLView()->getFrameSize()
                                : eng::Size();
    // Half of the memory in bytes, less a fixed reserve and one RGBA frame. On a weak device this
    // falls below zero, which the minimums below absorb: 512 MB gives 268435456 - 314572800 before
    // the frame is taken off.
    const int64_t budget =
        static_cast<int64_t>(TZUtils::getDeviceTotalMemory()) / 2 * 1048576 - kReservedBytes -
        static_cast<int64_t>(frame.width) * static_cast<int64_t>(frame.height) * 4;
    int64_t fixed = kFixedImages;
    // Optional buffers and images of the current mode count as further canvas images, so the flags
    // must be settled before this runs.
    fixed += useFBO ? 1 : 0;
    fixed += usePBO ? 1 : 0;
    fixed += isPainting && isMandala ? 1 : 0;
    fixed += !isPainting && !isPhotoPaint ? 2 : 0;
    // Example: 4096 MB, a frame and canvas of 1536 x 2048 and no optional images. The budget is
    // 1820327936 bytes and an image costs 12845056, so 141 fit and n = 141 - 13 = 128. The undo
    // depth is 128 / 3 = 42 and the layer limit 128 - 42 - 1 = 85, unless the upper limits cut
    // them.
    const int64_t perImage = (static_cast<int64_t>(width) * height + 65536) * 4;
    const int64_t n = budget / perImage - fixed;
    const int64_t depth = std::clamp<int64_t>(n / 3, kMinUndo, kMaxUndoLimit);
    // A side of 2048 is not yet a large canvas; above it the guaranteed layer count falls from 9
    // to 1.
    const int minimum =
        width > kLargeCanvasSide || height > kLargeCanvasSide ? kMinLayersLargeCanvas : kMinLayers;
    const int64_t layerLimit =
        std::max<int64_t>(minimum, std::min<int64_t>(n - depth - 1, kMaxCustomLayersLimit));
    *undo = static_cast<int>(depth);
    *customLayers = static_cast<int>(layerLimit);
    return *customLayers;
}

void ColoringScene::calcCanvasMaxUndoMaxCustomLayers() {
    calcCanvasMaxUndoMaxCustomLayers(static_cast<int>(canvasSize.width),
                                     static_cast<int>(canvasSize.height), &maxUndo,
                                     &maxCustomLayers);
}

// Width and height stay 0 where no branch finds a size, as for bundled line art, and initColoring
// then uses the base size. Sizes are proposed for new pictures being drawn; a saved one or a
// replay gets its size from the recorded facts.
void ColoringScene::proposeCanvasSize(int& width, int& height, bool& hd, bool importExists) {
    const std::string importFile = Common::getImportFileName(s_coloringNo);
    const bool newAndLive = !isReplaying && isNewPicture;
    if (isImported) {
        lineArtFile = importFile;
        if (importExists && newAndLive && imageFileSize(importFile, width, height)) {
            hd = Common::isHdBySize(width, height);
        }
    } else if (isPainting) {
        lineArtFile = TZUtils::createFileName(kDrawFolder, kPaintingBase, 3, ".png");
        if (isAvatarFrame) {
            hd = false;
        } else if (newAndLive) {
            if (importExists && imageFileSize(importFile, width, height)) {
                hd = Common::isHdBySize(width, height);
            } else {
                // Without an import the height starts from the screen, capped at 2048, and the pad
                // size helpers work out the rest from the 4:3 ratio and the device's limits. The
                // HD flag comes last because it follows from the adjusted size.
                int minSide = 0;
                int maxSide = 0;
                Common::getPadSizeMinMax(s_isRetinaDevice, minSide, maxSide);
                height = std::min(static_cast<int>(TZUtils::getDeviceScreenFullSize().height),
                                  kScreenHeightCap);
                Common::fixPadSizeInMinMaxByHeight(width, height, kPaintingRatio, minSide, maxSide);
                Common::fixPadSize(width, height);
                hd = Common::isHdBySize(width, height);
            }
        }
    } else {
        lineArtFile = TZUtils::createFileName(kDrawFolder, getLineNo(), 3, ".png");
        // The folder name is put in front by hand, because the HD search path is removed at this
        // point and is added after the flag is known.
        hd = s_isRetinaDevice && TZUtils::fileExists(kHdSearchPath + lineArtFile);
    }
}

void ColoringScene::applyRecordedCanvasFacts(int& width, int& height, bool& hd, int& undo,
                                             int& layers, bool importExists) {
    int recordedHd = -1;
    int recordedWidth = 0;
    int recordedHeight = 0;
    int recordedUndo = 0;
    int recordedLayers = 0;
    if (!isReplaying) {
        const std::string folder = TZUtils::getWritableFolderPath("saved") + "/";
        const std::string saved = TZUtils::createFileName(folder, s_coloringNo, 3, "_replay.data");
        const std::string temp =
            TZUtils::createFileName(folder + "temp_", s_coloringNo, 3, "_replay.data");
        // The temp file is tried first, and the saved one when it gives no facts. Without a usable
        // record the proposal stays in force and the limits stay 0.
        const bool found = getInfoFromReplayFile(temp, &recordedHd, &recordedWidth, &recordedHeight,
                                                 &recordedUndo, &recordedLayers) ||
                           getInfoFromReplayFile(saved, &recordedHd, &recordedWidth,
                                                 &recordedHeight, &recordedUndo, &recordedLayers);
        if (!found || !boundRecordedCanvasFacts(recordedWidth, recordedHeight, recordedUndo,
                                                recordedLayers)) {
            return;
        }
        if (recordedHd != -1) {
            hd = recordedHd == 1;
        }
    } else {
        const bool usable =
            getInfoFromReplayData(replayingData, &recordedHd, &recordedWidth, &recordedHeight,
                                  &recordedUndo, &recordedLayers) &&
            boundRecordedCanvasFacts(recordedWidth, recordedHeight, recordedUndo, recordedLayers);
        if (!usable) {
            // Without usable facts only the head's own flag tells how the replay was recorded.
            recordedHd = replayingData.haveHead() ? replayingData.getHead()[8] : 0;
        }
        replayIsHd = recordedHd == 1;
        int importWidth = 0;
        int importHeight = 0;
        const bool importHd =
            isImported && !isPhotoPaint && importExists &&
            imageFileSize(Common::getImportFileName(s_coloringNo), importWidth, importHeight) &&
            Common::isHdBySize(importWidth, importHeight);
        // An HD recording is played in HD when one of these holds: an HD device, an HD import, a
        // collaborative picture, or no replay file name. Otherwise replayIsHd still tells
        // initColoring that the recorded size may need halving.
        hd = replayIsHd &&
             (s_isRetinaDevice || importHd || isCollaborative || replayingDataFile.empty());
        if (!usable) {
            return;
        }
    }
    width = recordedWidth;
    height = recordedHeight;
    undo = recordedUndo;
    layers = recordedLayers;
}

bool ColoringScene::initColoring(bool* isNew) {
    // 1-2: the search paths and the picture's files.
    removeSearchPath(kHdSearchPath);
    const std::string folder = TZUtils::getWritableFolderPath("saved") + "/";
    const bool savedReplay =
        TZUtils::fileExists(TZUtils::createFileName(folder, s_coloringNo, 3, "_replay.data"));
    const bool tempReplay = TZUtils::fileExists(
        TZUtils::createFileName(folder + "temp_", s_coloringNo, 3, "_replay.data"));
    *isNew = !savedReplay && !tempReplay;
    // New means that neither a saved nor a temp replay file exists; proposeCanvasSize relies on
    // this flag.
    isNewPicture = *isNew;
    const bool importExists = TZUtils::fileExists(Common::getImportFileName(s_coloringNo));

    // 3: palettes and recent colours.
    colorPalettes = eng::retained(eng::Dictionary::createWithContentsOfFile(kPaletteFile));
    initHistoryColorsFromFile();

    // 4-8: size, HD and limits.
    int width = 0;
    int height = 0;
    int undo = 0;
    int layerLimit = 0;
    bool hd = s_isRetinaDevice;
    proposeCanvasSize(width, height, hd, importExists);
    applyRecordedCanvasFacts(width, height, hd, undo, layerLimit, importExists);
    // Set before any image is fitted or loaded, because fixImageToPadSize and loadLineArt read the
    // flag.
    s_isRetinaCanvas = hd;
    s_retinaScale = hd ? 2.0f : 1.0f;
    if (hd) {
        eng::FileUtils::getInstance()->addSearchPath(kHdSearchPath, true);
    }
    // No size from either step means the base size: 768 x 1024, or 1536 x 2048 in HD.
    if (width < 1 || height < 1) {
        canvasSize = eng::Size(kCanvasBaseWidth * s_retinaScale, kCanvasBaseHeight * s_retinaScale);
    } else {
        canvasSize = eng::Size(static_cast<float>(width), static_cast<float>(height));
        // An HD recording of 1536 x 2048 played without HD gets a canvas of 768 x 1024, which
        // fixPadSize may then adjust.
        if (isReplaying && !hd && replayIsHd && Common::isHdBySize(width, height)) {
            canvasSize = eng::Size(static_cast<float>(width / 2), static_cast<float>(height / 2));
            Common::fixPadSize(canvasSize);
        }
    }
    // A recorded undo depth brings its layer limit along, or 9 if none was recorded. With no depth
    // both limits come from the memory estimate, and a layer limit recorded alone is dropped.
    if (undo != 0) {
        maxUndo = undo;
        maxCustomLayers = layerLimit != 0 ? layerLimit : kMinLayers;
    } else {
        calcCanvasMaxUndoMaxCustomLayers();
    }
    eng::log("init width=%f height=%f undo=%d layers=%d", canvasSize.width, canvasSize.height,
             maxUndo, maxCustomLayers);

    // 9-11.
    canvasScale = canvasSize.width / kCanvasBaseWidth;
    gradientOffset = eng::Point(192 * s_retinaScale, 192 * s_retinaScale);
    const bool lineArtPicture = !isPainting && !isPhotoPaint;
    if (lineArtPicture) {
        loadLineArt();
    }
    // The outer region search in createLineArtCanvasExtras uses this stack and the visited map,
    // which holds one byte a pixel.
    fillStack = std::make_unique<TZStack<TZPoint>>();
    fillVisited.assign(
        static_cast<size_t>(canvasSize.width) * static_cast<size_t>(canvasSize.height), 0);
    canvasMagFilter = canvasMagFilterLinear ? GL_LINEAR : GL_NEAREST;

    // 12-15: the container, its ground, the reference photo, the paper and the background.
    createColoringLayer();
    createCanvasBackground();

    // 16-18: the shared history, the read-back buffers and the default layer.
    undoArray = eng::retained(eng::Array::create());
    undoCacheArray = eng::retained(eng::Array::create());
    redoArray = eng::retained(eng::Array::create());
    if (useFBO) {
        initFBO();
    }
    if (usePBO) {
        initPBO();
    }
    defaultCanvas = createCanvasLayer(nullptr);
    // The rest of the setup uses the default canvas without checking it, so a failure ends here.
    if (!defaultCanvas) {
        eng::log("initColoring: no default canvas of %fx%f", canvasSize.width, canvasSize.height);
        return false;
    }
    targetCanvas = defaultCanvas;
    coloringLayer->addChild(defaultCanvas, kZDefaultCanvas);
    if (usePBO) {
        checkPBOFaster();
    }

    // 19-20.
    visitTexture = eng::retained(TZVisitTexture::create());
    createStrokeCanvas();

    // 21-23.
    defaultCanvasImageStale = false;
    if (lineArtPicture) {
        createLineArtCanvasExtras();
    }
    if (isPhotoPaint) {
        createPhotoSprite();
    }
    decorationLayer = TZLayer::create();
    decorationLayer->setContentSize(coloringLayer->getContentSize());
    decorationLayer->ignoreAnchorPointForPosition(false);
    decorationLayer->setAnchorPoint(eng::Point(0.5f, 0.5f));
    decorationLayer->setPosition(canvasSize.width / 2, canvasSize.height / 2);
    // Pictures with data older than version 220 keep another stacking position for the
    // decorations.
    coloringLayer->addChild(decorationLayer, dataVersion < 220 ? kZDecorationsOld : kZDecorations);

    // 24: the layer list.
    addCanvasLayer(CanvasLayerTypeDefault, defaultCanvas, -1, nullptr);
    if (lineArtLayerCanvas) {
        addCanvasLayer(CanvasLayerTypeLine, lineArtLayerCanvas, -1, nullptr);
    }
    addCanvasLayer(CanvasLayerTypeDecorations, decorationLayer, -1, nullptr);

    // 25-29.
    if (isReplaying) {
        createReplayOverlay();
    }
    if (isPainting && isMandala) {
        mandalaRender = eng::RenderTexture::create(static_cast<int>(canvasSize.width),
                                                   static_cast<int>(canvasSize.height));
        if (mandalaRender) {
            mandalaRender->setAnchorPoint(eng::Point(0.5f, 0.5f));
            mandalaRender->setPosition(canvasSize.width / 2, canvasSize.height / 2);
            if (mandalaRender->getSprite()) {
                mandalaRender->getSprite()->getTexture()->setAntiAliasTexParameters();
            }
            mandalaRender->setVisible(false);
            coloringLayer->addChild(mandalaRender, kZStrokeCanvas);
        }
    }
    if (isPainting && isAvatarFrame) {
        createAvatarMasks();
    }
    if (!isReplaying) {
        createLayerNameLabel();
    }
    // Comes last, as it takes the layer list, the fill animation and the default canvas's texture
    // that earlier steps made.
    createLayersRenderSprite();
    return true;
}

void ColoringScene::loadLineArt() {
    auto* image = new eng::Image();
    const std::string path = eng::FileUtils::getInstance()->fullPathForFilename(lineArtFile);
    if (!image->initWithImageFile(path)) {
        eng::log("initColoring: line art %s could not be loaded", lineArtFile.c_str());
        image->release();
        // An empty image takes the place of one that failed to load, so lineArtImage is not null
        // afterwards; the width tests here and in findOutsideRegion then skip the work.
        image = new eng::Image();
    }
    lineArtImage = eng::adopted(image);
    // Fitted before the conversion, so the added frame and margins pass through the threshold too.
    fixImageToPadSize(lineArtImage, 0, 0);
    lineArtConverted = false;

    // Other sources keep their line art unconverted. Source 4 has its switch stored per picture,
    // source 1 is looked up by line number in the settings list.
    const int from = getImgFrom();
    if (from != 1 && from != 4) {
        return;
    }
    eng::Dictionary* settings = eng::Dictionary::createWithContentsOfFile(kConvertFile);
    const std::string suffix = s_isRetinaCanvas ? "-hd" : "";
    const int lineNo = getLineNo();
    bool convert = false;
    if (from == 4) {
        convert = store()->getBoolForKey("convert" + std::to_string(s_coloringNo), false);
    } else if (settings) {
        convert =
            numberInRangeList(settings->valueForKey("convertMask" + suffix)->getCString(), lineNo);
    }
    if (!convert || lineArtImage->getWidth() < 1) {
        return;
    }
    // The general threshold falls back to 80, and for source 1 the line's own entry can replace
    // it. With no general value and an entry of 120 the result is 120; an entry without the key
    // keeps 80.
    int threshold = intForKey(settings, "threshold" + suffix, kDefaultThreshold);
    if (from != 4 && settings) {
        const auto* entry =
            dynamic_cast<const eng::Dictionary*>(settings->objectForKey(std::to_string(lineNo)));
        threshold = intForKey(entry, "threshold" + suffix, threshold);
    }
    // Source and target are the same image, so the original pixels are gone; lineArtConverted
    // tells initCanvasLine which way to go.
    TZGraphics::convertImageToBlackLine(lineArtImage.get(), lineArtImage.get(),
                                        static_cast<float>(threshold));
    lineArtConverted = true;
}

void ColoringScene::createColoringLayer() {
    const eng::Size visible = visibleRect.size;
    coloringLayer = TZLayer::create();
    coloringLayer->setUserTag(0);
    coloringLayer->ignoreAnchorPointForPosition(false);
    coloringLayer->setAnchorPoint(eng::Point(0.5f, 0.5f));
    coloringLayer->setContentSize(canvasSize);
    // Fits the canvas's width to the visible width: 768 points over 1536 pixels give a scale of
    // 0.5.
    const float scale = visible.width / canvasSize.width;
    coloringLayer->setScale(scale);
    eng::Point position(winSize.width / 2, winSize.height / 2);
    // A canvas that is shorter on screen than the central area is centred in that area, a taller
    // one in the window.
    if (canvasSize.height * scale < centralRect.size.height) {
        position.y = centralRect.getMidY();
    }
    coloringLayer->setPosition(position);
    // Saved once scale and position are set, so what is stored is the starting view.
    coloringLayer->saveCurrentScale();
    coloringLayer->saveCurrentPosition();

    const bool rotate = store()->getBoolForKey(isPainting ? "canRotatePaint" : "canRotate", false);
    coloringLayer->setTouchPriorityInfo(-1, false, true, true, true, rotate);
    coloringLayer->noClickMoveEffect();
    const float fit =
        std::min(visible.width / canvasSize.width, visible.height / canvasSize.height);
    // With a fit of 0.5 the smallest zoom is 0.25; with a fit of 2, 2 * 0.6 passes 1 and the
    // smallest zoom is 0.8333333.
    coloringLayer->zoomScaleMin = fit * 0.6f > 1 ? 0.8333333f : fit * 0.5f;
    coloringLayer->zoomScaleMax = kZoomMax;
    const eng::Rect canvasRect(0, 0, canvasSize.width, canvasSize.height);
    coloringLayer->setCustomizeTouchRect(canvasRect, true);
    // The callbacks hold a plain pointer to the scene, so the layer must not fire them after the
    // scene is gone.
    coloringLayer->setOnTouchAble(
        [this](eng::Node* node, eng::Touch* touch) { onColoringTouchAble(node, touch); });
    coloringLayer->setOnWillMoveTo(
        [this](eng::Node* node, TZMoveEvent* event) { return onColoringWillMoveTo(node, event); });
    coloringLayer->setOnMoveEnded([this](eng::Node* node, TZMoveEvent* event) {
        ColoringCanvasSeams::onColoringLayerMoveEnded(*this, node, event);
    });
    coloringLayer->setOnTouchEnded(
        [this](eng::Node* node, TZMoveEvent* event) { onColoringTouchEnded(node, event); });
    coloringLayer->setOnZoomRotationBegin(
        [this](eng::Node*, const eng::Point& first, const eng::Point& second) {
            onColoringZoomBegin(first, second);
        });
    coloringLayer->setOnZoomRotation(
        [this](eng::Node*, const eng::Point& first, const eng::Point& second) {
            onColoringZoom(first, second);
        });
    coloringLayer->setOnZoomRotationEnded(
        [this](eng::Node*, const eng::Point& first, const eng::Point& second) {
            onColoringZoomEnded(first, second);
        });
    coloringLayer->setClipArea(canvasRect, false);
    coloringLayer->setClipEnabled(false);
    addChild(coloringLayer);
}

void ColoringScene::createCanvasBackground() {
    eng::LayerColor* ground = eng::LayerColor::create(eng::Color4B{255, 255, 255, 255},
                                                      canvasSize.width, canvasSize.height);
    coloringLayer->addChild(ground, kZCanvasGround, kTagCanvasGround);

    if (!isReplaying) {
        const std::string defaultPhoto = getDefRefPhotoFileName();
        if (!defaultPhoto.empty()) {
            onRefPhotoCallback(defaultPhoto, false, false);
            if (isPainting && isPaintCopy2) {
                // The sprite has to exist and be stored before the load, which returns at once
                // without it. Passing false for fitInside makes the photo cover the canvas and be
                // cropped.
                paintCopySprite = TZSprite::create();
                coloringLayer->addChild(paintCopySprite, 0);
                loadPaintCopySprite2(defaultPhoto, false);
            }
        }
    }

    // The grid hangs from its top-left corner, so it is placed at the canvas's top-left corner
    // and its tiles scaled to end at the canvas's edges: it covers the canvas and nothing more.
    eng::Texture2D* tile = eng::TextureCache::getInstance()->addImage(kPaperTileFile);
    // A missing tile counts as canvas-size and a tiny one as at least 1, so the divisions below
    // stay defined.
    const float tileWidth = tile ? std::max(1.0f, tile->getContentSize().width) : canvasSize.width;
    const float tileHeight =
        tile ? std::max(1.0f, tile->getContentSize().height) : canvasSize.height;
    const int cols = std::max(1, static_cast<int>(std::ceil(canvasSize.width / tileWidth)));
    const int rows = std::max(1, static_cast<int>(std::ceil(canvasSize.height / tileHeight)));
    // A 768 wide canvas with tiles 100 wide needs ceil(7.68) = 8 columns, each scaled by 768 / 800
    // = 0.96.
    paperTile = TZLayerTile::create(kPaperTileFile, canvasSize.width / (cols * tileWidth),
                                    canvasSize.height / (rows * tileHeight), cols, rows);
    if (paperTile) {
        paperTile->setContentSize(canvasSize);
        paperTile->setPosition(0, canvasSize.height);
        paperTile->setVisible(true);
        coloringLayer->addChild(paperTile, kZPaperTile);
    }

    backgroundSprite = TZSprite::create("nil.png");
    // The lines below use the sprite unchecked, so an empty one replaces a missing file.
    if (!backgroundSprite) {
        eng::log("initColoring: nil.png is missing, the background sprite starts empty");
        backgroundSprite = TZSprite::create();
    }
    backgroundSprite->setTouchPriorityInfo(kBackgroundPriority, true, true, true, true, true);
    backgroundSprite->noClickMoveEffect();
    backgroundSprite->setCustomizeTouchRect(visibleRect, false);
    backgroundSprite->setPosition(canvasSize.width / 2, canvasSize.height / 2);
    // Starts hidden, and visitMirrored skips hidden nodes, so an unset background adds nothing to
    // a flattened picture.
    backgroundSprite->setVisible(false);
    backgroundSprite->setEnabled(false, false);
    backgroundSprite->saveCurrentPosition();
    coloringLayer->addChild(backgroundSprite, kZBackgroundSprite);
}

void ColoringScene::createStrokeCanvas() {
    strokeCanvas = ColoringCanvasDrawing::create();
    strokeCanvas->setCanvasSize(static_cast<int>(canvasSize.width),
                                static_cast<int>(canvasSize.height));
    strokeCanvas->ignoreAnchorPointForPosition(false);
    strokeCanvas->setAnchorPoint(eng::Point(0.5f, 0.5f));
    strokeCanvas->setPosition(canvasSize.width / 2, canvasSize.height / 2);
    if (eng::Sprite* sprite = strokeCanvas->getCanvasSprite()) {
        // With premultiplied pixels a change of opacity has to scale the colour as well; the flip
        // turns the bottom-first rows of the render target upright.
        sprite->setOpacityModifyRGB(true);
        sprite->setFlipY(true);
    }
    // On a 1536 wide canvas the scale is 2, so the radius is 20.
    strokeCanvas->setTouchDrawBezierSelectPointRadius(static_cast<int>(canvasScale * 10));
    strokeCanvas->setTouchDrawBezierShowPoint(kBezierPointFile, 999);
    strokeCanvas->setTouchDrawBezierShowPointEnabled(false);
    // These settings depend on the data version. Up to 215, drawing waits for 5 points and the
    // first-point line is on; from 216 it waits for 3 with that line off; pencil simulation needs
    // a version above 220. Moving a bound alters how pictures of that version are drawn.
    strokeCanvas->setTouchDrawBezierSupportSimulatePencil(dataVersion > 220);
    strokeCanvas->setDrawOnTouchEnded(!isReplaying);
    strokeCanvas->setHowManyTouchSmoothPointsStartDraw(dataVersion < 216 ? 5 : 3);
    strokeCanvas->setTouchDrawBezierFirstPointDrawLine(dataVersion <= 215);
    strokeCanvas->setShakeCorrection(store()->getIntegerForKey("penShake", 1));
    strokeCanvas->setTouchDrawPriority(0);
    strokeCanvas->setTouchDrawSwallowsTouches(false);
    strokeCanvas->setTouchDrawEnabled(true, false, true, false);
    strokeCanvas->setOnTouchDrawAble(
        this, tzcanvasdrawable_selector(ColoringScene::onCanvasDrawingTouchDrawAble));
    strokeCanvas->setOnTouchDrawing(
        this, tzcanvastouch_selector(ColoringScene::onCanvasDrawingTouchDrawing));
    strokeCanvas->setOnTouchDrawEnd(
        this, tzcanvastouch_selector(ColoringScene::onCanvasDrawingTouchDrawEnd));
    strokeCanvas->setVisible(false);
    coloringLayer->addChild(strokeCanvas, kZStrokeCanvas);
    if (PenEx* pen = PenEx::createPen(penId)) {
        pen->setPenColor(selectedColor);
        strokeCanvas->setPen(pen);
    }
}

// Leaves its result in outsideRegionRect and as filled pixels in outsideRegionImage. When no probe
// finds a large enough region, the rectangle is empty and the image is cleared again.
void ColoringScene::findOutsideRegion() {
    outsideRegionRect = eng::Rect();
    eng::Image* border = lineArtImage.get();
    const int width = border ? border->getWidth() : 0;
    const int height = border ? border->getHeight() : 0;
    // An empty or tiny line art has no outer region worth probing (and W / 10 would be 0).
    if (width < kProbeStride || height < 1 || !outsideRegionImage ||
        outsideRegionImage->getWidth() != width || outsideRegionImage->getHeight() != height) {
        return;
    }
    if (fillVisited.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
        fillVisited.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    }
    // Probes run down a diagonal. For 768 x 1024 the step is 1024 / (768 / 10) = 1024 / 76 = 13,
    // so x = 760 pairs with y = 988, still inside.
    const int step = height / (width / kProbeStride);
    const eng::Color4B white{255, 255, 255, 255};
    unsigned char* pixels = outsideRegionImage->getData();
    const size_t bytes = outsideRegionImage->getDataLen();
    for (int x = 0, y = 0; x < width; x += kProbeStride, y += step) {
        if (y >= height) {
            break;
        }
        eng::Rect found;
        TZGraphics::floodFillBorderColor(border, nullptr, outsideRegionImage.get(),
                                         eng::Point(static_cast<float>(x), static_cast<float>(y)),
                                         white, *fillStack, fillVisited.data(), found);
        // At width 768 a region counts when either side of its rectangle passes 384; the first
        // such region ends the search.
        if (found.size.width > width / 2 || found.size.height > width / 2) {
            outsideRegionRect = found;
            return;
        }
        // Wipes the rejected region, or its pixels would stay in the image beside the next one.
        std::fill(pixels, pixels + bytes, 0);
    }
}

void ColoringScene::createLineArtCanvasExtras() {
    const int width = static_cast<int>(canvasSize.width);
    const int height = static_cast<int>(canvasSize.height);
    regionMaskImage = eng::adopted(TZGraphics::createNewImage(width, height, 0));
    defaultCanvasImage = eng::adopted(TZGraphics::createNewImage(width, height, 0));
    outsideRegionImage = eng::adopted(TZGraphics::createNewImage(width, height, 0));
    findOutsideRegion();

    // The texture is made from the still empty default canvas image; the scene retains the sprite,
    // which is not added to a node here.
    if (defaultCanvasImage) {
        eng::Texture2D* texture = eng::TextureCache::getInstance()->addImage(
            defaultCanvasImage.get(), kFillAniTextureKey);
        if (eng::Sprite* mask = texture ? eng::Sprite::createWithTexture(texture) : nullptr) {
            mask->setPosition(canvasSize.width / 2, canvasSize.height / 2);
            mask->setBlendFunc(kPremultipliedBlend);
            closeMaskSprite = eng::retained(mask);
        }
    }
    const int effect = store()->getIntegerForKey("fillingEffect", 1);
    // A replay or an effect of 0 creates no fillAniInfo, and the compositor is then given a null
    // pointer.
    if (effect != 0 && !isReplaying) {
        fillAniInfo = std::make_unique<CanvasFillAniInfo>();
        fillAniInfo->kind = effect;
        fillAniInfo->playing = false;
        fillAniInfo->ratio = canvasSize.width / canvasSize.height;
        if (closeMaskSprite) {
            fillAniInfo->setTexture(closeMaskSprite->getTexture());
        }
    }
    lineArtLayerCanvas = createCanvasLayer(nullptr);
    if (lineArtLayerCanvas) {
        coloringLayer->addChild(lineArtLayerCanvas, kZLineArtCanvas);
    }
}

void ColoringScene::createPhotoSprite() {
    eng::Texture2D* photo = eng::TextureCache::getInstance()->addImage(lineArtFile);
    if (photo) {
        if (useNewPhotoShader) {
            photoSprite = TZSpriteShaderColor::createWithTexture(photo);
        } else {
            photoSprite = TZSpriteShaderColorOld::createWithTexture(photo);
        }
    }
    // Filled with middle grey, about 127 of 255, before the texture serves as the photo's mask.
    // When the photo fails to load, the canvas stays visible with this grey.
    defaultCanvas->clearByDraw(kPhotoGrey, kPhotoGrey, kPhotoGrey, 1);
    if (!photoSprite) {
        eng::log("initColoring: photo %s could not be loaded", lineArtFile.c_str());
        return;
    }
    photoSprite->setPosition(canvasSize.width / 2, canvasSize.height / 2);
    photoSprite->setMaskTexture(defaultCanvas->getCanvasSprite()->getTexture());
    // The canvas can change its texture; without this handler the photo would go on using the old
    // one as its mask.
    defaultCanvas->setOnCanvasTextureSwap([this](eng::Node*) {
        if (photoSprite && defaultCanvas->getCanvasSprite()) {
            photoSprite->setMaskTexture(defaultCanvas->getCanvasSprite()->getTexture());
        }
    });
    coloringLayer->addChild(photoSprite, defaultCanvas->getZOrder());
    // Its content reaches the screen through the photo's mask, so the canvas need not be drawn by
    // itself as well.
    defaultCanvas->setVisible(false);
}

void ColoringScene::createReplayOverlay() {
    // Stays invisible yet receives touches during a replay, and passes moves and zooms on to
    // coloringLayer.
    replayOverlayLayer = TZLayer::create();
    replayOverlayLayer->setVisible(false);
    replayOverlayLayer->setInvisibleTouchAble(true);
    replayOverlayLayer->setTouchPriorityInfo(kReplayOverlayPriority, true, true, true, true, false);
    replayOverlayLayer->noClickMoveEffect();
    replayOverlayLayer->zoomScaleMin = coloringLayer->zoomScaleMin;
    replayOverlayLayer->zoomScaleMax = coloringLayer->zoomScaleMax;
    replayOverlayLayer->setContentSize(canvasSize);
    replayOverlayLayer->setCustomizeTouchRect(eng::Rect(eng::Point(), winSize), false);
    replayOverlayLayer->setOnClick(
        [this](eng::Node*, eng::Touch* touch) { onReplayingLayerClick(touch); });
    replayOverlayLayer->setOnWillMoveTo([this](eng::Node*, TZMoveEvent* event) {
        if (event && event->touch) {
            // The touch's movement is applied to the coloring layer: going from (100, 200) to
            // (110, 195) shifts it by (10, -5).
            const eng::Point now = event->touch->getLocation();
            const eng::Point before = event->touch->getPreviousLocation();
            coloringLayer->setPosition(coloringLayer->getPosition() + (now - before));
        }
        return false;
    });
    replayOverlayLayer->setOnMoveEnded([this](eng::Node*, TZMoveEvent* event) {
        ColoringCanvasSeams::onColoringLayerMoveEnded(*this, coloringLayer, event);
    });
    replayOverlayLayer->setOnZoomRotationBegin(
        [this](eng::Node*, const eng::Point& first, const eng::Point& second) {
            TZUtils::setNodeAnchorPointCenterTwoWorldPos(coloringLayer, first, second);
        });
    replayOverlayLayer->setOnZoomRotation([this](eng::Node*, const eng::Point&, const eng::Point&) {
        // The overlay's scale holds the pinch since the last call and is reset to 1 below. Two
        // steps of 1.1 thus take the canvas from 1 to 1.21; without the reset an earlier factor
        // would be applied again.
        const float pinch = replayOverlayLayer->getScale();
        const float scale = std::clamp(coloringLayer->getScale() * pinch,
                                       coloringLayer->zoomScaleMin, coloringLayer->zoomScaleMax);
        coloringLayer->setScale(scale);
        replayOverlayLayer->setScale(1);
        showTipZoomPercent(scale, coloringLayer->getRotation());
    });
    replayOverlayLayer->setOnZoomRotationEnded(
        [this](eng::Node*, const eng::Point&, const eng::Point&) { onCanvasZoomEnded(); });
    coloringLayer->addChild(replayOverlayLayer, 0);
}

void ColoringScene::createAvatarMasks() {
    if (TZSprite* avatar = TZSprite::create(kAvatarFile)) {
        avatar->setPosition(canvasSize.width / 2, canvasSize.height / 2);
        coloringLayer->addChild(avatar, 0, kTagAvatarSprite);
    }
    const float w = canvasSize.width;
    const float h = canvasSize.height;
    // The bands take the space above and below the window over the whole width, the side pieces
    // the rest at window height. If the canvas is 1024 high and the window 400, the bands are 312
    // high and the window starts at y = 312.
    const eng::Size band(w, (h - kAvatarWindowHeight) / 2);
    const eng::Size side((w - kAvatarWindowWidth) / 2, kAvatarWindowHeight);
    const float windowBottom = (h - kAvatarWindowHeight) / 2;
    // The anchor picks the corner of the piece that is pinned: the top band hangs down from (0,
    // h), and the right piece extends leftwards from w.
    addAvatarMask(coloringLayer, kTagAvatarMaskFirst, band, eng::Point(0, 1), eng::Point(0, h));
    addAvatarMask(coloringLayer, kTagAvatarMaskFirst + 1, band, eng::Point(0, 0), eng::Point(0, 0));
    addAvatarMask(coloringLayer, kTagAvatarMaskFirst + 2, side, eng::Point(0, 0),
                  eng::Point(0, windowBottom));
    addAvatarMask(coloringLayer, kTagAvatarMaskFirst + 3, side, eng::Point(1, 0),
                  eng::Point(w, windowBottom));
}

void ColoringScene::createLayerNameLabel() {
    // Without a UI layer no label is made, so layerNameLabel must be checked before use.
    if (!uiRenderLayer) {
        return;
    }
    CanvasLayerInfo defaultLayer;
    // The text is made at size 24 and shown at half scale, as 12 points; the name is that of a
    // default-constructed layer entry.
    layerNameLabel =
        eng::LabelTTF::create(canvasLayerDisplayName(defaultLayer), "", kLayerNameFontSize);
    layerNameLabel->setScale(0.5f);
    layerNameLabel->setColor(eng::Color3B{166, 166, 166});
    layerNameLabel->setAnchorPoint(eng::Point(0, 0));
    layerNameLabel->setPosition(visibleRect.getMinX() + 20, 0);
    uiRenderLayer->addChild(layerNameLabel, kLayerNameZ);
}

void ColoringScene::createLayersRenderSprite() {
    eng::Sprite* defaultSprite = defaultCanvas->getCanvasSprite();
    // Addresses of members are handed over, not their values at this moment, so layers,
    // currentLayerIndex and canvasMagFilter must stay in place as long as the compositor reads
    // them, and fillAniInfo must not be replaced under it.
    layersRenderSprite = ColoringCanvasLayersRenderSprite::create(
        defaultSprite->getTexture(), &layers, &currentLayerIndex, isPhotoPaint, fillAniInfo.get(),
        &canvasMagFilter, coloringLayer->getClipAreaEnabledPointor());
    if (!layersRenderSprite) {
        eng::log("initColoring: the layer compositor could not be made");
        return;
    }
    layersRenderSprite->setPosition(canvasSize.width / 2, canvasSize.height / 2);
    // Layer textures hold the picture bottom row first, as the layer canvases draw them; the
    // compositor shows them the way the canvases' own sprites do.
    layersRenderSprite->setFlipY(defaultSprite->isFlipY());
    layersRenderSprite->setBlendFunc(kPremultipliedBlend);
    coloringLayer->addChild(layersRenderSprite, defaultCanvas->getZOrder());
    layersRenderSprite->setCanvasLayersIsDirty();
}
