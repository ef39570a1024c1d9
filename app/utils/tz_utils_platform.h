#pragma once
// The platform action wrappers of TZUtils: each turns its arguments into one text parameter of
// a fixed format and sends it over the bridge with a fixed action code, as a fire (nothing
// comes back), a reply (the receiver gets (tag, answer) on a later tick) or a query (the answer
// at once). The formats are the contract with the Java side: "|" and "," are literal
// separators, a flag is "1" or "0", and a null text is sent empty. Without a Java side a fire
// or reply does nothing and a query answers "", which the wrappers read as false, 0, an empty
// text or a zero size.

#include "app/utils/tz_utils_bridge.h"
#include "engine/core/geometry.h"

#include <string>

// The interstitial placements, sent as their number.
enum TZChartboostLocation : int {
    kChartboostLocationDefault = 0, // scene changes, back from the background, the mini-games
    kChartboostLocationStartup = 1,
    kChartboostLocationResume = 2,
    kChartboostLocationGallery = 3, // the gallery web page opens
};

class TZUtilsPlatform {
public:
    // Action codes of the wrappers.
    enum Action : int {
        kActionOpenURL = 1,
        kActionSendEMail = 2,
        kActionMessageYesNo = 3,
        kActionMessage = 7,
        kActionShare = 8,
        kActionShowWaiting = 9,
        kActionHideWaiting = 10,
        kActionShowAds = 12,
        kActionHideAds = 13,
        kActionAppVersionName = 18,
        kActionShowMoreGameButton = 19,
        kActionHideMoreGameButton = 20,
        kActionUpdateMoreGameData = 21,
        kActionCheckRating = 22,
        kActionPromptRating = 23,
        kActionSetMoreGameFolder = 24,
        kActionShowMoreGameDialog = 25,
        kActionDeviceModel = 26,
        kActionMessage3Buttons = 27,
        kActionCamera = 30,
        kActionShowChartboost = 31,
        kActionBackPressed = 32,
        kActionDeviceType = 33,
        kActionAdsVisible = 36,
        kActionPrepareAdsFullScreen = 41,
        kActionShowAdsFullScreen = 42,
        kActionAnalyticsEvent = 43,
        kActionTalkingStartRecord = 45,
        kActionTalkingStopRecord = 46,
        kActionTalkingStartPlayLast = 47,
        kActionTalkingStopPlaying = 48,
        kActionClearLocalNotifications = 49,
        kActionAddLocalNotification = 50,
        kActionAdsReallyVisible = 57,
        kActionNetworkAvailable = 64,
        kActionDeviceOSVersion = 72,
        kActionStoreName = 78,
        kActionAdsSize = 102,
        kActionWifiAvailable = 104,
        kActionInnerWebView = 107,
        kActionReleaseInnerWebView = 108,
        kActionChartboostLostTime = 109,
        kActionDeviceId = 110,
        kActionScreenInches = 115,
        kActionSDCardFolder = 116,
        kActionCopyAssetsFile = 119,
        kActionAvailableMemory = 120,
        kActionStartScreenRecord = 122,
        kActionStopScreenRecord = 123,
        kActionMessageButtonItems = 124,
        kActionIosScreenScale = 125,
        kActionDensity = 127,
        kActionInputDialog = 128,
        kActionTotalMemory = 129,
        kActionScreenFullSize = 130,
        kActionSelectFile = 131,
    };

    // Dialogs and the waiting indicator. A dialog text is title|message, with the button labels
    // or items after it where the dialog has them.
    // A message box with no receiver: tag -1, and the receiver slot is emptied.
    static void showMessage(const char* text);
    static void showMessage(const char* text, int tag, eng::Object* target,
                            SEL_ActionCallback function);
    // Answers "Y" or "N".
    static void showMessageYesNo(const char* text, int tag, eng::Object* target,
                                 SEL_ActionCallback function);
    // title|message|button1|button2[|button3], then "|_Y_" with the flag, else "|_N_"; answers
    // the button's number, "1" to "3".
    static void showMessage3Buttons(const char* text, int tag, eng::Object* target,
                                    SEL_ActionCallback function, bool flag);
    static void showMessage3Buttons(const char* title, const char* message, const char* buttons,
                                    int tag, eng::Object* target, SEL_ActionCallback function,
                                    bool flag);
    // title|item1|...|itemN; answers the chosen item's 1-based number.
    static void showMessageButtonItems(const char* text, int tag, eng::Object* target,
                                       SEL_ActionCallback function);
    static void showMessageButtonItems(const char* title, const char* items, int tag,
                                       eng::Object* target, SEL_ActionCallback function);
    // title|kind|length|flag|default text; answers "Y" and the text entered, or "N".
    static void showInputDialog(const char* title, const char* defaultText, int tag,
                                eng::Object* target, SEL_ActionCallback function, char kind,
                                int length, bool flag);
    // title|text|seconds, the seconds with one decimal.
    static void showWaitting(const char* title, const char* text, float seconds);
    static void hideWaitting();

    // Pickers: each answers the path of the chosen or taken picture or file.
    // text|flag1|flag2|flag3|flag4|flag5|extra
    static void showARCamera(int tag, const char* text, bool flag1, bool flag2, bool flag3,
                             bool flag4, eng::Object* target, SEL_ActionCallback function,
                             bool flag5, const char* extra);
    static void selectPhotoFromDeviceAlbum(int tag, eng::Object* target,
                                           SEL_ActionCallback function, bool flag);
    static void selectPhotoFromDeviceCamera(int tag, eng::Object* target,
                                            SEL_ActionCallback function, bool flag);
    static void selectFileFromDevice(int tag, eng::Object* target, SEL_ActionCallback function);

    // URLs, the in-app web view, mail and sharing.
    static void openURL(const char* url);
    static void openRate(const char* url);
    // The id is not sent.
    static void openAppStore(const char* id, const char* url);
    static void openURLInInnerWebView(const char* url, bool flag1, bool flag2);
    // The Java side shows its last web view again.
    static void openInnerWebViewLastInstance(bool flag1, bool flag2);
    static void releaseInnerWebView();
    static void sendEMail(const char* recipient, const char* subject, const char* c, const char* d);
    // title|path|text
    static void facebookUploadPhoto(const char* path, const char* text = nullptr,
                                    const char* title = nullptr);

    // Photo album and files.
    static std::string getAndroidSDCardFolderPath(const char* name);
    static void copyAndroidAssetsFile(const char* source, const char* destination);
    // The folder of the packaged resources: the full path of "nil.png" without the file name.
    static std::string getResourceFolderPath();

    // Device and application facts. Texts are kept for the run once non-empty, numbers once
    // non-zero; an empty or zero answer is asked again next time. A decimal answer that is not
    // a finite number reads as 0.
    static std::string getDeviceType();
    static std::string getDeviceModel();
    static std::string getDeviceOSVersionStr();
    // The leading decimal number of the OS version text.
    static float getDeviceOSVersion();
    // Asked every time.
    static std::string getIDFV();
    static float getAndroidDeviceScreenInches();
    static float getAndroidDensity();
    static float getIosUIScreenScale();
    // A length in pixels divided by the screen scale or the density; unchanged while the Java
    // side answers no scale (0).
    static float runtime2IosPoint(float pixels);
    static float runtime2AndroidPoint(float pixels);
    // Megabytes.
    static int getDeviceTotalMemory();
    static int getDeviceAvailMemory();
    // "{w,h}" in pixels; a zero size when the answer has no comma.
    static eng::Size getDeviceScreenFullSize();
    static std::string getPlatformStoreName();
    static std::string getAppVersionName();
    // The version name without its dots, padded with "0" to 3 digits: 2.5 gives 250.
    static int getAppVersionNameAsNumber();
    static int getAppVersionNameAsNumber(const std::string& versionName);
    // True only for exactly "Y".
    static bool isNetworkAvailable();
    static bool isWifiNetworkAvailable();
    // True when the answer starts with "1".
    static bool backPressed();

    // Answers that need no bridge on this platform. The inset is empty here (origin: left and
    // top, size: right and bottom) unless a test set one.
    static eng::Rect getSafeAreaInset();
    // Tests only: the inset getSafeAreaInset answers, the empty rectangle to go back.
    static void setSafeAreaInsetForTests(const eng::Rect& inset);
    static bool isScreenRecordAvailable();
    // The GL frame is at least 960 pixels wide or high.
    static bool isIosRetina();
    // Device-type tests; the first two and isIosLowPerformanceDevice keep their first result.
    static bool isIPhone5();
    static bool isSmallScreen();
    static bool isLowPerformanceDevice();
    static bool isIosLowPerformanceDevice();
    static bool isIosLowPerformanceDeviceIPad2Mini1();

    // Ads and interstitials. The banner's x and y are design units converted to pixels when 0
    // or more (negative ones are symbolic positions, sent as they are), w and h when above 0;
    // the offset always.
    static void showAds(const char* adUnit, char type, float x, float y, float width, float height,
                        int alignment, const eng::Point& offset);
    static void hideAds();
    static bool isAdsVisible();
    static bool isAdsReallyVisible();
    // The banner's size in design units.
    static eng::Size getAdsSize(char type);
    static void prepareAdsFullScreen(const char* adUnit);
    static void showAdsFullScreen();
    static void showChartboost(int location);
    // Seconds since the Java side last showed an interstitial.
    static int getChartboostLostTime();
    // Counts the request; shows an interstitial and restarts the count when forced, or when more
    // than minSeconds have passed and the count has reached minCount.
    static void showChartboost(int minCount, bool force, bool force2, int location, int minSeconds);
    // The very first call (user default "firstOpenCB") only marks the first opening.
    static void showChartboostOnAppStartup();
    static void showChartboostOnAppResume();

    // The more-games panel.
    static void showMoreGameButton(float x, float y, float width, float height, const char* a,
                                   const char* b, int alignment, char c);
    static void hideMoreGameButton();
    static void updateMoreGameData(const char* a, bool flag, const char* b);
    static void setMoreGameFolder(const char* folder);
    static void showMoreGameDialog(const char* a, const char* b);

    // Rating: title,message,url,flag with 23 when prompting, else 22.
    static void callRating(bool prompt, const char* title, const char* message, const char* url,
                           bool flag);
    static void checkRatingOnStartup(const char* title, const char* message, const char* url,
                                     bool flag);
    static void promptForRating(const char* title, const char* message, const char* url, bool flag);

    // Analytics: the event name and each value, joined by ",". The values end at a null.
    static void umengEvent(const char* event, ...) __attribute__((sentinel));
    static void umengEvent0(const char* event);
    static void umengEvent1(const char* event, const char* value);

    // Voice recording, local notifications and screen recording.
    static void talkingStartRecord(float a, float b, float c, bool flag, float d, int tag,
                                   eng::Object* target, SEL_ActionCallback function);
    static void talkingStopRecord();
    static void talkingStartPlayLast(float a, int tag, eng::Object* target,
                                     SEL_ActionCallback function);
    static void talkingStopPlaying(bool flag);
    static void clearAllLocalNotifications();
    static void addLocalNotification(const char* text, float seconds, bool flag, const char* extra);
    static void startScreenRecord(int tag, eng::Object* target, SEL_ActionCallback function);
    static void stopScreenRecord(bool flag);

    // Forgets the stored facts, the device-type results and the interstitial count.
    static void resetPlatformForTests();

protected:
    TZUtilsPlatform() = delete;
};
