/*
 * Keeps a single last screenshot, either as an engine image or as the path of a source file, and
 * saves it to a given path, the temporary folder or the device album. A capture first gets rid of
 * the previous screenshot, then takes its pixels from a render texture, a node, a whole scene or a
 * given image, and hands them to keepImage, which stores them and can cache a texture. The file
 * variant only remembers the path. The saves are layered: the album and temporary versions choose
 * a path and leave the writing to the version that takes one.
 */
#include "app/utils/tz_utils.h"

#include "engine/core/log.h"
#include "engine/gl/gl.h"
#include "engine/gl/gl_caps.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/scene.h"

#include <cstring>

// Holds one reference, given back in releaseLastScreenShot. Since captures release before they
// store, the image and the file name below are not both set.
eng::Image* TZUtilsServices::last_screenshot_image = nullptr;
std::string TZUtilsServices::last_screenshot_fromfilename;

namespace {

// A new RGBA image (one reference for the caller) with the rows of `source` in reverse order.
eng::Image* flippedCopy(const eng::Image* source) {
    auto* image = new eng::Image();
    const int width = source->getWidth();
    const int height = source->getHeight();
    // The premultiplied mark is carried over from the source. On failure the caller gets null and
    // still owns the source.
    if (!image->initWithSize(width, height, source->isPremultipliedAlpha())) {
        image->release();
        return nullptr;
    }
    // Both images are taken as 4 bytes a pixel without padding: a width of 100 gives rows of 400
    // bytes.
    const size_t rowBytes = size_t(width) * 4;
    for (int row = 0; row < height; ++row) {
        // With a height of 3, rows 0, 1, 2 are filled from source rows 2, 1, 0.
        std::memcpy(image->getData() + size_t(row) * rowBytes,
                    source->getData() + size_t(height - 1 - row) * rowBytes, rowBytes);
    }
    return image;
}

// Straight alpha from premultiplied, in single precision: min(255, trunc(c / (a / 255))); where
// alpha is 0 a zero channel stays 0 and any other becomes 255.
void unpremultiplyRgba(eng::Image* image) {
    unsigned char* p = image->getData();
    const size_t count = size_t(image->getWidth()) * size_t(image->getHeight());
    for (size_t i = 0; i < count; ++i, p += 4) {
        const unsigned char alpha = p[3];
        for (int c = 0; c < 3; ++c) {
            // Handled apart because the division below would be by zero.
            if (alpha == 0) {
                p[c] = p[c] == 0 ? 0 : 255;
                continue;
            }
            // A channel of 64 at alpha 128 gives about 127.5 and is cut to 127; 200 at alpha 100
            // gives 510 and is held at 255. The clamp comes before the cast because converting an
            // out-of-range float to unsigned char is undefined.
            const float value = static_cast<float>(p[c]) / (static_cast<float>(alpha) / 255.0f);
            p[c] = value >= 255.0f ? 255 : static_cast<unsigned char>(value);
        }
    }
}

bool saveImage(const eng::Image* image, const std::string& path, bool jpeg, bool unpremultiply) {
    // Without alpha there is nothing to divide out, so the image is written directly and no copy
    // is made.
    if (!unpremultiply || !image->hasAlpha()) {
        return image->saveToFile(path, jpeg);
    }
    // The kept screenshot stays premultiplied: a later save or texture sees it unchanged.
    auto* copy = new eng::Image();
    bool saved =
        copy->initWithRawData(image->getData(), image->getWidth(), image->getHeight(), 8, false);
    if (saved) {
        unpremultiplyRgba(copy);
        saved = copy->saveToFile(path, jpeg);
    }
    // The copy lives only for this call and is released whether or not the write worked.
    copy->release();
    return saved;
}

} // namespace

std::string TZUtilsServices::freeAlbumPath(const std::string& folder, const std::string& name,
                                           const std::string& extension) {
    std::string path = folder + "/" + name + extension;
    // If "shot.png" and "shot-1.png" exist, the loop ends at n = 3 with "shot-2.png" in path.
    for (int n = 1; TZUtils::fileExists(path); ++n) {
        path = folder + "/" + name + "-" + std::to_string(n) + extension;
    }
    return path;
}

eng::Texture2D* TZUtilsServices::keepImage(eng::Image* image, bool cache) {
    // Takes over the caller's reference and overwrites the pointer without releasing the old
    // image, so callers must have run releaseLastScreenShot before. A null image is stored too and
    // means there is no screenshot.
    last_screenshot_image = image;
    if (!cache || !image) {
        return nullptr;
    }
    return eng::TextureCache::getInstance()->addImage(image, kLastScreenShotKey);
}

void TZUtilsServices::releaseLastScreenShot() {
    if (last_screenshot_image) {
        last_screenshot_image->release();
        last_screenshot_image = nullptr;
    }
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    // Every captured image shares this key, so a texture left here would be found in place of the
    // next screenshot's.
    cache->removeTextureForKey(kLastScreenShotKey);
    if (!last_screenshot_fromfilename.empty()) {
        cache->removeTextureForKey(last_screenshot_fromfilename);
        last_screenshot_fromfilename.clear();
    }
}

eng::Texture2D* TZUtilsServices::captureScreen(eng::RenderTexture* renderTexture, bool cache) {
    releaseLastScreenShot();
    // The node capture also ends up here with null when its target could not be created; the old
    // screenshot is gone by then, and none replaces it.
    if (!renderTexture) {
        eng::log("captureScreen: no render texture");
        return nullptr;
    }
    eng::Image* image = renderTexture->newImage(true);
    if (!image) {
        return nullptr;
    }
    image->retain();
    return keepImage(image, cache);
}

eng::Texture2D* TZUtilsServices::captureScreen(eng::Node* node, const eng::Rect& rect,
                                               bool devicePixel, bool cache) {
    if (!node) {
        releaseLastScreenShot();
        eng::log("captureScreen: no node");
        return nullptr;
    }
    eng::Director* director = eng::Director::getInstance();
    eng::Rect area = rect;
    // Only the width is tested: a rectangle of width 0 and height 50 also means the whole visible
    // area.
    if (area.size.width == 0) {
        area = eng::Rect(director->getVisibleOrigin(), director->getVisibleSize());
    }
    // Saved because the node itself is moved and scaled for the drawing, and put back below.
    const float scaleX = node->getScaleX();
    const float scaleY = node->getScaleY();
    const eng::Point position = node->getPosition();
    const eng::Point anchor = node->getAnchorPoint();

    if (devicePixel) {
        eng::GLView* view = director->getOpenGLView();
        // Without a GL view the factors are 1, so the picture has its design size.
        const float sx = view ? view->getScaleX() : 1.0f;
        const float sy = view ? view->getScaleY() : 1.0f;
        area.size.width *= sx;
        area.size.height *= sy;
        node->setScaleX(scaleX * sx);
        node->setScaleY(scaleY * sy);
        // With the anchor at the corner, scaling grows the node from its own origin. A node at
        // (30, 40) with the area's corner at (10, 10) and factors of 2 is placed at (40, 60).
        node->setAnchorPoint(eng::Point(0, 0));
        // The whole picture is scaled to device pixels, so the node's own position is too: the
        // rectangle's corner lands on the target's origin wherever the node stands.
        node->setPosition(sx * (position.x - area.origin.x), sy * (position.y - area.origin.y));
    } else {
        // Here only the shift is needed: the same node at (30, 40) with the corner at (10, 10)
        // goes to (20, 30), and its scale and anchor stay as they are.
        node->setPosition(position.x - area.origin.x, position.y - area.origin.y);
    }

    // The casts cut fractions: a width of 150.7 becomes 150 pixels.
    eng::RenderTexture* target = eng::RenderTexture::create(static_cast<int>(area.size.width),
                                                            static_cast<int>(area.size.height));
    if (target) {
        // Cleared to transparent black, so pixels the node does not cover stay transparent.
        target->beginWithClear(0, 0, 0, 0);
        TZUtils::s_isCaptureScreen = true;
        node->visit();
        TZUtils::s_isCaptureScreen = false;
        target->end();
    }

    // Outside the check above, so the node is restored even when no target could be made.
    node->setAnchorPoint(anchor);
    node->setPosition(position);
    node->setScaleX(scaleX);
    node->setScaleY(scaleY);
    // The previous screenshot is dropped in this call, after the node has been drawn.
    return captureScreen(target, cache);
}

eng::Texture2D* TZUtilsServices::captureScreen(eng::Node* node, bool devicePixel, bool cache) {
    // The zero width selects the visible area.
    return captureScreen(node, eng::Rect(0, 0, 0, 0), devicePixel, cache);
}

eng::Texture2D* TZUtilsServices::captureScreenFromImage(eng::Image* image, bool cache) {
    releaseLastScreenShot();
    // A null image is accepted: it clears the last screenshot and the result is null.
    if (image) {
        image->retain();
    }
    return keepImage(image, cache);
}

eng::Texture2D* TZUtilsServices::captureScreenFromFile(const std::string& file) {
    releaseLastScreenShot();
    eng::Texture2D* texture = eng::TextureCache::getInstance()->addImage(file);
    // Remembered even when no texture could be loaded; saving works from the path, not from the
    // texture.
    last_screenshot_fromfilename = file;
    return texture;
}

eng::Texture2D* TZUtilsServices::captureScreenFull(eng::Scene* scene, bool flip, bool cache) {
    releaseLastScreenShot();
    eng::Director* director = eng::Director::getInstance();
    eng::GLView* view = director->getOpenGLView();
    const eng::Size frame = view ? view->getFrameSize() : eng::Size();
    const int width = static_cast<int>(frame.width);
    const int height = static_cast<int>(frame.height);
    if (!scene || width <= 0 || height <= 0) {
        eng::log("captureScreenFull: nothing to capture (%d x %d)", width, height);
        return nullptr;
    }

    // The renderbuffer binding is needed only to allocate storage, as the attachments below go by
    // name; it is therefore restored before the frame buffer is touched.
    GLint previousRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    GLuint renderbuffers[2] = {};
    glGenRenderbuffers(2, renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));

    // On ES 3 the draw and read bindings may differ; GL_FRAMEBUFFER_BINDING is the draw one.
    GLint previousDraw = 0;
    GLint previousRead = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousDraw);
    // ES 2 has a single frame buffer binding and no query for a read one, so the read binding is
    // fetched only when ES 3 is known.
    const bool separateRead = eng::GLCaps::isRead() && eng::GLCaps::get().isES3();
    if (separateRead) {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    }
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    // On ES 3 this target sets both the draw and the read binding, so glReadPixels below reads
    // what the scene drew.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              renderbuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              renderbuffers[1]);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        eng::log("captureScreenFull: the frame buffer is incomplete (0x%04x), capturing anyway",
                 static_cast<unsigned>(status));
    }

    // New renderbuffer storage has undefined content until cleared. The clear colour is whichever
    // is current, unlike the transparent black of the node capture.
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    director->setupFrame();
    scene->visit();

    auto* image = new eng::Image();
    if (image->initWithSize(width, height, true)) {
        // Rows of RGBA are multiples of 4 bytes, so this adds no padding. With an alignment of 8,
        // a width of 3 would pad each 12-byte row to 16 and write past the image.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image->getData());
        // GL returns the bottom row first. If the flipped copy fails, image becomes null and no
        // screenshot is kept.
        if (flip) {
            eng::Image* upright = flippedCopy(image);
            image->release();
            image = upright;
        }
    } else {
        image->release();
        image = nullptr;
    }

    // Runs whether or not the pixels were read. The old bindings return before the deletes, since
    // deleting a bound frame buffer resets its binding to 0.
    if (separateRead) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    }
    glDeleteRenderbuffers(2, renderbuffers);
    glDeleteFramebuffers(1, &framebuffer);
    return keepImage(image, cache);
}

eng::Texture2D* TZUtilsServices::getLastScreenShotTexture() {
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    if (last_screenshot_image) {
        // A capture made without `cache` gets its texture here, on the first request.
        return cache->addImage(last_screenshot_image, kLastScreenShotKey);
    }
    if (!last_screenshot_fromfilename.empty()) {
        return cache->textureForKey(last_screenshot_fromfilename);
    }
    return nullptr;
}

eng::Image* TZUtilsServices::getLastScreenShotImage() {
    // No reference is added: the next capture or release gives up the kept one, so a caller that
    // holds on to the image must retain it. Null when the last screenshot is a file.
    return last_screenshot_image;
}

bool TZUtilsServices::saveLastScreenShot(const std::string& path, bool jpeg, bool unpremultiply) {
    if (last_screenshot_image) {
        if (!saveImage(last_screenshot_image, path, jpeg, unpremultiply)) {
            eng::log("saveLastScreenShot: cannot write %s", path.c_str());
            return false;
        }
        return true;
    }
    if (!last_screenshot_fromfilename.empty()) {
        const std::string& source = last_screenshot_fromfilename;
        // With `jpeg`, "a.png" is decoded and encoded again, while "a.jpg" is copied byte for
        // byte. `unpremultiply` plays no part for a source file.
        if (jpeg && TZUtils::endWith(source, ".png")) {
            auto* image = new eng::Image();
            const bool saved = image->initWithImageFile(source) && image->saveToFile(path, true);
            image->release();
            if (!saved) {
                eng::log("saveLastScreenShot: cannot convert %s to %s", source.c_str(),
                         path.c_str());
            }
            return saved;
        }
        return TZUtils::copyFile(source, path);
    }
    eng::log("saveLastScreenShot: there is no last screenshot");
    return false;
}

std::string TZUtilsServices::saveLastScreenShot(bool jpeg, bool unpremultiply) {
    const std::string folder = TZUtils::getTemporaryFolderPath();
    if (folder.empty()) {
        eng::log("saveLastScreenShot: no temporary folder");
        return std::string();
    }
    // The folder is joined without a separator, so it has to end in one. The name is fixed: a
    // later save in the same format uses the same path.
    const std::string path = folder + "temp" + (jpeg ? ".jpg" : ".png");
    return saveLastScreenShot(path, jpeg, unpremultiply) ? path : std::string();
}

bool TZUtilsServices::saveLastScreenShotToSystemAlbum(const char* album, bool jpeg,
                                                      bool unpremultiply) {
    const std::string folder = TZUtilsBridge::callaction_retstr(kActionAlbumFolder, album);
    if (folder.empty()) {
        // A null pointer for %s is undefined, hence the empty text.
        eng::log("saveLastScreenShotToSystemAlbum: no album folder for %s", album ? album : "");
        return false;
    }
    // The name is only as fine as a second, so two saves within one second meet the same name and
    // the later one gets a number.
    const std::string path =
        freeAlbumPath(folder, TZUtils::getSystemYMDHMS(), jpeg ? ".jpg" : ".png");
    if (!saveLastScreenShot(path, jpeg, unpremultiply)) {
        return false;
    }
    TZUtilsBridge::callaction_void(kActionAlbumPictureAdded, path);
    TZUtilsBridge::callaction_void(kActionAlbumPictureScan, path);
    return true;
}
