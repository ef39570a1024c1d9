// Dialogs, pickers, URLs, sharing, files, rating, analytics, voice, notifications and screen
// recording: the wrappers that only write their parameter and send it.

#include "app/base/platform_format.h"
#include "app/utils/tz_utils.h"

#include "engine/core/log.h"
#include "engine/io/file_utils.h"

#include <cstdarg>

namespace {

// "|" between the pieces, each null piece empty.
std::string joinFields(std::initializer_list<const char*> fields) {
    // A null piece keeps its place: "a", null, "b" gives "a||b". A "|" inside a piece is not
    // escaped, which lets one argument carry several fields, as the button labels and items do.
    std::string joined;
    bool first = true;
    for (const char* field : fields) {
        if (!first) {
            joined += '|';
        }
        joined += platformText(field);
        first = false;
    }
    return joined;
}

} // namespace

void TZUtilsPlatform::showMessage(const char* text) {
    TZUtils::callaction_void_callback(kActionMessage, -1, text, nullptr, nullptr);
}

// The text goes out unchanged, so the caller joins title and message with "|" beforehand.
void TZUtilsPlatform::showMessage(const char* text, int tag, eng::Object* target,
                                  SEL_ActionCallback function) {
    TZUtils::callaction_void_callback(kActionMessage, tag, text, target, function);
}

void TZUtilsPlatform::showMessageYesNo(const char* text, int tag, eng::Object* target,
                                       SEL_ActionCallback function) {
    TZUtils::callaction_void_callback(kActionMessageYesNo, tag, text, target, function);
}

void TZUtilsPlatform::showMessage3Buttons(const char* text, int tag, eng::Object* target,
                                          SEL_ActionCallback function, bool flag) {
    // The flag becomes the last field, after however many buttons the text holds.
    const std::string parameter = platformText(text) + (flag ? "|_Y_" : "|_N_");
    TZUtils::callaction_void_callback(kActionMessage3Buttons, tag, parameter, target, function);
}

void TZUtilsPlatform::showMessage3Buttons(const char* title, const char* message,
                                          const char* buttons, int tag, eng::Object* target,
                                          SEL_ActionCallback function, bool flag) {
    // The labels arrive as one text with their own "|": "Save", "Keep it?" and "Yes|No" without
    // the flag give "Save|Keep it?|Yes|No|_N_". The joined text is a temporary that lives until
    // the call returns, so its c_str() stays valid that long.
    showMessage3Buttons(joinFields({title, message, buttons}).c_str(), tag, target, function, flag);
}

void TZUtilsPlatform::showMessageButtonItems(const char* text, int tag, eng::Object* target,
                                             SEL_ActionCallback function) {
    TZUtils::callaction_void_callback(kActionMessageButtonItems, tag, text, target, function);
}

void TZUtilsPlatform::showMessageButtonItems(const char* title, const char* items, int tag,
                                             eng::Object* target, SEL_ActionCallback function) {
    // Title "Pick" and items "A|B" give "Pick|A|B", where "A" is item 1.
    showMessageButtonItems(joinFields({title, items}).c_str(), tag, target, function);
}

void TZUtilsPlatform::showInputDialog(const char* title, const char* defaultText, int tag,
                                      eng::Object* target, SEL_ActionCallback function, char kind,
                                      int length, bool flag) {
    // The default text is last, so a "|" typed into it cannot shift the fields before it. Title
    // "Name", kind 'a', length 12, the flag set and default "Bob" give "Name|a|12|1|Bob".
    const std::string parameter = platformText(title) + '|' + kind + '|' + std::to_string(length) +
                                  '|' + platformFlag(flag) + '|' + platformText(defaultText);
    TZUtils::callaction_void_callback(kActionInputDialog, tag, parameter, target, function);
}

void TZUtilsPlatform::showWaitting(const char* title, const char* text, float seconds) {
    // Null texts still hold their places, so the seconds are the third field: two nulls and 3 give
    // "||3.0".
    TZUtils::callaction_void(kActionShowWaiting,
                             joinFields({title, text}) + eng::formatString("|%.1f", seconds));
}

void TZUtilsPlatform::hideWaitting() {
    TZUtils::callaction_void(kActionHideWaiting, "");
}

void TZUtilsPlatform::showARCamera(int tag, const char* text, bool flag1, bool flag2, bool flag3,
                                   bool flag4, eng::Object* target, SEL_ActionCallback function,
                                   bool flag5, const char* extra) {
    // flag5 comes after the receiver in the argument list but is sent right behind flag4, ahead of
    // extra.
    const std::string parameter =
        joinFields({text, platformFlag(flag1), platformFlag(flag2), platformFlag(flag3),
                    platformFlag(flag4), platformFlag(flag5), extra});
    TZUtils::callaction_void_callback(kActionCamera, tag, parameter, target, function);
}

void TZUtilsPlatform::selectPhotoFromDeviceAlbum(int tag, eng::Object* target,
                                                 SEL_ActionCallback function, bool flag) {
    // The comma keeps the word and its flag inside the single extra field. With the flag set, the
    // whole parameter is "|0|0|0|0|0|OPEN_ALBUM,1", starting with the empty text.
    const std::string extra = std::string("OPEN_ALBUM,") + platformFlag(flag);
    showARCamera(tag, "", false, false, false, false, target, function, false, extra.c_str());
}

void TZUtilsPlatform::selectPhotoFromDeviceCamera(int tag, eng::Object* target,
                                                  SEL_ActionCallback function, bool flag) {
    // Goes out under the same action code as the album picker; only the word in the extra field
    // tells the two apart.
    const std::string extra = std::string("OPEN_CAMERA,") + platformFlag(flag);
    showARCamera(tag, "", false, false, false, false, target, function, false, extra.c_str());
}

void TZUtilsPlatform::selectFileFromDevice(int tag, eng::Object* target,
                                           SEL_ActionCallback function) {
    TZUtils::callaction_void_callback(kActionSelectFile, tag, "", target, function);
}

void TZUtilsPlatform::openURL(const char* url) {
    TZUtils::callaction_void(kActionOpenURL, url);
}

// This and openAppStore both end in openURL, so the Java side sees a plain url request, and a
// change to openURL reaches all three.
void TZUtilsPlatform::openRate(const char* url) {
    openURL(url);
}

void TZUtilsPlatform::openAppStore(const char*, const char* url) {
    openURL(url);
}

void TZUtilsPlatform::openURLInInnerWebView(const char* url, bool flag1, bool flag2) {
    TZUtils::callaction_void(kActionInnerWebView,
                             joinFields({url, platformFlag(flag1), platformFlag(flag2)}));
}

void TZUtilsPlatform::openInnerWebViewLastInstance(bool flag1, bool flag2) {
    // The word stands in the url field, so true and false give "useLastInst|1|0".
    openURLInInnerWebView("useLastInst", flag1, flag2);
}

void TZUtilsPlatform::releaseInnerWebView() {
    TZUtils::callaction_void(kActionReleaseInnerWebView, "");
}

void TZUtilsPlatform::sendEMail(const char* recipient, const char* subject, const char* c,
                                const char* d) {
    // All four fields are written even when some are null, so a missing one does not move those
    // after it.
    TZUtils::callaction_void(kActionSendEMail, joinFields({recipient, subject, c, d}));
}

void TZUtilsPlatform::facebookUploadPhoto(const char* path, const char* text, const char* title) {
    // The sending order differs from the argument order: the title goes first. A path "p" alone
    // gives "|p|".
    TZUtils::callaction_void(kActionShare, joinFields({title, path, text}));
}

std::string TZUtilsPlatform::getAndroidSDCardFolderPath(const char* name) {
    return TZUtils::callaction_retstr(kActionSDCardFolder, name);
}

void TZUtilsPlatform::copyAndroidAssetsFile(const char* source, const char* destination) {
    TZUtils::callaction_void(kActionCopyAssetsFile, joinFields({source, destination}));
}

std::string TZUtilsPlatform::getResourceFolderPath() {
    static const std::string kMarker = "nil.png";
    // The marker has to be among the packaged resources, because the folder is found by cutting
    // its name off the resolved path.
    const std::string path = eng::FileUtils::getInstance()->fullPathForFilename(kMarker);
    // Seven characters come off the end, so "res/nil.png" gives "res/" with its slash kept.
    return path.substr(0, path.size() - kMarker.size());
}

void TZUtilsPlatform::callRating(bool prompt, const char* title, const char* message,
                                 const char* url, bool flag) {
    // The fields here are joined with ",", not "|", and commas inside the texts are not escaped,
    // so one in the title adds a field.
    const std::string parameter = platformText(title) + ',' + platformText(message) + ',' +
                                  platformText(url) + ',' + platformFlag(flag);
    // Both requests carry the same parameter; the action code alone says whether to prompt or to
    // check.
    TZUtils::callaction_void(prompt ? kActionPromptRating : kActionCheckRating, parameter);
}

void TZUtilsPlatform::checkRatingOnStartup(const char* title, const char* message, const char* url,
                                           bool flag) {
    callRating(false, title, message, url, flag);
}

void TZUtilsPlatform::promptForRating(const char* title, const char* message, const char* url,
                                      bool flag) {
    callRating(true, title, message, url, flag);
}

void TZUtilsPlatform::umengEvent(const char* event, ...) {
    std::string parameter = platformText(event);
    va_list values;
    va_start(values, event);
    // The list ends at the first null, so a null value in the middle drops those after it, and a
    // call without the closing null would read past its arguments. Every value must be a const
    // char*. The event "level" with "3" and "win" gives "level,3,win".
    while (const char* value = va_arg(values, const char*)) {
        parameter += ',';
        parameter += value;
    }
    va_end(values);
    TZUtils::callaction_void(kActionAnalyticsEvent, parameter);
}

void TZUtilsPlatform::umengEvent0(const char* event) {
    TZUtils::callaction_void(kActionAnalyticsEvent, event);
}

void TZUtilsPlatform::umengEvent1(const char* event, const char* value) {
    // A null value leaves the comma in place, giving "level,", whereas in umengEvent a null ends
    // the list.
    TZUtils::callaction_void(kActionAnalyticsEvent,
                             platformText(event) + ',' + platformText(value));
}

void TZUtilsPlatform::talkingStartRecord(float a, float b, float c, bool flag, float d, int tag,
                                         eng::Object* target, SEL_ActionCallback function) {
    // The flag sits between the third and fourth numbers, and "%f" writes six decimals: 1, 0.5, 2,
    // true, 10 gives "1.000000,0.500000,2.000000,1,10.000000".
    TZUtils::callaction_void_callback(
        kActionTalkingStartRecord, tag,
        eng::formatString("%f,%f,%f,%c,%f", a, b, c, flag ? '1' : '0', d), target, function);
}

// Carries no tag or receiver, unlike the start call, so nothing is answered to this caller.
void TZUtilsPlatform::talkingStopRecord() {
    TZUtils::callaction_void(kActionTalkingStopRecord, "");
}

void TZUtilsPlatform::talkingStartPlayLast(float a, int tag, eng::Object* target,
                                           SEL_ActionCallback function) {
    // A lone number with six decimals and no separator; 1.5 is sent as "1.500000".
    TZUtils::callaction_void_callback(kActionTalkingStartPlayLast, tag, eng::formatString("%f", a),
                                      target, function);
}

void TZUtilsPlatform::talkingStopPlaying(bool flag) {
    TZUtils::callaction_void(kActionTalkingStopPlaying, platformFlag(flag));
}

void TZUtilsPlatform::clearAllLocalNotifications() {
    TZUtils::callaction_void(kActionClearLocalNotifications, "");
}

void TZUtilsPlatform::addLocalNotification(const char* text, float seconds, bool flag,
                                           const char* extra) {
    // The "|" before extra is written even when extra is null: "Hi", 60, true and null give
    // "Hi|60.000000|1|".
    const std::string parameter = platformText(text) + eng::formatString("|%f|", seconds) +
                                  platformFlag(flag) + '|' + platformText(extra);
    TZUtils::callaction_void(kActionAddLocalNotification, parameter);
}

// Everything specific to the call lies in the tag and the receiver; the parameter is empty.
void TZUtilsPlatform::startScreenRecord(int tag, eng::Object* target, SEL_ActionCallback function) {
    TZUtils::callaction_void_callback(kActionStartScreenRecord, tag, "", target, function);
}

// The flag is the whole parameter, "1" or "0", with no separator.
void TZUtilsPlatform::stopScreenRecord(bool flag) {
    TZUtils::callaction_void(kActionStopScreenRecord, platformFlag(flag));
}
