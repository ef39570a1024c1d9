/*
 * Opens the photo library dialog and applies its answer to the scene. showRefPhotoDialog passes
 * the dialog the present photo's state and a callback into onRefPhotoCallback, which creates the
 * floating photo on first use, loads the chosen file and then, if there is a paintCopySprite,
 * picks the photo that the copy shows. A double click on the floating photo leads back to
 * showRefPhotoDialog, so the two form a loop around the single refPhoto.
 */
#include "coloring/coloring_scene.h"

#include "app/services/common.h"
#include "app/utils/tz_utils.h"
#include "coloring/panels/coloring_ref_photo.h"
#include "coloring/panels/coloring_ref_photo_dialog.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/array.h"
#include "engine/core/log.h"

void ColoringScene::showRefPhotoDialog(bool withMask) {
    // An open dialog is looked up among the children of uiRenderLayer, so a repeated request does
    // not stack a second one on it.
    if (!uiRenderLayer || getRefPhotoDialog()) {
        return;
    }
    const bool locked = refPhoto && refPhoto->isLocked();
    const std::string showing = refPhoto ? refPhoto->getShowingFileName() : std::string();
    const bool underCanvas = refPhoto && refPhoto->getIsUnderCanvas();
    ColoringRefPhotoDialog* dialog = ColoringRefPhotoDialog::create(
        s_coloringNo, getDefRefPhotoFileName(), locked, showing,
        [this](const std::string& file, bool lock, bool under) {
            onRefPhotoCallback(file, lock, under);
        },
        isPaintCopy2, underCanvas);
    if (!dialog) {
        eng::log("reference photos: no dialog");
        return;
    }
    if (!withMask) {
        dialog->setMaskShowTime(0);
    }
    uiRenderLayer->addChild(dialog, kRefPhotoDialogZ);
    dialog->show(kPadShowType);
}

ColoringRefPhotoDialog* ColoringScene::getRefPhotoDialog() const {
    if (!uiRenderLayer) {
        return nullptr;
    }
    eng::Array* children = uiRenderLayer->getChildren();
    for (unsigned i = 0; children && i < children->count(); ++i) {
        if (auto* dialog = dynamic_cast<ColoringRefPhotoDialog*>(children->objectAtIndex(i))) {
            return dialog;
        }
    }
    return nullptr;
}

void ColoringScene::onRefPhotoCallback(const std::string& file, bool locked, bool underCanvas) {
    if (!refPhoto) {
        // An empty answer before a photo exists has nothing to clear, so no node is created for
        // it.
        if (file.empty() || !uiLayer) {
            return;
        }
        refPhoto = ColoringRefPhoto::create(kRefPhotoTouchPriority);
        if (!refPhoto) {
            return;
        }
        refPhoto->setOnDblClick([this](eng::Node*, eng::Touch*) { showRefPhotoDialog(true); });
        uiLayer->addChild(refPhoto, 0);
    }
    if (!refPhoto->loadPhoto(file, locked)) {
        return;
    }
    if (!paintCopySprite) {
        return;
    }
    // The photo node is hidden, not removed, so a later choice reuses it together with its
    // double-click handler.
    if (file.empty()) {
        refPhoto->setVisible(false);
        loadPaintCopySprite2(getDefRefPhotoFileName(), false);
        return;
    }
    refPhoto->setIsUnderCanvas(underCanvas);
    // The photo appears in one place at a time: floating, or under the canvas through the copy
    // sprite.
    refPhoto->setVisible(!underCanvas);
    if (underCanvas) {
        loadPaintCopySprite2(file, true);
    } else {
        loadPaintCopySprite2(getDefRefPhotoFileName(), false);
    }
}

std::string ColoringScene::getDefRefPhotoFileName() {
    if (!isPaintCopy && !isPaintCopy2 && !isPhotoPaint) {
        return "";
    }
    std::string file = Common::getImportFileName(s_coloringNo);
    // This test comes first, so a picture that also has isPhotoPaint set gets the "copydraw"
    // suffix, not "photo".
    if (isServerMakeCopy2AndCollPaint()) {
        file = TZUtils::addFileSuffixIfNotExistSwapPngJpg(file, "_", "copydraw", nullptr, false);
    } else if (isPhotoPaint) {
        file = TZUtils::addFileSuffix(file, "_", "photo", "jpg", false);
    }
    // A name without a file on disk becomes empty, so callers get a usable path or nothing.
    return TZUtils::fileExists(file) ? file : std::string();
}
