#pragma once
// ColoringRefPhotoDialog: the reference-photo library of "saved/refphoto/" in the writable
// folder as a panel of thumbnails, four to a row: photos added through the platform's photo
// picker (copied under a free "%d.jpg" with a thumbnail beside it, listed in "refphoto.plist"
// {"files": [...]}), deleted by moving the last entry into the hole, a picture's default photo
// leading the list and never deleted; the "Lock" switch and, for paint copies of the second
// kind, "Under the Canvas". Choosing a thumbnail hands its photo to the callback; choosing it
// again hands none.
//
// The index is outside input: an entry is used only as a plain file name inside the library
// folder, so an entry with a "/" or "..", or an absolute one, is skipped and never opened or
// deleted. A picked file is decoded after the copy; one that gives no picture is removed again
// and nothing is added. The photo the user picked is only read.

#include "toolkit/dialogs/rq_modal_dialog.h"

#include "engine/core/ref.h"

#include <functional>
#include <string>
#include <vector>

namespace eng {
class Dictionary;
class Touch;
} // namespace eng

class TZLayerPList;
class TZScrollLayer;
class TZSprite;

class ColoringRefPhotoDialog : public RQModalDialog {
public:
    // (photo, empty for none; locked; under the canvas)
    using Callback = std::function<void(const std::string& file, bool locked, bool underCanvas)>;

    static constexpr int kPhotoListTag = 578;
    static constexpr int kLockSwitchTag = 579;
    static constexpr int kSelectedMarkTag = 580;
    static constexpr int kUnderSwitchTag = 581;
    static constexpr int kPickerTag = 7707;
    static constexpr int kTouchPriority = -128;
    static constexpr int kButtonTouchPriority = -131;
    static constexpr int kThumbnailTouchPriority = -129;
    static constexpr float kPanelWidth = 479;
    static constexpr float kPanelHeight = 457;
    static constexpr float kRowHeight = 148;
    static constexpr float kThumbnailWidth = 100;
    static constexpr float kThumbnailHeight = 133;
    // The largest side of a thumbnail file.
    static constexpr int kThumbnailSide = 128;
    static constexpr int kNameTries = 100;
    static constexpr const char* kLayoutFile = "imgs/coloring/refphoto_layout.plist";
    static constexpr const char* kSelectedFile = "imgs/common/selected.png";
    static constexpr const char* kIndexName = "refphoto.plist";

    // The number is not used. Null when init fails.
    static ColoringRefPhotoDialog* create(int number, const std::string& defaultPhoto, bool locked,
                                          const std::string& showingFile, const Callback& callback,
                                          bool showUnderSwitch, bool underCanvas);
    using RQModalDialog::init;
    virtual bool init(int number, const std::string& defaultPhoto, bool locked,
                      const std::string& showingFile, const Callback& callback,
                      bool showUnderSwitch, bool underCanvas);
    // The list goes and the textures no longer in use are purged.
    void doEventWillRemove() override;

    // The list built again, scrolled where the old one was, `selectFile`'s thumbnail marked.
    void refreshScroll(const std::string& selectFile);
    // The library folder, with a trailing "/", created when missing.
    static std::string getRefPhotoFilePath();
    static std::string getRefPhotoPlistFileName();
    // The index; an empty dictionary when it is missing or unreadable.
    static eng::Ref<eng::Dictionary> getRefPhotoDict();
    // The index's entries that are plain file names of the library (in their order, with the
    // number each has in "files").
    static std::vector<std::pair<int, std::string>> getRefPhotoFiles(eng::Dictionary* dict);
    // Copies the picked file into the library, indexes it, makes its thumbnail and shows it.
    bool addRefPhoto(const std::string& file);
    // The selected library photo deleted; false for the default photo or nothing valid.
    bool deleteRefPhoto(TZSprite* sprite);
    // The callback with the photo of a thumbnail file (empty: none) and the switches.
    void callbackShowThisImageFile(const std::string& file);
    void onRefPhotoClick(eng::Node* node, eng::Touch* touch);
    void onSwitchLockClick();
    void onButtonClick(eng::Node* node, eng::Touch* touch);
    // The picker's answer (tag 7707): the path of the picked photo.
    void onActionCallback(int tag, const char* reply);

    void setSpriteSelected(TZSprite* sprite, bool selected);
    void clearAllSpriteSelected();
    static bool isSpriteSelected(TZSprite* sprite);
    TZSprite* getSelectedSprite();
    TZLayerPList* getPanel() const { return m_panel; }
    TZScrollLayer* getPhotoList() const;
    // The thumbnails of the list in entry order.
    std::vector<TZSprite*> getThumbnails() const;
    const std::string& getDefaultPhoto() const { return m_defaultPhoto; }

private:
    void attachEvent(const std::string& name);
    // The photo of a thumbnail file: the part from the last "RP" on removed.
    static std::string photoOfThumbnail(const std::string& file);
    static bool writeRefPhotoDict(eng::Dictionary* dict);
    // The photo fitted into 128 x 128, without alpha; false when it cannot be made.
    static bool makeThumbnail(const std::string& photo, const std::string& thumbnail);
    bool switchOn(int tag) const;

    Callback m_callback;
    std::string m_defaultPhoto;
    bool m_showUnderSwitch = false;
    bool m_underCanvas = false;
    TZLayerPList* m_panel = nullptr;
};
