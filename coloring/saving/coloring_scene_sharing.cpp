// ColoringScene's exports: the rendering behind the camera flash, sharing, the album save, the
// grey-scale view and an own painting handed to the import wizard as a colouring page.

#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/shell/loading.h"
#include "app/utils/tz_utils.h"
#include "paint/gpu/tz_sprite_shader.h"
#include "paint/tz_graphics.h"
#include "toolkit/base/tz_move_event.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/log.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"
#include "engine/scene/director.h"

namespace {

constexpr int kFlashZOrder = 2000;
constexpr const char* kCameraSound = "camera";
constexpr const char* kCameraSoundFile = "effect/camera.mp3";
// In seconds. With the effect on, the picture is taken after both fades, about 0.35 seconds after
// the call.
constexpr float kFlashFadeIn = 0.1f;
constexpr float kFlashFadeOut = 0.25f;
constexpr int kGrayCatcherPriority = -1000;
constexpr int kImportSceneNo = 4;
constexpr int kImportAsLineDrawing = 2;
constexpr int kColoringSceneNo = 3;

} // namespace

const char* ColoringScene::albumName() {
    return s_isJap ? "Tessolune" : "VelmaraTessolune";
}

void ColoringScene::captureForCamera(const std::function<void(eng::Image*)>& callback,
                                     bool transparent) {
    // Both branches render off the live canvas state, so the result does not depend on what the
    // screen shows at that moment. The avatar frame uses its fixed window, any other picture the
    // canvas size cut to whole units.
    eng::Ref<eng::Image> picture =
        isAvatarFrame
            ? getColoringImageAvatarFrame(transparent, kAvatarWindowWidth, kAvatarWindowHeight)
            : getColoringImageSmall(static_cast<int>(canvasSize.width),
                                    static_cast<int>(canvasSize.height), true, transparent, 0);
    TZUtils::captureScreenFromImage(picture.get(), false);
    // Drops this function's hold on the rendering before the callback runs; what is passed on is
    // the screenshot image fetched from TZUtils next.
    picture = nullptr;
    eng::Image* image = TZUtils::getLastScreenShotImage();
    // The extra reference is the callback's own and must be released exactly once. A null image is
    // still passed on, so each callback has to check for it before use.
    if (image != nullptr) {
        image->retain();
    }
    callback(image);
}

void ColoringScene::getImageForCamera(std::function<void(eng::Image*)> callback, bool effect,
                                      bool transparent, bool animated) {
    // Here, and when the flash image is missing, the callback runs before this method returns;
    // otherwise it runs later from an action. Callbacks must therefore work with both timings and
    // capture by value, never refer to the caller's locals.
    if (!animated) {
        captureForCamera(callback, transparent);
        return;
    }
    TZSprite* flash = TZSprite::create("2x2.png");
    if (flash == nullptr) {
        eng::log("camera: no flash image, the picture is taken at once");
        captureForCamera(callback, transparent);
        return;
    }
    flash->setAnchorPoint(eng::Point(0, 0));
    flash->setPosition(uiRenderLayer->convertToNodeSpace(visibleRect.origin));
    // Scale and opacity of 0 keep the node unseen when there is no effect; it then serves only to
    // carry the action sequence.
    flash->setScale(0);
    flash->setOpacity(0);
    uiRenderLayer->addChild(flash, kFlashZOrder);
    float fadeIn = 0;
    float fadeOut = 0;
    // The controls the flash hides, with their visibility before it.
    std::vector<std::pair<eng::Ref<eng::Node>, bool>> hidden;
    if (effect) {
        // A negative index means the key is not registered yet, so the sound is added on first use
        // and reused afterwards.
        if (TZUtils::getEffectIndexByKey(kCameraSound) < 0) {
            TZUtils::addEffect(kCameraSound, kCameraSoundFile);
        }
        TZUtils::playEffect(kCameraSound, false);
        // For a 2 by 2 image, half the window height as the scale makes the flash as high as the
        // window: a height of 640 gives a scale of 320, and 2 x 320 = 640.
        flash->setScale(eng::Director::getInstance()->getWinSize().height / 2);
        fadeIn = kFlashFadeIn;
        fadeOut = kFlashFadeOut;
        for (eng::Node* control :
             {static_cast<eng::Node*>(menuButton), static_cast<eng::Node*>(bottomToolbar),
              penSizeSlider, penOpacitySlider}) {
            if (control != nullptr) {
                // The visibility is read before the control is hidden, and the reference keeps the
                // control alive until the restoring action has run, even if it leaves the scene in
                // between.
                hidden.emplace_back(eng::Ref<eng::Node>::retain(control), control->isVisible());
                control->setVisible(false);
            }
        }
    }
    // The order matters: the flash is hidden before the picture is taken, the controls come back
    // only after the callback, and the flash removes itself last because it carries the sequence.
    // With both fades at 0 the capture still runs from the action, not inside this call.
    flash->runAction(eng::Sequence::create({
        eng::FadeIn::create(fadeIn),
        eng::FadeOut::create(fadeOut),
        eng::Hide::create(),
        eng::CallFunc::create(
            [this, callback, transparent] { captureForCamera(callback, transparent); }),
        eng::CallFunc::create([hidden] {
            for (const auto& control : hidden) {
                // Puts back the recorded state instead of simply showing the control, so one that
                // was already hidden stays hidden.
                control.first->setVisible(control.second);
            }
        }),
        eng::RemoveSelf::create(),
    }));
}

std::string ColoringScene::albumFolder() {
    const std::string folder = TZUtils::callaction_retstr(TZUtils::kActionAlbumFolder, albumName());
    if (folder.empty()) {
        eng::log("album: the Java side names no album folder, nothing is written");
        // The message is shown here, so callers must not report an empty folder a second time.
        TZUtils::showMessage(saveFailedMessage());
    }
    return folder;
}

void ColoringScene::reportAlbumWriteFailed(const std::string& path) {
    eng::log("write picture to file error:%s", path.c_str());
    TZUtils::showMessage(saveFailedMessage());
}

void ColoringScene::share() {
    getImageForCamera(
        [this](eng::Image* image) {
            // Without an image the folder is not asked for, so an empty folder stands for both
            // cases in the checks below.
            const std::string folder = image != nullptr ? albumFolder() : std::string();
            const std::string path = folder + "/share.png";
            // The folder test must come first: a non-empty folder implies a non-null image, which
            // is what makes the call on it valid.
            const bool written = !folder.empty() && image->saveToFile(path, true);
            if (image != nullptr) {
                image->release();
            }
            TZUtils::releaseLastScreenShot();
            if (written) {
                // The share call gets the path of the finished file, so the image and the
                // screenshot can already be released.
                TZUtils::facebookUploadPhoto(path.c_str(), nullptr, nullptr);
            } else if (!folder.empty()) {
                reportAlbumWriteFailed(path);
            }
        },
        true, false, true);
}

void ColoringScene::cameraAndSaveToAlbum(int type) {
    getImageForCamera(
        [this, type](eng::Image* image) {
            const std::string folder = image != nullptr ? albumFolder() : std::string();
            bool written = false;
            std::string path;
            if (!folder.empty()) {
                // Type 3 is the only one rendered transparent. Its pixels are converted in place
                // to straight alpha, which has to happen before the file is written.
                if (type == 3) {
                    TZGraphics::unblendAlpha(image);
                }
                path = TZUtils::freeAlbumPath(folder, TZUtils::getSystemYMDHMS(),
                                              type == 1 ? ".jpg" : ".png");
                written = image->saveToFile(path, type != 3);
            }
            if (image != nullptr) {
                image->release();
            }
            TZUtils::releaseLastScreenShot();
            if (written) {
                // Both actions receive the final path and run only once the file has been written.
                TZUtils::callaction_void(TZUtils::kActionAlbumPictureAdded, path);
                TZUtils::callaction_void(TZUtils::kActionAlbumPictureScan, path);
            } else if (!folder.empty()) {
                reportAlbumWriteFailed(path);
            }
        },
        true, type == 3, true);
}

void ColoringScene::showColoringLayerAsGray() {
    getImageForCamera(
        [this](eng::Image* image) {
            // The sprite is built from the texture of the last screenshot, not from the image
            // passed in, so this must come before the screenshot is released below.
            eng::Texture2D* texture = TZUtils::getLastScreenShotTexture();
            TZSpriteShaderGray* gray =
                texture != nullptr ? TZSpriteShaderGray::createWithTexture(texture) : nullptr;
            if (gray != nullptr) {
                // Taking over the canvas's anchor, position, scale and rotation lines the grey
                // picture up with it, and a z-order one higher draws it on top.
                gray->setAnchorPoint(coloringLayer->getAnchorPoint());
                gray->setPosition(coloringLayer->getPosition());
                gray->setScale(coloringLayer->getScale());
                gray->setRotation(coloringLayer->getRotation());
                uiRenderLayer->addChild(gray, coloringLayer->getLocalZOrder() + 1);
                TZLayer* catcher = TZLayer::create();
                catcher->setTouchPriorityInfo(kGrayCatcherPriority, true, true, false, false,
                                              false);
                catcher->setCustomizeTouchRect(visibleRect, false);
                // The touch handler shares ownership of the grey sprite, so the pointer is still
                // valid whenever the touch ends.
                eng::Ref<TZSpriteShaderGray> grayRef = eng::Ref<TZSpriteShaderGray>::retain(gray);
                // Both go by actions on the next frame: the catcher is not destroyed inside its
                // own touch handler.
                catcher->setOnTouchEnded([grayRef](eng::Node* node, TZMoveEvent*) {
                    grayRef->runAction(eng::RemoveSelf::create());
                    node->runAction(eng::RemoveSelf::create());
                });
                uiRenderLayer->addChild(catcher);
            } else {
                eng::log("grey view: no picture to show");
            }
            if (image != nullptr) {
                image->release();
            }
            TZUtils::releaseLastScreenShot();
            showTipInfo(s_isChina ? "画布变灰"
                        : s_isJap ? "グレースケール"
                                  : "Grayscale",
                        1, eng::kBlack3B, eng::kWhite3B, 1000, 1.5f, true);
        },
        false, false, true);
}

void ColoringScene::paintingToColoringPage() {
    // Without the effect there is no sound and no control is hidden, but the animated path still
    // moves the work out of the caller's call stack.
    getImageForCamera([this](eng::Image* image) { onPaintingToColoringPage(image); }, false, false,
                      true);
}

void ColoringScene::onPaintingToColoringPage(eng::Image* image) {
    TZUtils::showWaitting(nullptr, s_isChina || s_isJap ? "保存中..." : "Saving...", 0.5f);
    std::string folder = TZUtils::getTemporaryFolderPath();
    // Accepts the folder with or without a closing slash: "/tmp" and "/tmp/" both lead to
    // "/tmp/paintTemp.png". An empty folder stays empty, so the check below can refuse it.
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    const std::string path = folder + "paintTemp.png";
    bool written = false;
    if (image != nullptr && !folder.empty()) {
        TZGraphics::unblendAlpha(image);
        written = image->saveToFile(path, true);
    }
    if (image != nullptr) {
        image->release();
    }
    TZUtils::releaseLastScreenShot();
    TZUtils::hideWaitting();
    // The image, the screenshot and the waiting indicator are already dealt with, so this return
    // needs no clean-up and leaves the import settings and the current scene unchanged.
    if (!written) {
        eng::log("write picture to file error:%s", path.c_str());
        TZUtils::showMessage(saveFailedMessage());
        return;
    }
    // These statics hand the picture over to the import scene, so all of them are set before the
    // scene change.
    s_importPhotoFileName = path;
    s_importPhotoServerImageType = -1;
    s_importPhotoBackSceneNo = kColoringSceneNo;
    s_importPhotoServerImageId = -1;
    s_importPhotoImportType = kImportAsLineDrawing;
    Loading::gotoScene(kImportSceneNo);
}
