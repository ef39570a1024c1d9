/*
 * Keeps a folder of reference photos with an index file and shows them as a scrolling grid of
 * thumbnails in a modal panel. init builds the panel and calls refreshScroll, which numbers the
 * photos; the numbers are kept as sprite tags and lead deleteRefPhoto back to the index entry.
 * Clicks, switches, adding and deleting report through callbackShowThisImageFile. The selection
 * has no field of its own: it is the mark child on a thumbnail, so rebuilding the list drops it
 * unless a file is passed in.
 */
#include "coloring/panels/coloring_ref_photo_dialog.h"

#include "app/base/app_globals.h"
#include "app/codecs/image_size.h"
#include "app/utils/tz_utils.h"
#include "paint/tz_graphics.h"
#include "toolkit/bars/coloring_common.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/lists/tz_v_scroll_layer.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_switch.h"

#include "engine/core/array.h"
#include "engine/core/dictionary.h"
#include "engine/core/log.h"
#include "engine/core/string_object.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/input/touch.h"
#include "engine/io/file_utils.h"
#include "engine/text/label_ttf.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRandomNameRange = 9999999;
constexpr int kDragBand = 15;
constexpr float kTextSize = 40;
constexpr float kTextScale = 0.5f;
constexpr float kSwitchScale = 0.5f;
constexpr float kLockLabelRight = 70;
constexpr float kSwitchGap = 10;
constexpr float kUnderLabelX = 10;
constexpr float kMarkInset = 5;
constexpr float kMarkScale = 0.78f;
// The centres of the four columns, 115 apart. refreshScroll starts a new row after four pictures,
// so the number of entries and that limit must change together.
constexpr float kThumbnailX[] = {66, 181, 296, 411};
// thumbnailOf puts the separator in and photoOfThumbnail takes it out again, so both must use the
// same one. A changed value would also no longer find the thumbnails already on disk.
constexpr const char* kThumbnailSeparator = "RP";
constexpr const char* kThumbnailSuffix = "thumb";

// An index entry is used only as a file name inside the library folder.
bool isPlainFileName(const std::string& name) {
    // "12.jpg" passes; "a/b.jpg", "." and "a..b.jpg" do not. The name is later joined to the
    // folder for reading and for deleting, so it must not lead out of it.
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != ".." &&
           name.find("..") == std::string::npos;
}

std::string thumbnailOf(const std::string& photo) {
    return TZUtils::addFileSuffix(photo, kThumbnailSeparator, kThumbnailSuffix, nullptr, true);
}

eng::LabelTTF* makeLabel(const char* text, const eng::Point& anchor) {
    // The text is made at size 40 and shown at half scale, so it appears as size 20. Code that
    // places something beside it must use the bounding box, not the content size.
    eng::LabelTTF* label = eng::LabelTTF::create(text, "", kTextSize);
    if (label) {
        label->setScale(kTextScale);
        label->setColor(UI_COLOR);
        label->setAnchorPoint(anchor);
    }
    return label;
}

} // namespace

ColoringRefPhotoDialog* ColoringRefPhotoDialog::create(int number, const std::string& defaultPhoto,
                                                       bool locked, const std::string& showingFile,
                                                       const Callback& callback,
                                                       bool showUnderSwitch, bool underCanvas) {
    return eng::create<ColoringRefPhotoDialog>(number, defaultPhoto, locked, showingFile, callback,
                                               showUnderSwitch, underCanvas);
}

// The number is not used. A missing layout or a failing base init makes the whole dialog fail,
// while a missing button, label or switch only leaves that part out.
bool ColoringRefPhotoDialog::init(int, const std::string& defaultPhoto, bool locked,
                                  const std::string& showingFile, const Callback& callback,
                                  bool showUnderSwitch, bool underCanvas) {
    TZLayerPList* panel = TZLayerPList::create(kLayoutFile);
    if (!panel) {
        eng::log("reference photos: the layout %s cannot be loaded", kLayoutFile);
        return false;
    }
    // Set before the calls below, since attachEvent and refreshScroll work on m_panel.
    m_panel = panel;
    m_callback = callback;
    m_defaultPhoto = defaultPhoto;
    m_showUnderSwitch = showUnderSwitch;
    m_underCanvas = underCanvas;
    ColoringCommon::setColorPadMediumLayerBg(panel, 0, false, static_cast<int>(kPanelWidth),
                                             static_cast<int>(kPanelHeight), kDragBand);
    attachEvent("add");
    attachEvent("del");
    TZSprite* add = panel->getSubSpriteByKey("add");
    // The labels and switches line up with the add button; without that button a quarter of the
    // row height stands in.
    const float rowY = add ? add->getPositionY() : kRowHeight / 4;

    if (eng::LabelTTF* label = makeLabel(s_isChina ? "锁定"
                                         : s_isJap ? "ロック"
                                                   : "Lock",
                                         eng::Point(1, 0.5f))) {
        // The label is anchored at its right end, so a longer translation grows to the left and
        // the switch after it stays in place.
        label->setPosition(std::floor(kPanelWidth - kLockLabelRight), std::floor(rowY));
        panel->addChild(label, 1);
        if (MySwitch* lock = MySwitch::create(UI_BG_WHITE, locked)) {
            lock->setScale(kSwitchScale);
            lock->setAnchorPoint(eng::Point(0, 0.5f));
            lock->setPosition(label->getPositionX() + kSwitchGap, label->getPositionY());
            lock->setTouchPriorityInfo(kButtonTouchPriority, true, true, false, false, false);
            // The new value is ignored here, because the handler reads the switches itself when it
            // reports. The under-canvas switch shares that handler.
            lock->setOnValueChangedCallback([this](eng::Node*, bool) { onSwitchLockClick(); });
            panel->addChild(lock, 1, kLockSwitchTag);
        }
    }
    if (showUnderSwitch) {
        if (eng::LabelTTF* label = makeLabel(s_isChina ? "在画布\n下面"
                                             : s_isJap ? "キャンバス\nの下"
                                                       : "Under the\nCanvas",
                                             eng::Point(0, 0.5f))) {
            label->setPosition(kUnderLabelX, rowY);
            panel->addChild(label, 1);
            if (MySwitch* under = MySwitch::create(UI_BG_WHITE, underCanvas)) {
                under->setScale(kSwitchScale);
                under->setAnchorPoint(eng::Point(0, 0.5f));
                // This label grows to the right with its text, so the switch is placed from its
                // scaled bounding box and not at a fixed x.
                under->setPosition(label->boundingBox().getMaxX() + kSwitchGap, rowY);
                under->setTouchPriorityInfo(kButtonTouchPriority, true, true, false, false, false);
                under->setOnValueChangedCallback([this](eng::Node*, bool) { onSwitchLockClick(); });
                panel->addChild(under, 1, kUnderSwitchTag);
            }
        }
    }
    // Marks the photo that shows already without calling the callback, so opening the dialog
    // reports nothing.
    refreshScroll(showingFile);
    // The panel is complete before the dialog takes it in, as the dialog keeps its place and
    // the enabled state of everything in it.
    if (!RQModalDialog::init(panel)) {
        return false;
    }
    touchPriority = kTouchPriority;
    setOnClickOutsideAutoClose(true, true);
    return true;
}

void ColoringRefPhotoDialog::attachEvent(const std::string& name) {
    TZSprite* button = m_panel->getSubSpriteByKey(name);
    if (!button) {
        eng::log("reference photos: the layout has no \"%s\"", name.c_str());
        return;
    }
    button->setColor(UI_COLOR);
    button->setTouchPriorityInfo(kButtonTouchPriority, true, true, false, false, false);
    button->setOnClick([this](eng::Node* node, eng::Touch* touch) { onButtonClick(node, touch); });
}

void ColoringRefPhotoDialog::doEventWillRemove() {
    RQModalDialog::doEventWillRemove();
    // The list goes first because its sprites still hold the thumbnail textures; the purge below
    // would otherwise find them in use and keep them.
    if (TZScrollLayer* list = getPhotoList()) {
        list->removeFromParent();
    }
    eng::TextureCache::getInstance()->removeUnusedTextures();
}

std::string ColoringRefPhotoDialog::getRefPhotoFilePath() {
    const std::string folder = TZUtils::getWritableFolderPath("saved") + "/refphoto";
    // Runs on each call, so code that takes the path from here can write to the folder without
    // making it first. The returned path ends in a slash, and a file name is appended directly.
    TZUtils::checkAndMakeDirs(folder);
    return folder + "/";
}

std::string ColoringRefPhotoDialog::getRefPhotoPlistFileName() {
    return getRefPhotoFilePath() + kIndexName;
}

eng::Ref<eng::Dictionary> ColoringRefPhotoDialog::getRefPhotoDict() {
    const std::string path = getRefPhotoPlistFileName();
    eng::Dictionary* dict =
        TZUtils::fileExists(path) ? eng::Dictionary::createWithContentsOfFile(path) : nullptr;
    // Never null: a missing or unreadable index gives an empty dictionary. The Ref holds its own
    // reference, so the dictionary stays alive for as long as the caller keeps it.
    return eng::retained(dict ? dict : eng::Dictionary::create());
}

// Pairs each usable name with its place in the stored array, not with its place in the result. The
// entries "1.jpg", "../x" and "7.jpg" give 0 and 2. deleteRefPhoto needs these raw places to find
// the entry again.
std::vector<std::pair<int, std::string>>
ColoringRefPhotoDialog::getRefPhotoFiles(eng::Dictionary* dict) {
    std::vector<std::pair<int, std::string>> files;
    // A null dictionary, a missing key or a value of another type ends in an empty result.
    auto* array = dict ? dynamic_cast<eng::Array*>(dict->objectForKey("files")) : nullptr;
    for (unsigned i = 0; array && i < array->count(); ++i) {
        auto* name = dynamic_cast<eng::String*>(array->objectAtIndex(i));
        if (!name || !isPlainFileName(name->str())) {
            eng::log("reference photos: index entry %u is not a file of the library, skipped", i);
            continue;
        }
        files.emplace_back(static_cast<int>(i), name->str());
    }
    return files;
}

bool ColoringRefPhotoDialog::writeRefPhotoDict(eng::Dictionary* dict) {
    if (!eng::FileUtils::getInstance()->writeToFile(dict, getRefPhotoPlistFileName())) {
        eng::log("reference photos: the index could not be written");
        return false;
    }
    return true;
}

TZScrollLayer* ColoringRefPhotoDialog::getPhotoList() const {
    return m_panel ? dynamic_cast<TZScrollLayer*>(m_panel->getChildByTag(kPhotoListTag)) : nullptr;
}

// Walks from the list through the items to the sprites directly inside each row. Selection marks
// sit one level deeper, as children of a thumbnail, so they are not collected.
std::vector<TZSprite*> ColoringRefPhotoDialog::getThumbnails() const {
    std::vector<TZSprite*> thumbnails;
    TZScrollLayer* list = getPhotoList();
    for (int i = 0; list && i < list->getItemCount(); ++i) {
        TZScrollItem* item = list->getItem(i);
        eng::Node* row = item ? item->getContentNode() : nullptr;
        if (!row) {
            continue;
        }
        eng::Array* children = row->getChildren();
        for (unsigned c = 0; children && c < children->count(); ++c) {
            if (auto* sprite = dynamic_cast<TZSprite*>(children->objectAtIndex(c))) {
                thumbnails.push_back(sprite);
            }
        }
    }
    // Orders by photo number, so that the result does not depend on the order of a row's children.
    std::sort(thumbnails.begin(), thumbnails.end(),
              [](TZSprite* a, TZSprite* b) { return a->getTag() < b->getTag(); });
    return thumbnails;
}

std::string ColoringRefPhotoDialog::photoOfThumbnail(const std::string& file) {
    return TZUtils::removeFileSuffix(file, kThumbnailSeparator);
}

void ColoringRefPhotoDialog::refreshScroll(const std::string& selectFile) {
    // The old list's position is carried over to the new one, so adding or deleting a photo does
    // not jump back to the start.
    float position = 0;
    if (TZScrollLayer* old = getPhotoList()) {
        position = old->getPositionY();
        old->removeFromParent();
    }
    std::vector<std::string> entries;
    if (!m_defaultPhoto.empty()) {
        if (TZUtils::fileExists(m_defaultPhoto)) {
            entries.push_back(m_defaultPhoto);
        } else {
            // Forgetting a missing default photo matters beyond drawing: deleteRefPhoto shifts its
            // numbers by one exactly when m_defaultPhoto is set, so the field must agree with the
            // tags given below.
            m_defaultPhoto.clear();
        }
    }
    const std::string folder = getRefPhotoFilePath();
    eng::Ref<eng::Dictionary> dict = getRefPhotoDict();
    // Entries keep their numbers: the index's, after the default photo.
    const int first = static_cast<int>(entries.size());
    std::vector<std::pair<int, std::string>> numbered;
    if (first > 0) {
        numbered.emplace_back(0, m_defaultPhoto);
    }
    for (const auto& [index, name] : getRefPhotoFiles(dict.get())) {
        // With a default photo, index entry 2 gets the number 3; without one it stays 2.
        numbered.emplace_back(first + index, folder + name);
    }

    eng::Rect* rectPointer = m_panel->getRectByKey("rect");
    const eng::Rect rect = rectPointer ? *rectPointer : eng::Rect(0, 0, kPanelWidth, kPanelHeight);
    eng::Array* rows = eng::Array::create();
    TZLayer* row = nullptr;
    int inRow = 0;
    for (const auto& [number, photo] : numbered) {
        // An index entry whose file is gone is passed over but still uses up its number, so the
        // tags after it keep matching the index.
        if (!TZUtils::fileExists(photo)) {
            continue;
        }
        const std::string thumbnail = thumbnailOf(photo);
        // The full photo stands in when no thumbnail was written, so the sprite's file name can be
        // either of the two.
        TZSprite* sprite = TZSprite::create(TZUtils::fileExists(thumbnail) ? thumbnail : photo);
        eng::Texture2D* texture = sprite ? sprite->getTexture() : nullptr;
        const eng::Size size = texture ? texture->getContentSize() : eng::Size();
        // Tested before a row is opened, so a skipped picture leaves no gap in the grid and no
        // empty row, and the scale below does not divide by zero.
        if (size.width < 1 || size.height < 1) {
            eng::log("reference photos: %s gives no picture, skipped", photo.c_str());
            continue;
        }
        // The first picture and then each fifth one open a row: nine pictures make rows of 4, 4
        // and 1, the ninth at x 66.
        if (!row || inRow == 4) {
            row = TZLayer::create();
            row->setAnchorPoint(eng::Point(0, 0));
            row->setContentSize(eng::Size(rect.size.width, kRowHeight));
            rows->addObject(TZScrollItem::create(row, rect.size.width, kRowHeight));
            inRow = 0;
        }
        // The smaller ratio wins, so the whole picture fits its cell without distortion. Small
        // pictures are enlarged.
        sprite->setScale(std::min(kThumbnailWidth / size.width, kThumbnailHeight / size.height));
        sprite->setPosition(kThumbnailX[inRow], kRowHeight / 2);
        sprite->setTouchPriorityInfo(kThumbnailTouchPriority, false, true, false, false, false);
        sprite->noClickMoveEffect();
        sprite->setOnClick(
            [this](eng::Node* node, eng::Touch* touch) { onRefPhotoClick(node, touch); });
        // The number goes in as the tag, which deleteRefPhoto and the sorting in getThumbnails
        // read back.
        row->addChild(sprite, 0, number);
        // An exact comparison of paths, so the caller must pass the photo's own path as it is
        // built here, not the thumbnail's.
        if (!selectFile.empty() && photo == selectFile) {
            setSpriteSelected(sprite, true);
        }
        ++inRow;
    }
    TZVScrollLayer* list = TZVScrollLayer::create();
    list->setTouchPriorityInfo(kTouchPriority, true, false, true, false, false);
    list->initWithItems(rows, rect, nullptr, false, nullptr, nullptr, 255, eng::kWhite3B, false,
                        false, true, 0, false, nullptr);
    list->pageMode = false;
    list->setPositionY(position);
    // Added under the tag that getPhotoList looks for, even with no rows. The old list was removed
    // at the start, so the tag stays unique.
    m_panel->addChild(list, 1, kPhotoListTag);
}

void ColoringRefPhotoDialog::setSpriteSelected(TZSprite* sprite, bool selected) {
    if (!sprite) {
        return;
    }
    // An old mark goes away in either case, so selecting a thumbnail twice does not stack marks.
    if (eng::Node* mark = sprite->getChildByTag(kSelectedMarkTag)) {
        mark->removeFromParent();
    }
    if (!selected) {
        return;
    }
    if (TZSprite* mark = TZSprite::create(kSelectedFile)) {
        mark->setAnchorPoint(eng::Point(1, 0));
        mark->setPosition(sprite->getContentSize().width - kMarkInset, kMarkInset);
        // A child is scaled along with its parent, and the division cancels that: on a thumbnail
        // at 0.25 the mark gets 3.12 and shows at 0.78. The lower bound prevents a division by
        // zero.
        mark->setScale(kMarkScale / std::max(0.001f, sprite->getScale()));
        mark->setAutoRegisterTouchDelegate(false, false);
        sprite->addChild(mark, 1, kSelectedMarkTag);
    }
}

void ColoringRefPhotoDialog::clearAllSpriteSelected() {
    for (TZSprite* sprite : getThumbnails()) {
        setSpriteSelected(sprite, false);
    }
}

bool ColoringRefPhotoDialog::isSpriteSelected(TZSprite* sprite) {
    // The mark is the only record of the selection. If its picture cannot be loaded, a clicked
    // thumbnail is still reported but does not count as selected, so a later delete does not find
    // it.
    return sprite && sprite->getChildByTag(kSelectedMarkTag);
}

TZSprite* ColoringRefPhotoDialog::getSelectedSprite() {
    for (TZSprite* sprite : getThumbnails()) {
        if (isSpriteSelected(sprite)) {
            return sprite;
        }
    }
    return nullptr;
}

bool ColoringRefPhotoDialog::switchOn(int tag) const {
    auto* control = m_panel ? dynamic_cast<MySwitch*>(m_panel->getChildByTag(tag)) : nullptr;
    // A switch that was not created counts as off.
    return control && control->isSwitchOn();
}

void ColoringRefPhotoDialog::callbackShowThisImageFile(const std::string& file) {
    if (!m_callback) {
        return;
    }
    // An empty name means that no photo is to show; both flags are then false, whatever the
    // switches say.
    if (file.empty()) {
        m_callback("", false, false);
        return;
    }
    // The name from a sprite may be the thumbnail's, so it is turned into the photo's before it
    // goes out.
    m_callback(photoOfThumbnail(file), switchOn(kLockSwitchTag),
               m_showUnderSwitch && switchOn(kUnderSwitchTag));
}

void ColoringRefPhotoDialog::onRefPhotoClick(eng::Node* node, eng::Touch* touch) {
    auto* sprite = dynamic_cast<TZSprite*>(node);
    TZScrollLayer* list = getPhotoList();
    if (!sprite || !list) {
        return;
    }
    // Rows scrolled out of the list's window still have sprites there, so a click outside the
    // window is dropped. The list is a child of the panel, so the point is converted to the
    // panel's coordinates. A call without a touch skips the test.
    if (touch &&
        !list->getScrollRect().containsPoint(m_panel->convertToNodeSpace(touch->getLocation()))) {
        return;
    }
    // Must be read before the marks are cleared. A click on the selected thumbnail then deselects
    // it and reports no photo; a click on another one moves the selection.
    const bool wasSelected = isSpriteSelected(sprite);
    clearAllSpriteSelected();
    if (wasSelected) {
        callbackShowThisImageFile("");
    } else {
        setSpriteSelected(sprite, true);
        callbackShowThisImageFile(sprite->getSpriteFileName());
    }
}

void ColoringRefPhotoDialog::onSwitchLockClick() {
    // With nothing selected there is nothing to report; the new switch state is picked up at the
    // next selection.
    if (TZSprite* selected = getSelectedSprite()) {
        callbackShowThisImageFile(selected->getSpriteFileName());
    }
}

void ColoringRefPhotoDialog::onButtonClick(eng::Node* node, eng::Touch*) {
    // A button missing from the layout is looked up as null, so a null node would match it below.
    if (!node || !m_panel) {
        return;
    }
    if (node == m_panel->getSubSpriteByKey("add")) {
        // The picked file comes back through onActionCallback under kPickerTag, and nothing is
        // added before that. The picker is handed this dialog as the target.
        TZUtils::showARCamera(kPickerTag, "", false, false, true, false, this,
                              actioncallback_selector(ColoringRefPhotoDialog::onActionCallback),
                              false, "");
    } else if (node == m_panel->getSubSpriteByKey("del")) {
        deleteRefPhoto(getSelectedSprite());
    }
}

void ColoringRefPhotoDialog::onActionCallback(int tag, const char* reply) {
    if (tag != kPickerTag) {
        return;
    }
    const std::string file = reply ? reply : "";
    // A null reply and an empty one are treated alike, and the library stays as it is.
    if (file.empty()) {
        eng::log("reference photos: no photo picked");
        return;
    }
    addRefPhoto(file);
}

bool ColoringRefPhotoDialog::makeThumbnail(const std::string& photo, const std::string& thumbnail) {
    TZSprite* sprite = TZSprite::create(photo);
    eng::Texture2D* texture = sprite ? sprite->getTexture() : nullptr;
    const eng::Size size = texture ? texture->getContentSize() : eng::Size();
    if (size.width < 1 || size.height < 1) {
        return false;
    }
    // Fits the longer side to kThumbnailSide: an 800 by 400 photo comes out at the full side by
    // half of it. For a very long, thin photo the short side can truncate to 0, which the lower
    // bound of 1 below prevents.
    const float factor = std::min(static_cast<float>(kThumbnailSide) / size.width,
                                  static_cast<float>(kThumbnailSide) / size.height);
    eng::Ref<eng::Image> image = eng::adopted(TZGraphics::renderNodeByMipmap(
        sprite, std::max(1, static_cast<int>(size.width * factor)),
        std::max(1, static_cast<int>(size.height * factor)), nullptr, nullptr, 0));
    if (!image || !image->saveToFile(thumbnail, true)) {
        // A half-written file must not stay, because refreshScroll prefers a thumbnail that exists
        // over the photo.
        TZUtils::deleteFile(thumbnail);
        eng::log("reference photos: no thumbnail for %s", photo.c_str());
        return false;
    }
    return true;
}

// Copies first, then checks the copy, then enters it in the index. Each failure undoes the steps
// before it, so the index does not name a file that is missing and no copy stays behind without an
// entry. The file passed in is left untouched.
bool ColoringRefPhotoDialog::addRefPhoto(const std::string& file) {
    const std::string folder = getRefPhotoFilePath();
    std::string name;
    for (int attempt = 0; attempt < kNameTries && name.empty(); ++attempt) {
        const std::string candidate = std::to_string(TZUtils::randomInt(kRandomNameRange)) + ".jpg";
        // An existing photo is not overwritten: a taken number costs one try, and after kNameTries
        // of them the method gives up.
        if (!TZUtils::fileExists(folder + candidate)) {
            name = candidate;
        }
    }
    if (name.empty()) {
        eng::log("reference photos: no free name after %d tries, nothing added", kNameTries);
        return false;
    }
    const std::string path = folder + name;
    if (!TZUtils::copyFile(file, path)) {
        eng::log("reference photos: %s could not be copied, nothing added", file.c_str());
        return false;
    }
    zvt::ImageSize probe;
    if (!probe.loadImage(path)) {
        TZUtils::deleteFile(path);
        eng::log("reference photos: %s is not a picture, nothing added", file.c_str());
        return false;
    }
    eng::Ref<eng::Dictionary> dict = getRefPhotoDict();
    auto* files = dynamic_cast<eng::Array*>(dict->objectForKey("files"));
    // A first photo, or an index without a usable array, starts a new one. It must be put into the
    // dictionary, or the name added below would not be written.
    if (!files) {
        files = eng::Array::create();
        dict->setObject(files, "files");
    }
    files->addObject(eng::String::create(name));
    if (!writeRefPhotoDict(dict.get())) {
        TZUtils::deleteFile(path);
        return false;
    }
    // The result is ignored on purpose of the fallback in refreshScroll, which shows the full
    // photo when there is no thumbnail. It has to run before that call to be used.
    makeThumbnail(path, thumbnailOf(path));
    refreshScroll(path);
    callbackShowThisImageFile(path);
    return true;
}

bool ColoringRefPhotoDialog::deleteRefPhoto(TZSprite* sprite) {
    if (!sprite) {
        return false;
    }
    // The tag is the number that refreshScroll gave: 0 is the default photo if there is one, and
    // the index entries follow. With a default photo, tag 3 means entry 2.
    const int number = sprite->getTag();
    const bool withDefault = !m_defaultPhoto.empty();
    if (withDefault && number == 0) {
        eng::log("reference photos: the picture's own photo is not deleted");
        return false;
    }
    const int index = withDefault ? number - 1 : number;
    eng::Ref<eng::Dictionary> dict = getRefPhotoDict();
    auto* files = dynamic_cast<eng::Array*>(dict->objectForKey("files"));
    // The index is read from disk again here, so the number is checked against what it holds now.
    if (!files || index < 0 || index >= static_cast<int>(files->count())) {
        return false;
    }
    auto* entry = dynamic_cast<eng::String*>(files->objectAtIndex(static_cast<unsigned>(index)));
    if (!entry || !isPlainFileName(entry->str())) {
        return false;
    }
    const std::string path = getRefPhotoFilePath() + entry->str();
    TZUtils::deleteFile(path);
    TZUtils::deleteFile(thumbnailOf(path));
    // The cache goes by file name, and addRefPhoto may draw the same number again later; a
    // leftover entry would then show the deleted picture.
    eng::TextureCache::getInstance()->removeTextureForKey(path);
    eng::TextureCache::getInstance()->removeTextureForKey(thumbnailOf(path));
    // Fills the gap with the last entry: deleting b from a, b, c, d leaves a, d, c. The order
    // changes, so the old tags are no longer valid and refreshScroll has to follow. The range
    // check above means that there is at least one entry.
    files->exchangeObjectAtIndex(static_cast<unsigned>(index), files->count() - 1);
    files->removeLastObject();
    // If writing fails, the old entry stays on disk, and refreshScroll passes over it because its
    // file is gone.
    writeRefPhotoDict(dict.get());
    refreshScroll("");
    // The rebuilt list has no selection, so the callback is told that no photo shows.
    callbackShowThisImageFile("");
    return true;
}
