/*
 * Turns the layered scene into flat images and loads image files into canvas layers. On the way
 * out, drawWholePictureIntoStrokeCanvas draws the nodes into the stroke canvas,
 * getColoringImageSmall reads or scales the result and then empties the canvas, and the avatar
 * window is cut from that image. On the way in, files pass through loadRgbaImage, and line art is
 * also fitted to the canvas size before uploadPictureToCanvas. The stroke canvas is shared with
 * live drawing, so flattening must not run while it holds an unfinished stroke.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"
#include "engine/core/log.h"
#include "engine/gl/texture2d.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/render/render_texture.h"
#include "layers/coloring_canvas_drawing.h"
#include "layers/coloring_canvas_layers_render_sprite.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/gpu/tz_sprite_shader.h"
#include "paint/tz_graphics.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_layer_tile.h"
#include "toolkit/nodes/tz_sprite.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int kDefaultPaintCopyOpacity = 77;
constexpr int kFrameWidth = 2;
constexpr int kFrameWidthHd = 4;
constexpr uint8_t kOpenLineAlpha = 80;
constexpr int kSmallHoleSide = 2;
constexpr int kSmallHoleArea = 9;
const eng::Color4B kOpaqueBlack{0, 0, 0, 255};

// A node mirrored about the canvas's middle row for one draw, as it was again afterwards:
// the point its anchor is pinned to goes to the mirrored row, the vertical scale and the
// rotation change sign, so every child comes out upside down in place.
class MirroredForDraw {
public:
    // With a canvas 1024 high, a node pinned at y 100 moves to 100 + 1024 - 200 = 924. A node that
    // ignores its anchor for position has its lower left corner at its position, so the anchor's
    // offset is added first to find the real pivot.
    MirroredForDraw(eng::Node* node, float canvasHeight)
        : m_node(node), m_position(node->getPosition()), m_scaleY(node->getScaleY()),
          m_rotation(node->getRotation()) {
        float pinnedY = m_position.y;
        if (node->isIgnoreAnchorPointForPosition()) {
            pinnedY += node->getAnchorPointInPoints().y;
        }
        node->setPosition(m_position.x, m_position.y + canvasHeight - 2 * pinnedY);
        node->setScaleY(-m_scaleY);
        node->setRotation(-m_rotation);
    }
    ~MirroredForDraw() {
        m_node->setPosition(m_position);
        m_node->setScaleY(m_scaleY);
        m_node->setRotation(m_rotation);
    }
    MirroredForDraw(const MirroredForDraw&) = delete;
    MirroredForDraw& operator=(const MirroredForDraw&) = delete;

private:
    eng::Node* m_node;
    eng::Point m_position;
    float m_scaleY;
    float m_rotation;
};

// The early return keeps hidden nodes out of the picture; the guard restores the node as soon as
// the visit ends.
void visitMirrored(eng::Node* node, float canvasHeight) {
    if (!node || !node->isVisible()) {
        return;
    }
    const MirroredForDraw mirrored(node, canvasHeight);
    node->visit();
}

// The image as RGBA: an RGB one gets opaque alpha.
eng::Ref<eng::Image> asRgba(eng::Ref<eng::Image> image) {
    // An image that already has alpha is handed back as the same object, not a copy, so changing
    // the result changes the caller's image too.
    if (!image || image->hasAlpha()) {
        return image;
    }
    eng::Ref<eng::Image> rgba =
        eng::adopted(TZGraphics::createNewImage(image->getWidth(), image->getHeight(), 255));
    if (rgba) {
        TZGraphics::copyNonAlphaImageToAlphaImage(rgba.get(), image.get());
    }
    return rgba;
}

// The right and bottom edges are exclusive, and nothing is clipped here, so callers pass bounds
// inside the image.
void fillRect(eng::Image* image, int left, int top, int right, int bottom,
              const eng::Color4B& color) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            TZGraphics::setImagePointColor(image, x, y, color);
        }
    }
}

// Copies a rectangle (whole pixels, rows from the top) of one RGBA image into another of its
// size.
void copyRect(eng::Image* to, const eng::Image* from, const eng::Rect& rect) {
    // One stride serves both images, which is why they must share a width; the same offset then
    // addresses the same pixel in each.
    const size_t rowBytes = static_cast<size_t>(from->getWidth()) * 4;
    const auto left = static_cast<size_t>(rect.origin.x);
    const auto top = static_cast<int>(rect.origin.y);
    const auto bytes = static_cast<size_t>(rect.size.width) * 4;
    for (int y = top; y < top + static_cast<int>(rect.size.height); ++y) {
        const size_t at = static_cast<size_t>(y) * rowBytes + left * 4;
        std::memcpy(to->getData() + at, from->getData() + at, bytes);
    }
}

} // namespace

void ColoringScene::drawWholePictureIntoStrokeCanvas(bool withoutPaintCopy, float ground) {
    const float height = canvasSize.height;
    // The same value in all four channels is a premultiplied colour: 1 gives opaque white, 0 full
    // transparency.
    strokeCanvas->beginRenderVisitWithClear(ground, ground, ground, ground);
    if (!withoutPaintCopy) {
        visitMirrored(paintCopySprite, height);
    }
    // The visits run from back to front, since later ones cover earlier ones.
    visitMirrored(paperTile, height);
    visitMirrored(backgroundSprite, height);
    if (isPhotoPaint) {
        // The photo sprite takes the default canvas's texture as its mask; without a visible photo
        // the canvas's own sprite is drawn in its place.
        if (photoSprite && photoSprite->isVisible()) {
            visitMirrored(photoSprite, height);
        } else if (visitTexture && defaultCanvas && defaultCanvas->getCanvasSprite()) {
            // The sprite's flip undone, the layer lands upside down like everything else.
            visitTexture->visit(defaultCanvas->getCanvasSprite(), false, true);
        }
    }
    if (layersRenderSprite) {
        // The compositor has its own flip, so that is toggled for one render and put back, in
        // place of the node mirroring used above.
        const bool flipY = layersRenderSprite->isFlipY();
        layersRenderSprite->setFlipY(!flipY);
        layersRenderSprite->visitToRender();
        layersRenderSprite->setFlipY(flipY);
    }
    visitMirrored(decorationLayer, height);
    strokeCanvas->endRenderVisit(false);
}

eng::Ref<eng::Image> ColoringScene::getColoringImageSmall(int width, int height,
                                                          bool withoutPaintCopy, bool useClearValue,
                                                          float clearValue) {
    if (!strokeCanvas || !strokeCanvas->getRender() || width < 1 || height < 1) {
        eng::log("getColoringImageSmall: no stroke canvas or an empty size %d x %d", width, height);
        return {};
    }
    const float ground = useClearValue ? clearValue : 1.0f;
    drawWholePictureIntoStrokeCanvas(withoutPaintCopy, ground);

    eng::Ref<eng::Image> image;
    // Both sides must reach the canvas size for this path. On a 768 x 1024 canvas a request of 800
    // x 1000 goes through the scaling branch, and one of 2000 x 2000 returns 768 x 1024.
    if (width >= static_cast<int>(canvasSize.width) &&
        height >= static_cast<int>(canvasSize.height)) {
        // Drawn upside down, so the rows as GL reads them are the picture's rows top first.
        image = eng::adopted(strokeCanvas->getCanvasImageNew(false, true));
    } else if (eng::Sprite* copy =
                   eng::Sprite::createWithTexture(strokeCanvas->getRender()->getTexture())) {
        // The stroke canvas's own sprite covers whatever target is bound, so a plain one is
        // drawn into the power-of-two texture: unflipped, it turns the rows back upright, and
        // it replaces what it covers, as a copy does.
        copy->setBlendFunc(eng::BlendFunc{GL_ONE, GL_ZERO});
        image = eng::adopted(
            TZGraphics::renderNodeByMipmap(copy, width, height, nullptr, nullptr, ground));
    }
    // Strokes use this same target, so it is emptied on success and on failure; a leftover picture
    // would show up in the next stroke.
    strokeCanvas->clear(0, 0, 0, 0);
    if (!image) {
        eng::log("getColoringImageSmall: the %d x %d picture could not be made", width, height);
    }
    return image;
}

eng::Ref<eng::Image> ColoringScene::getColoringImageAvatarFrame(bool transparent, int width,
                                                                int height) {
    const int canvasWidth = static_cast<int>(canvasSize.width);
    const int canvasHeight = static_cast<int>(canvasSize.height);
    // The window is cut from the unscaled picture, so the flattening runs at canvas size whatever
    // window is asked for. The ground value 0 counts when transparent is set; otherwise the ground
    // is white.
    eng::Ref<eng::Image> full =
        getColoringImageSmall(canvasWidth, canvasHeight, true, transparent, 0);
    if (!full || width < 1 || height < 1) {
        return {};
    }
    eng::Ref<eng::Image> window = eng::adopted(TZGraphics::createNewImage(width, height, 0));
    if (window) {
        // On a 768 wide canvas a 400 wide window starts at (768 - 400) / 2 = 184.
        TZGraphics::copyImageRectToImage(window.get(), full.get(),
                                         eng::Rect(static_cast<float>((canvasWidth - width) / 2),
                                                   static_cast<float>((canvasHeight - height) / 2),
                                                   static_cast<float>(width),
                                                   static_cast<float>(height)));
    }
    return window;
}

void ColoringScene::fixImageToPadSize(eng::Ref<eng::Image>& image, uint8_t fillByte,
                                      uint8_t alpha) {
    const int canvasWidth = static_cast<int>(canvasSize.width);
    const int canvasHeight = static_cast<int>(canvasSize.height);
    // An image that already fits is left as it is, without a frame and possibly still RGB.
    if (!image || image->getWidth() < 1 || image->getHeight() < 1 ||
        (image->getWidth() == canvasWidth && image->getHeight() == canvasHeight)) {
        return;
    }
    eng::Ref<eng::Image> source = asRgba(image);
    eng::Ref<eng::Image> fitted =
        eng::adopted(TZGraphics::createNewImage(canvasWidth, canvasHeight, fillByte));
    // The caller's reference is replaced at the very end, so a failure here leaves the old image
    // in its old size.
    if (!source || !fitted) {
        eng::log("fixImageToPadSize: no %d x %d image", canvasWidth, canvasHeight);
        return;
    }
    if (alpha != fillByte) {
        unsigned char* pixels = fitted->getData();
        const size_t bytes = fitted->getDataLen();
        for (size_t i = 3; i < bytes; i += 4) {
            pixels[i] = alpha;
        }
    }
    const int width = source->getWidth();
    const int height = source->getHeight();
    // Offsets turn negative for a larger side. On a 768 x 1024 canvas an 800 x 600 image gets x =
    // -16 and y = 212, so the clipped part spans columns 0 to 768 and rows 212 to 812.
    const int x = (canvasWidth - width) / 2;
    const int y = (canvasHeight - height) / 2;
    TZGraphics::copyImage(fitted.get(), source.get(), x, y, 0, 0);

    // The frame goes round the part of the paste inside the new image, so a larger image is
    // closed at the canvas edges and nothing lands outside.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + width, canvasWidth);
    const int bottom = std::min(y + height, canvasHeight);
    if (left < right && top < bottom) {
        const int frame = s_isRetinaCanvas ? kFrameWidthHd : kFrameWidth;
        eng::Image* target = fitted.get();
        // The inner bounds are clamped so that a part thinner than the frame is filled without
        // passing its opposite edge.
        fillRect(target, left, top, right, std::min(top + frame, bottom), kOpaqueBlack);
        fillRect(target, left, std::max(bottom - frame, top), right, bottom, kOpaqueBlack);
        fillRect(target, left, top, std::min(left + frame, right), bottom, kOpaqueBlack);
        fillRect(target, std::max(right - frame, left), top, right, bottom, kOpaqueBlack);
    }
    image = fitted;
}

void ColoringScene::cropSpriteRectToPadSize(eng::Sprite* sprite) {
    const float scale = sprite ? sprite->getScale() : 0;
    if (!sprite || scale <= 0) {
        return;
    }
    const eng::Size size = sprite->getContentSize();
    const float scaledWidth = size.width * scale;
    const float scaledHeight = size.height * scale;
    // The overflow is halved for centring and divided by the scale to get back to texture units. A
    // 1000 x 1000 picture at scale 1.024 on a 768 x 1024 canvas gives x = 256 / 2 / 1.024 = 125
    // and a visible width of 750.
    const float x =
        scaledWidth > canvasSize.width ? (scaledWidth - canvasSize.width) / 2 / scale : 0;
    const float y =
        scaledHeight > canvasSize.height ? (scaledHeight - canvasSize.height) / 2 / scale : 0;
    if (x == 0 && y == 0) {
        return;
    }
    // A side that already fits keeps its own extent: the canvas's would reach past the image.
    const eng::Rect rect = sprite->getTextureRect();
    sprite->setTextureRect(eng::Rect(rect.origin.x + x, rect.origin.y + y,
                                     x > 0 ? canvasSize.width / scale : rect.size.width,
                                     y > 0 ? canvasSize.height / scale : rect.size.height));
}

void ColoringScene::closeThinLineArtHoles(eng::Image* lineArt, eng::Image* mask,
                                          TZStack<TZPoint>& stack,
                                          std::vector<unsigned char>& visited) {
    if (!lineArt || !mask || !lineArt->hasAlpha() || !mask->hasAlpha() ||
        mask->getWidth() != lineArt->getWidth() || mask->getHeight() != lineArt->getHeight()) {
        eng::log("closeThinLineArtHoles: the line art and the mask must be RGBA of one size");
        return;
    }
    const int width = lineArt->getWidth();
    const int height = lineArt->getHeight();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Grows but does not shrink, as the scene's other fills share this map.
    visited.resize(std::max(visited.size(), count));
    std::memset(mask->getData(), 0, count * 4);
    // Equal to the mask before each fill: a fill then changes both only inside its rectangle.
    eng::Ref<eng::Image> backup = eng::adopted(TZGraphics::createNewImage(width, height, 0));
    if (!backup) {
        return;
    }
    const unsigned char* line = lineArt->getData();
    const unsigned char* regions = mask->getData();
    auto alphaAt = [width](const unsigned char* pixels, int x, int y) {
        return pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4 + 3];
    };
    eng::Rect last;
    bool lastSmall = false;
    bool filled = false;
    // The last row and column give no seeds, because the test reads the right and lower
    // neighbours.
    for (int y = 0; y < height - 1; ++y) {
        for (int x = 0; x < width - 1; ++x) {
            // Skips pixels already covered by a region, pixels with any line in them, and pixels
            // whose right or lower neighbour has an alpha of 80 or more.
            if (alphaAt(regions, x, y) != 0 || alphaAt(line, x, y) != 0 ||
                alphaAt(line, x + 1, y) >= kOpenLineAlpha ||
                alphaAt(line, x, y + 1) >= kOpenLineAlpha) {
                continue;
            }
            // Settles the region before this one: a small one is erased from the mask by copying
            // the backup over it, a larger one is copied into the backup. Either way the two agree
            // again before the next fill.
            if (filled) {
                if (lastSmall) {
                    copyRect(mask, backup.get(), last);
                } else {
                    copyRect(backup.get(), mask, last);
                }
            }
            TZGraphics::floodFillBorderColor(
                lineArt, nullptr, mask, eng::Point(static_cast<float>(x), static_cast<float>(y)),
                kOpaqueBlack, stack, visited.data(), last);
            filled = true;
            // A 1 x 50 slit is small by its side and a 2 x 4 hole by its area of 8, while 3 x 3
            // reaches 9 and is kept open.
            lastSmall = last.size.width < kSmallHoleSide || last.size.height < kSmallHoleSide ||
                        last.size.width * last.size.height < kSmallHoleArea;
        }
    }
    unsigned char* pixels = lineArt->getData();
    for (size_t i = 0; i < count; ++i) {
        // Zero alpha in the mask means that no region covers the pixel, so line pixels and erased
        // holes both turn black.
        if (regions[i * 4 + 3] == 0) {
            std::memcpy(pixels + i * 4, &kOpaqueBlack, 4);
        }
    }
}

void ColoringScene::initCanvasLine() {
    if (isPainting || isPhotoPaint || !lineArtLayerCanvas) {
        return;
    }
    const int mode = eng::UserDefault::getInstance()->getIntegerForKey(
        "optiLineCase" + std::to_string(s_coloringNo), 1);
    eng::Ref<eng::Image> image = loadRgbaImage(lineArtFile, "initCanvasLine");
    if (!image) {
        return;
    }
    // Fitting comes first, so that the size test and the mask below work on canvas-size images.
    fixImageToPadSize(image, 0, 0);
    eng::Image* lineArt = lineArtImage.get();
    const bool sameSize = lineArt && lineArt->getWidth() == image->getWidth() &&
                          lineArt->getHeight() == image->getHeight();
    if (lineArt && lineArtConverted && sameSize) {
        TZGraphics::blendTwoImagePremultipliedAlpha(image.get(), lineArt, true);
    } else if (lineArt && !lineArtConverted && mode == 1 &&
               TZUtils::getPlatformKeyValueBool("OptiNonHdLines", true)) {
        // The region mask is borrowed as the work image and its content is overwritten; a missing
        // or mismatched one is replaced by a temporary of the right size.
        eng::Ref<eng::Image> mask = regionMaskImage;
        if (!mask || mask->getWidth() != image->getWidth() ||
            mask->getHeight() != image->getHeight()) {
            mask =
                eng::adopted(TZGraphics::createNewImage(image->getWidth(), image->getHeight(), 0));
        }
        if (!fillStack) {
            fillStack = std::make_unique<TZStack<TZPoint>>();
        }
        closeThinLineArtHoles(image.get(), mask.get(), *fillStack, fillVisited);
    }
    if (uploadPictureToCanvas(lineArtLayerCanvas, image.get())) {
        setAllCanvasRenderCacheDirty(false);
    }
}

void ColoringScene::loadPaintCopySprite2(const std::string& file, bool fitInside) {
    if (!paintCopySprite || file.empty()) {
        return;
    }
    paintCopySprite->loadSpriteTexture(file, false);
    eng::Texture2D* texture = paintCopySprite->getTexture();
    const eng::Size size = texture ? texture->getContentSize() : eng::Size();
    // A failed load leaves the sprite with its old picture and name.
    if (paintCopySprite->getSpriteFileName() != file || size.width < 1 || size.height < 1) {
        eng::log("loadPaintCopySprite2: %s gives no picture", file.c_str());
        return;
    }
    // A previous picture may have left a cropped rectangle, so the full one is set before the new
    // scale and crop.
    paintCopySprite->setTextureRect(eng::Rect(0, 0, size.width, size.height));
    paintCopySprite->setPosition(canvasSize.width / 2, canvasSize.height / 2);
    const int opacity = eng::UserDefault::getInstance()->getIntegerForKey(
        "paintCopyOpacity" + std::to_string(s_coloringNo), kDefaultPaintCopyOpacity);
    paintCopySprite->setOpacity(static_cast<uint8_t>(std::clamp(opacity, 0, 255)));
    // A 1000 x 1000 picture on a 768 x 1024 canvas gives 0.768 across and 1.024 down: the smaller
    // fits it inside, the larger covers the canvas and leaves the sides to be cropped.
    const float across = canvasSize.width / size.width;
    const float down = canvasSize.height / size.height;
    paintCopySprite->setScale(fitInside ? std::min(across, down) : std::max(across, down));
    cropSpriteRectToPadSize(paintCopySprite);
}

eng::Ref<eng::Image> ColoringScene::getCollPaintBaseImage() {
    if (!isCollaborative) {
        return {};
    }
    const std::string file = Common::getImportFileName(s_coloringNo);
    if (!TZUtils::fileExists(file)) {
        return {};
    }
    return loadRgbaImage(file, "getCollPaintBaseImage");
}

void ColoringScene::initCollPaintCanvas() {
    eng::Ref<eng::Image> base = getCollPaintBaseImage();
    if (!base || !defaultCanvas) {
        return;
    }
    if (base->getWidth() != static_cast<int>(canvasSize.width) ||
        base->getHeight() != static_cast<int>(canvasSize.height)) {
        eng::log("initCollPaintCanvas: the base picture of %d x %d does not fit the %.0f x %.0f "
                 "canvas, not used",
                 base->getWidth(), base->getHeight(), canvasSize.width, canvasSize.height);
        return;
    }
    if (!uploadPictureToCanvas(defaultCanvas, base.get())) {
        return;
    }
    setDefaultCanvasDirty();
    setAllCanvasRenderCacheDirty(false);
    // A replay must not add records of its own, so the command is written for live drawing alone.
    if (!isReplaying) {
        newRecordReplayCmd(31);
    }
}

eng::Ref<eng::Image> ColoringScene::loadRgbaImage(const std::string& file, const char* what) {
    eng::Ref<eng::Image> image = eng::adopted(new eng::Image());
    if (!image->initWithImageFile(eng::FileUtils::getInstance()->fullPathForFilename(file))) {
        eng::log("%s: %s could not be loaded", what, file.c_str());
        return {};
    }
    return asRgba(image);
}
