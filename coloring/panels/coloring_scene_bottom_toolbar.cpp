/*
 * Builds the bar at the bottom of the colouring screen, turns clicks on its buttons into actions
 * by the name in their image file, and slides the bar out of view and back. initBottomTools has to
 * run first: it saves the resting positions that the slides later return to. A button click passes
 * through the node overload of onBottomToolsClick, which finds the name, to the string overload,
 * which acts on it. subToolbarName carries the open tool from one click to the next, zoomStep the
 * zoom level, and bottomToolbarShown the slide state.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"
#include "coloring/seams/coloring_toolbar_seams.h"
#include "toolkit/bars/common_toolkit.h"
#include "toolkit/lists/tz_h_scroll_layer.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/array.h"
#include "engine/core/log.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/render/layer_color.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/scene/action_ease.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kBottomTileFrame = "tools-bottom.png";
// onBottomToolHideClick tells the two states apart by the image name: "tools-hide.png" ends in
// "hide.png" and "tools-hide_up.png" does not. Renamed images must keep that difference.
constexpr const char* kHideFrame = "tools-hide.png";
constexpr const char* kHideUpFrame = "tools-hide_up.png";
constexpr const char* kRedoFileName = "tools-redo.png";
// Multiples of the colouring layer's saved scale, indexed by zoomStep, so kLastZoomStep must stay
// the last index of this array.
constexpr float kZoomStepFactors[] = {1, 1.5f, 3, 5};
constexpr int kLastZoomStep = 3;

float viewScale() {
    const eng::GLView* view = eng::Director::getInstance()->getOpenGLView();
    return view ? view->getScaleX() : 1.0f;
}

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the ending.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

eng::MoveTo* slideTo(const eng::Point& to) {
    return eng::MoveTo::create(ColoringScene::kBottomToolbarSlideSeconds, to);
}

} // namespace

void ColoringScene::initBottomTools() {
    TZLayer* bar = CommonToolkit::createColoringBottomToolbarBgLayer(255);
    if (!bar) {
        eng::log("initBottomTools: the bar cannot be made");
        return;
    }
    bottomToolbar = bar;
    bar->setScale(TO_SCALE_WIDTH);
    bar->setAnchorPoint({0.5f, 0});
    const float inset = TZUtils::getSafeAreaInset().size.height;
    const float y = isReplaying ? kBottomToolbarReplayY : visibleRect.getMinY() + inset;
    bar->setPosition({visibleRect.getMidX(), y});
    // This saved position is the home that showOrHideBottomToolbar slides to and measures from, so
    // it has to be taken after the final setPosition.
    bar->saveCurrentPosition();
    bar->setVisible(false);
    uiRenderLayer->addChild(bar, kBottomToolbarZ);

    const eng::Size barSize = bar->getContentSize();
    if (inset > 0) {
        const eng::Color3B colour = getSafeAreaStripColour();
        // The strip is a child of the bar and is scaled with it, so the inset is divided by the
        // bar's scale: an inset of 68 at scale 2 gives a height of 34.
        const float height = inset / bar->getScaleY();
        bottomSafeAreaStrip =
            eng::LayerColor::create({colour.r, colour.g, colour.b, 255}, barSize.width, height);
        if (bottomSafeAreaStrip) {
            // Its top-left corner at the bar's bottom-left one.
            bottomSafeAreaStrip->setPosition({0, -height});
            bar->addChild(bottomSafeAreaStrip, kSafeAreaStripZ);
        }
    }
    bar->setTouchPriorityInfo(kBottomToolbarPriority, true, true, false, false, false);
    bar->noClickMoveEffect();

    bottomToolbarHideButton = TZSprite::createWithSpriteFrameName(kHideFrame);
    if (bottomToolbarHideButton) {
        bottomToolbarHideButton->setPosition({kBottomToolHideX, kBottomToolHideY});
        bottomToolbarHideButton->setTouchPriorityInfo(kBottomToolHidePriority, true, true, false,
                                                      false, false);
        bottomToolbarHideButton->noClickMoveEffect();
        bottomToolbarHideButton->setOnClick(
            this, tzhandler_selector(ColoringScene::onBottomToolHideClick));
        bar->addChild(bottomToolbarHideButton);
    }

    // The list receives its buttons in this order. A picture that is neither painting, photo paint
    // nor avatar frame gets layer, fill, pen, texture, undo, erase, zoomin, bg and topper, with
    // redo after undo when separateRedoButton is set.
    std::vector<const char*> frames{"tools-layer.png"};
    if (!isPainting && !isPhotoPaint) {
        frames.push_back("tools-fill.png");
    }
    frames.insert(frames.end(), {"tools-pen.png", "tools-texture.png", "tools-undo.png"});
    if (separateRedoButton) {
        frames.push_back(kRedoFileName);
    }
    frames.insert(frames.end(), {"tools-erase.png", "tools-zoomin.png"});
    if (!isPhotoPaint && !isAvatarFrame) {
        frames.push_back("tools-bg.png");
    }
    frames.push_back("tools-topper.png");

    eng::Array* items = eng::Array::create();
    for (const char* frame : frames) {
        // Compares pointers, not text. It works because the entry was pushed as kRedoFileName
        // itself; a literal with the same letters need not match.
        const bool redo = frame == kRedoFileName;
        TZSprite* button = TZSprite::createWithSpriteFrameName(redo ? "tools-undo.png" : frame);
        if (!button) {
            eng::log("initBottomTools: no sprite frame %s", frame);
            continue;
        }
        if (redo) {
            // The redo button borrows the undo picture, mirrored. Its file name is replaced so
            // that the click handler reads "redo" from it and not "undo".
            button->setSpriteFileName(kRedoFileName);
            button->setFlipX(true);
        }
        button->setPositionY(barSize.height / 2);
        items->addObject(TZScrollItem::create(button, kBottomToolSpacing, barSize.height));
    }
    bottomToolsList = TZHScrollLayer::create();
    // Free scrolling: the list stops where it is let go, not a page further.
    bottomToolsList->pageMode = false;
    bottomToolsList->initWithItems(items, {0, 0, barSize.width, barSize.height}, nullptr, false,
                                   nullptr, nullptr, 255, eng::kWhite3B, false, false, false, 0,
                                   false, nullptr);
    bottomToolsList->setTouchPriorityInfo(kBottomToolsListPriority, true, false, true, false,
                                          false);
    bottomToolsList->moveAbleY = false;
    bottomToolsList->setEnabled(false, false);
    bottomToolsList->setVisible(false);
    bottomToolsList->saveCurrentPosition();
    bar->addChild(bottomToolsList);
    for (unsigned i = 0; i < items->count(); ++i) {
        auto* button = static_cast<TZSprite*>(
            static_cast<TZScrollItem*>(items->objectAtIndex(i))->getContentTZBase());
        // Below the list, not swallowing: a drag that starts on a button scrolls the list.
        button->setTouchPriorityInfo(kBottomToolsListPriority - 1, false, true, false, false,
                                     false);
        button->noClickMoveEffect();
        button->saveCurrentPosition();
        button->saveCurrentScale();
        button->setOnClick(this, tzhandler_selector(ColoringScene::onBottomToolsClick));
        button->setOnTouchAble(this, tzhandler_selector(ColoringScene::onBottomToolsTouchBegin));
        button->setOnTouchEnded(this, tzhandler_selector(ColoringScene::onBottomToolsTouchEnd));
    }
}

// Loads the whole skin image to read one pixel, so that the strip continues the bottom edge of the
// bar tile. initBottomTools asks for it only when there is a bottom inset.
eng::Color3B ColoringScene::getSafeAreaStripColour() {
    eng::SpriteFrame* frame =
        eng::SpriteFrameCache::getInstance()->spriteFrameByName(kBottomTileFrame);
    const std::string skin = Common::getSkinForToolsFileName();
    eng::Image image;
    if (!frame || !image.initWithImageFile(eng::FileUtils::getInstance()->fullPathForFilename(skin),
                                           eng::Image::AlphaOnLoad::Premultiply)) {
        eng::log("bottom strip: no frame %s or skin %s, the default colour", kBottomTileFrame,
                 skin.c_str());
        return kSafeAreaStripDefaultColour;
    }
    const eng::Rect rect = frame->getRect();
    // The skin may be any picture of the user's or the gallery's: the pixel is read only when
    // the whole frame lies inside it.
    if (rect.size.width < 1 || rect.size.height < 1 || rect.getMinX() < 0 || rect.getMinY() < 0 ||
        rect.getMaxX() > image.getWidth() || rect.getMaxY() > image.getHeight()) {
        eng::log("bottom strip: the frame %s lies outside the %dx%d skin %s, the default colour",
                 kBottomTileFrame, image.getWidth(), image.getHeight(), skin.c_str());
        return kSafeAreaStripDefaultColour;
    }
    const size_t channels = image.hasAlpha() ? 4 : 3;
    const size_t x = static_cast<size_t>(rect.getMinX());
    // Rows count from the top, so the last row of a frame at y 20 with height 50 is 69; at x 10
    // the pixel starts at (69 * width + 10) * channels bytes.
    const size_t y = static_cast<size_t>(rect.getMaxY()) - 1;
    const unsigned char* p =
        image.getData() + (y * static_cast<size_t>(image.getWidth()) + x) * channels;
    const int alpha = channels == 4 ? p[3] : 255;
    // Undoes the premultiplied alpha: channel 100 at alpha 200 gives 100 * 255 / 200 = 127. Alpha
    // 0 would divide by zero and gives 0, and a channel above its alpha is capped at 255.
    auto straight = [alpha](int channel) {
        return static_cast<uint8_t>(alpha == 0 ? 0 : std::min(255, channel * 255 / alpha));
    };
    return {straight(p[0]), straight(p[1]), straight(p[2])};
}

float ColoringScene::getBottomToolbarSavedY() const {
    return bottomToolbar ? bottomToolbar->getSavedPosition().y : 0;
}

void ColoringScene::onBottomToolsClick(eng::Node* node, void*) {
    if (!uiReady) {
        return;
    }
    auto* button = dynamic_cast<TZSprite*>(node);
    if (!button) {
        return;
    }
    std::string name = getBottomToolNameBySprite(button);
    // A long press turned the undo button into redo for this touch.
    if (name == "undo" && button->getUserTag() == 1) {
        name = "redo";
    }
    onBottomToolsClick(name);
}

// Undo, redo, zoom and layer return early and do not touch subToolbarName here. The other names
// close the open sub-toolbar first; a second click on the same tool stops there, so clicking pen
// twice opens its sub-toolbar and closes it without entering a mode again.
void ColoringScene::onBottomToolsClick(const std::string& name) {
    if (name == "undo") {
        if (!doUndoCanvasBezier()) {
            doUndoCanvas();
        }
        return;
    }
    if (name == "redo") {
        if (!doRedoCanvasBezier()) {
            doRedoCanvas();
        }
        return;
    }
    if (name == "zoomin") {
        zoomColoringLayerByStep();
        return;
    }
    if (name == "zoomout") {
        zoomColoringLayerToMin();
        return;
    }
    if (name == "layer") {
        exitCanvasAllSpecialMode();
        setPenHollowPreserveEdgeOff();
        showCanvasLayerDialog();
        return;
    }

    const std::string open = subToolbarName;
    hideBottomSubToolbar();
    if (name == open) {
        subToolbarName.clear();
        return;
    }
    subToolbarName = name;
    const bool pen = name == "pen";
    if (pen) {
        restartCanvasBezierModeIfOn();
        createAndShowBottomSubToolbar("pen");
        enterPenMode(penId);
        hideFillOpacitySliderBar();
    } else if (name == "fill") {
        exitCanvasAllSpecialMode();
        enterFillMode(fillType, fillTextureHue, true);
        createAndShowBottomSubToolbar("fill");
        hidePenSizeAndOpacitySliderBar();
    } else if (name == "erase") {
        exitCanvasAllSpecialMode();
        enterEraseMode();
        hideFillOpacitySliderBar();
    } else if (name == "texture") {
        restartCanvasBezierModeIfOn();
        createAndShowBottomSubToolbar("texture");
        enterTextureMode(textureNo);
        hideFillOpacitySliderBar();
    } else if (name == "topper") {
        exitCanvasAllSpecialMode();
        createAndShowBottomSubToolbar("topper");
        enterTopperMode(topperNo);
        hidePenSizeAndOpacitySliderBar();
        hideFillOpacitySliderBar();
    } else if (name == "bg") {
        exitCanvasAllSpecialMode();
        createAndShowBottomSubToolbar("bg");
    }
    if (!pen) {
        setPenHollowPreserveEdgeOff();
    }
    showPenHistoryToolbar(pen || name == "erase");
    showPenSpecialToolbar(pen, penId);
}

// The result multiplies the saved scale. Below one device pixel per canvas pixel, one step is
// moved to land on it: viewScale 0.5 and savedScale 1 give 0.5, 0.5 * 1.5 misses, 0.5 * 3 reaches,
// so step 2 returns 2 and the steps read 1, 1.5, 2, 5.
float ColoringScene::zoomStepFactor(int step, float viewScale, float savedScale, float fitScale) {
    const int index = std::clamp(step, 0, kLastZoomStep);
    const float devicePixels = viewScale * savedScale;
    float factor = kZoomStepFactors[index];
    if (devicePixels < 1) {
        // The first step that reaches one device pixel per canvas pixel lands exactly on it.
        const int first = devicePixels * kZoomStepFactors[1] >= 1   ? 1
                          : devicePixels * kZoomStepFactors[2] >= 1 ? 2
                                                                    : 3;
        if (index == first) {
            factor = 1 / devicePixels;
        }
    } else if (viewScale * fitScale < 1) {
        // Here the saved scale already has at least one device pixel per canvas pixel, but the
        // fitted one does not. With viewScale 1, savedScale 2 and fitScale 0.5 the steps become
        // 0.5, 1, 3, 5: step 0 goes down to one pixel and step 1 to the saved scale.
        const float onePixel = 1 / devicePixels;
        if (index == 0) {
            factor = onePixel;
        } else if (index == 1 && onePixel < 1) {
            factor = 1;
        }
    }
    return factor;
}

void ColoringScene::zoomColoringLayerByStep() {
    if (!coloringLayer) {
        return;
    }
    zoomStep = std::min(zoomStep + 1, kLastZoomStep);
    // At step 3 the button takes the zoomout image, and since clicks go by the image name, the
    // next one runs zoomColoringLayerToMin.
    if (zoomStep > 2) {
        setBottomToolImage("zoomin", "tools-zoomout.png");
    }
    float fit = 0;
    eng::Point centre;
    getColoringLayerToMinScale(fit, centre);
    const float saved = coloringLayer->getSavedScale();
    const float scale = saved * zoomStepFactor(zoomStep, viewScale(), saved, fit);
    // The user tag holds the rotation the layer rests at. It is applied at once, while scale and
    // position are animated together.
    const float base = coloringLayer->getUserTag();
    coloringLayer->setRotation(base);
    TZUtils::setNodeAnchorPoint(coloringLayer, {0.5f, 0.5f});
    coloringLayer->stopAllActions();
    coloringLayer->runAction(eng::Sequence::createWithTwoActions(
        eng::Spawn::createWithTwoActions(
            eng::EaseBackOut::create(eng::ScaleTo::create(kZoomSeconds, scale)),
            eng::EaseBackOut::create(
                eng::MoveTo::create(kZoomSeconds, coloringLayer->getSavedPosition()))),
        eng::CallFunc::create([this] { onCanvasZoomEnded(); })));
    showTipZoomPercent(scale, base);
}

// Asking for the current state does nothing, so repeated calls start no second slide. The flag is
// set even without a bar. Running slides are stopped first and the targets come from saved
// positions, so a call in mid-slide does not shift the resting place.
void ColoringScene::showOrHideBottomToolbar(bool show, bool hideSubToolbar) {
    if (show == bottomToolbarShown) {
        return;
    }
    bottomToolbarShown = show;
    if (!bottomToolbar) {
        return;
    }
    bottomToolbar->stopAllActions();
    const eng::Point barHome = bottomToolbar->getSavedPosition();
    if (show) {
        stopAutoFill();
        if (!isReplaying) {
            finishBackgroundEditing();
        }
        exitCanvasLayerEditing();
        if (bottomToolbarHideButton) {
            bottomToolbarHideButton->loadSpriteTexture(kHideFrame, false);
            bottomToolbarHideButton->cancelCustomizeTouchRect();
        }
        restoreBottomSubToolbar();
        bottomToolbar->runAction(slideTo(barHome));
        uiLayer->setVisible(true);
        if (bottomToolsList) {
            bottomToolsList->setEnabled(true, false);
            bottomToolsList->stopAllActions();
            bottomToolsList->runAction(
                slideTo({bottomToolsList->getPositionX(), bottomToolsList->getSavedPosition().y}));
        }
        if (menuButton) {
            menuButton->stopAllActions();
            menuButton->runAction(slideTo(menuButton->getSavedPosition()));
        }
        return;
    }
    if (bottomToolbarHideButton) {
        bottomToolbarHideButton->loadSpriteTexture(kHideUpFrame, false);
        const eng::Size size = bottomToolbarHideButton->getContentSize();
        // The raised button gets a larger touch area: for a size of 60 x 40 it runs from -30 to 90
        // across and from 0 to 52 upwards.
        bottomToolbarHideButton->setCustomizeTouchRect(
            eng::Rect(-size.width / 2, 0, size.width * 2, size.height * 1.3f), true);
    }
    // The bounding box includes the bar's scale. With home y 34 and height 180 the bar goes to
    // -146 and its top edge stops at 34, still inside the inset.
    bottomToolbar->runAction(
        slideTo({barHome.x, barHome.y - bottomToolbar->boundingBox().size.height}));
    if (bottomToolsList) {
        bottomToolsList->setEnabled(false, false);
        // The inset's strip goes out of view with the bar.
        if (barHome.y > 0) {
            bottomToolsList->stopAllActions();
            // The list sinks by that remainder as well. Its position is in the bar's units, so a
            // home y of 34 at scale 2 becomes 17.
            bottomToolsList->runAction(slideTo(
                {bottomToolsList->getPositionX(),
                 bottomToolsList->getSavedPosition().y - barHome.y / bottomToolbar->getScaleY()}));
        }
    }
    if (hideSubToolbar) {
        saveBottomSubToolbar();
        hideBottomSubToolbar();
    }
    if (menuButton) {
        menuButton->stopAllActions();
        const eng::Point home = menuButton->getSavedPosition();
        menuButton->runAction(slideTo({home.x + kMenuButtonAsideX, home.y}));
    }
}

void ColoringScene::onBottomToolHideClick(eng::Node*, void*) {
    if (coloringPaused || !uiReady || !bottomToolbarHideButton) {
        return;
    }
    TZUtils::playEffect("selected", false);
    // The image on the button decides the direction: a name ending in "hide.png" means the bar is
    // in view, so false is passed.
    showOrHideBottomToolbar(!endsWith(bottomToolbarHideButton->getSpriteFileName(), "hide.png"),
                            true);
}
