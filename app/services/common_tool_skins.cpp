// Common's gallery ids, saved-picture markers, tool skin and dialog images.

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"

#include "engine/core/dictionary.h"
#include "engine/core/locale.h"
#include "engine/core/string_object.h"
#include "engine/io/plist.h"
#include "engine/io/user_default.h"

namespace {

constexpr const char* kSkinNumberKey = "skinForToolsNo";
constexpr const char* kBuiltInSkin = "imgs/coloring/toolbar/bottom/maintools.png";
constexpr int kNumberDigits = 3;

// A missing file, a missing key and any value other than 1 all count as not set, so pictures saved
// without the marker need no special handling.
bool archiveFlag(int number, const char* key) {
    eng::Dictionary* info = Common::getArchivePlist(number);
    const eng::String* value = info ? info->valueForKey(key) : nullptr;
    return value && eng::parseLeadingInt(value->str().c_str()) == 1;
}

} // namespace

std::string Common::getHomeBgServerPicId() {
    return TZUtils::getPlatformKeyValue("homeBgId", "2217483");
}

int Common::getHomeBgServerPicIdInt() {
    return eng::parseLeadingInt(getHomeBgServerPicId().c_str());
}

std::string Common::getSkinToolsServerPicId() {
    return TZUtils::getPlatformKeyValue("skinToolsId", "1892481");
}

int Common::getSkinToolsServerPicIdInt() {
    return eng::parseLeadingInt(getSkinToolsServerPicId().c_str());
}

eng::Dictionary* Common::getArchivePlist(int number) {
    const std::string path = TZUtils::getWritableFolderPath("saved") + "/" +
                             TZUtils::createFileName("", number, kNumberDigits, ".plist");
    if (!TZUtils::fileExists(path)) {
        return nullptr;
    }
    // The cast gives null when the file's root isn't a dictionary, so null can mean either a
    // missing or an unsuitable file. Callers have to test for it, as archiveFlag() does.
    return dynamic_cast<eng::Dictionary*>(eng::readPlistFile(path));
}

bool Common::isSkinForToolsArchive(int number) {
    return archiveFlag(number, "isSkinTools");
}

bool Common::isHomeBgArchive(int number) {
    return archiveFlag(number, "isHomeBg");
}

int Common::getSkinForToolsUsedArchiveNo() {
    // -1 means that no saved or imported picture is in use as the skin.
    return eng::UserDefault::getInstance()->getIntegerForKey(kSkinNumberKey, -1);
}

void Common::setSkinForToolsUsedArchiveNo(int number) {
    eng::UserDefault* defaults = eng::UserDefault::getInstance();
    defaults->setIntegerForKey(kSkinNumberKey, number);
    defaults->flush();
}

// The name is fixed, so there is one custom skin at a time and a new one takes the place of the
// last.
std::string Common::getSkinForToolsUsedCustomizeFileName() {
    return TZUtils::getWritableFolderPath("saved") + "/maintools.png";
}

std::string Common::getSkinForToolsFileName() {
    const std::string custom = getSkinForToolsUsedCustomizeFileName();
    // The presence of the file decides which skin is shown. The stored number plays no part here,
    // it just records where the skin came from.
    return TZUtils::fileExists(custom) ? custom : std::string(kBuiltInSkin);
}

void Common::useDefaultSkinForTools() {
    // Both steps are needed: deleting the file brings back the built-in skin, and -1 stops the old
    // picture from being reported as the one in use.
    TZUtils::deleteFile(getSkinForToolsUsedCustomizeFileName());
    setSkinForToolsUsedArchiveNo(-1);
}

std::string Common::getImportFileName(int number) {
    return TZUtils::getWritableFolderPath("import") + "/" +
           TZUtils::createFileName("", number, kNumberDigits, ".png");
}

// The picture is copied, so the skin doesn't depend on the import file afterwards. The number is
// stored after the copy has succeeded, and on failure it keeps its earlier value.
bool Common::useImportImageAsSkinForTools(int number) {
    const std::string imported = getImportFileName(number);
    if (!TZUtils::fileExists(imported) ||
        !TZUtils::copyFile(imported, getSkinForToolsUsedCustomizeFileName())) {
        return false;
    }
    setSkinForToolsUsedArchiveNo(number);
    return true;
}

std::string Common::getDialogTopFileName() {
    return std::string("imgs/coloring/color/") +
           (UI_BG_WHITE ? "colorpadtop_9sprite_white.png" : "colorpadtop_9sprite.png");
}

std::string Common::getDialogBottomFileName() {
    return std::string("imgs/coloring/color/") +
           (UI_BG_WHITE ? "colorpadbottom_9sprite_white.png" : "colorpadbottom_9sprite.png");
}

// The two slider images swap roles with the background: on white this is slider_light2 and the
// light part slider_gray, otherwise the reverse. Change this method and
// getDialogSliderLightFileName() together, or both parts may end up with the same image.
std::string Common::getDialogSliderFileName() {
    return UI_BG_WHITE ? "imgs/common/slider_light2.png" : "imgs/common/slider_gray.png";
}

std::string Common::getDialogSliderLightFileName() {
    return UI_BG_WHITE ? "imgs/common/slider_gray.png" : "imgs/common/slider_light2.png";
}

std::string Common::getDialogSliderButtonFileName() {
    return "imgs/common/slider_white.png";
}
