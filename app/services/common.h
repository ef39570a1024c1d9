#pragma once
// Common: the application services every scene reaches. The music of the mini-games, the
// rating prompt, the update notice, the terms of service and the privacy consent, the pacing of
// banners and interstitials, the tip bubble, the canvas-size rules, the blank-picture
// thresholds, the gallery ids, the tool skin and the dialog images. The singleton is the
// receiver of its three platform dialogs, told apart by tag. Main thread only.
//
// The parts that need the toolkit or the raster operations live above this folder:
// CommonToolkit (toolkit/bars/common_toolkit.h, the bottom bars) and CommonPaint
// (paint/common_paint.h, the blank tests and the skin from an image).

#include "app/utils/tz_utils_bridge.h"

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/core/object.h"

#include <cstdint>
#include <functional>
#include <string>

namespace eng {
class Dictionary;
class Node;
} // namespace eng

class Common : public eng::Object {
public:
    // The answer of the terms dialog: (tag, "Y").
    using TermsCallback = std::function<void(int tag, const std::string& answer)>;

    static constexpr int kTagRateDialog = 5681;
    static constexpr int kTagUpdateDialog = 5682;
    static constexpr int kTagTermsDialog = 1870;
    static constexpr int kTagTipInfo = 79871;
    static constexpr float kTermsDelay = 0.5f;
    static constexpr int64_t kRateReuseMs = 1000;

    // Numbered music playing, -1 for none.
    static int s_bgMusicIndex;
    // File of the music started by name, empty for none.
    static std::string s_playingBgMusic;
    // Sound id of the last effect started by key.
    static uint32_t s_lastEffectId;

    // Made with init on first use and kept for the whole run.
    static Common* getInstance();
    // Empties the rate receiver and the terms callback.
    bool init();

    // Music and small services.
    // "effect/sound<number>.mp3", looping, unless that number already plays.
    static void playBgMusic(int number);
    // The name with its first ".png" replaced by ".mp3", unless that file already plays.
    static void playBgMusic(const std::string& name);
    static void stopBgMusic();
    // Stops the effect started last by key, then plays the effect keyed by the number written
    // with at least 3 digits.
    static void playEffectByKey(int key);
    // Effects are registered by the scenes that use them: nothing to load here.
    static void loadEffect() {}
    // Purges the unused textures after 1 s. Defined with the shell (app/shell/app_shell.cpp),
    // whose timer runs the purge.
    static void removeUnusedTextureDelay();
    static std::string getAppVersionName();
    static int getAppVersionNameAsNumber();
    // 192 x 256 times the GL view's horizontal scale.
    static eng::Size getPictureThumbSize();
    // The banner's size, type "5".
    static eng::Size getAdsSize();

    // Ads; both do nothing while the privacy policy waits.
    // The banner of "bannerAdUnit" at the Java side's symbolic bottom position.
    static void showAds();
    // The interstitial pacing of the online parameters "CBInterval" and "CBIntervalTime".
    static void showChartBoost(bool force, bool force2, int location);

    // Rating.
    // The store page of the configured "appPackageId" ("appmarket://" on "Huawei").
    static std::string getRateUrl();
    // Whether the user counts as having rated: a pending rating turns into "AlreadyRate2" once
    // the app stayed away longer than "RateNeedS" seconds.
    static bool refreshRateResult();
    // At launch and on every return: a return that comes too early cancels the pending rating.
    static void clearRateTimeOnAppEnter();
    // The rating policy; a second check within 1000 ms answers the first one's result.
    static bool isNeedRate();
    // Shows the rating prompt when isNeedRate; the receiver gets (5681, "Y") or (5681, "L").
    static bool checkNeedRate(eng::Object* target, SEL_ActionCallback function);
    static void showRateDialog(const char* text, eng::Object* target, SEL_ActionCallback function);
    static void showRateDialog();

    // The update notice the server switches on with "UpdateUrl". Only http, https, market and
    // appmarket addresses are opened: with any other the notice is not shown (false).
    static bool checkAppNeedUpdate();
    // "http://", "https://", "market://" or "appmarket://" at the start.
    static bool isOpenableUpdateUrl(const std::string& url);

    // Terms of service and privacy.
    // False when accepted before; otherwise shows the dialog, keeps a copy of the callback
    // (replacing an earlier one) and answers true. Acceptance calls back (1870, "Y") 0.5 s
    // later; any other answer drops the callback.
    static bool checkNeedAgreeUserTermsOfService(const TermsCallback& callback);
    // On every store but "Google", "Amazon" and "MyWebSite" until "agreepp" is set.
    static bool isNeedAgreePrivacyPolicy();
    static void setIsAgreedPrivacyPolicy(bool agreed);
    // "http://" + the gallery host + the terms page, the platform, the store and a random
    // number against caches; empty while no host is known.
    static std::string getTermsOfServiceUrl();

    // The online gallery (common_gallery.cpp). The host is chosen at every call: the platform
    // key "CrtServer", else "DefServer", else the configured "serverHostChina" (Chinese
    // devices) or "serverHost". Every builder answers empty while no host is known.
    static constexpr int kTagGalleryWebView = 1002;
    // The device identifier, else the application's own stored one.
    static std::string getUserUuid();
    static std::string getDefaultServerHost();
    static std::string getServerHost();
    // A relative address becomes the absolute address of that path in the product folder; an
    // empty one and one beginning with "http" stay as they are.
    static void convertUrlToServer(std::string& url);
    // lineNo -1: no picture is meant (no lineNo key).
    static std::string getGalleryUrl(int lineNo);
    static std::string getGalleryLibraryUrl();
    static std::string getPublishUrl(bool isHd, int imgType, int imgFrom, int lineNo,
                                     int localLineNo, bool importFromPaint, bool paintMandala,
                                     bool paintMakeCopy, bool paintMakeCopy2, bool paintAvatarFrame,
                                     int fillTimes, int paintTimes, int topperCount,
                                     int spendSeconds, bool cusBg, int picW, int picH);
    static std::string getPublishPostUrl(bool toTessolune, bool toLibrary, bool isHd, int imgType,
                                         int imgFrom, int lineNo, int localLineNo,
                                         bool importFromPaint, bool paintMandala,
                                         bool paintMakeCopy, bool paintMakeCopy2,
                                         bool paintAvatarFrame, int fillTimes, int paintTimes,
                                         int topperCount, int spendSeconds, bool cusBg, int picW,
                                         int picH);
    static std::string getAliMmdnTokenUrl();
    // "AliMmdnUpUrl", else the product folder's upload page, then the application keys.
    static std::string getAlimmdnUploadUrl();
    static std::string getColoringHelpUrl();
    // 44 Base64 characters: random bytes at the even positions of 32, the permuted MD5 of the
    // Base64 of the text XORed with "signXorKey" at the odd ones. Empty, with a log line, when
    // the configured key or "signPermutation" has the wrong form.
    static std::string signStrMD5B64(const std::string& text);
    // A reply of the gallery web view (tag 1002): 98 closed; 0..4 the download started (its id
    // and type handed on, scene 9 opened); 99 anything else. "replay,ID,hd" or ",sd" switches
    // s_isRetinaDevice in memory. Defined with the shell (app/shell/common_gallery_commands.cpp),
    // which owns the scene switch.
    static int parseGalleryOrLibraryWebViwCallback(int actionCode, const char* message);

    // The answers of the three dialogs; only the answer's first character counts.
    void onActionCallback(int tag, const char* answer);
    void onDelayAcceptUserTermsService(float elapsed);
    void onDelayOpenUserTermsService(float elapsed);

    // A tinted bubble with the text at the position on `node` (tag 79871, replacing the
    // previous one): fades in over 0.3 s, stays `seconds`, fades out over 0.2 s and is removed.
    // An empty text shows nothing and leaves an earlier tip.
    static void showTipInfo(eng::Node* node, const eng::Point& position, const std::string& text,
                            int zOrder, const eng::Color3B& textColor,
                            const eng::Color3B& backgroundColor, float seconds);

    // Canvas sizes, in pixels.
    // Larger than 1024 in either direction.
    static bool isHdBySize(int width, int height);
    // Each odd value plus 1.
    static void fixPadSize(int& width, int& height);
    // The same on the size truncated to ints.
    static void fixPadSize(eng::Size& size);
    // HD: 512 .. min(texture limit, 4096 above 1536 MB of memory, else 2048); else 256 .. 1024.
    // Returns min.
    static int getPadSizeMinMax(bool hd, int& min, int& max);
    // Fits a size of height / width `ratio` into min..max led by its width (ByHeight: its
    // height). The leading side is clamped last, so both sides end inside the limits and the
    // ratio gives way only where no size inside them has it. A ratio that is not a positive
    // finite number leaves the size as it is, with a log line.
    static void fixPadSizeInMinMaxByWidth(int& width, int& height, float ratio, int min, int max);
    static void fixPadSizeInMinMaxByHeight(int& width, int& height, float ratio, int min, int max);

    // Blank-picture thresholds: the background colour and the fraction of painted pixels below
    // which a picture is blank. Kind 3 (free painting): white, "chkImgBlankPaint" 2 %; kind 2
    // (photo): grey 127, "chkImgBlankPhoto" 60 %; any other: white, "chkImgBlankLineCusBg" 15 %
    // with a custom background, else "chkImgBlankLine" 10 %.
    static float getColoringBlankFraction(int kind, bool customBackground, eng::Color3B& colour);
    // An imported line image: white, "chkImgBlankImp" 1 %.
    static float getLineBlankFraction(eng::Color3B& colour);

    // Gallery ids of the pictures offered as home background and tool skin.
    static std::string getHomeBgServerPicId();
    static int getHomeBgServerPicIdInt();
    static std::string getSkinToolsServerPicId();
    static int getSkinToolsServerPicIdInt();

    // Saved-picture markers. The info of saved/<no>.plist (autoreleased), null when the file
    // does not exist or cannot be read.
    static eng::Dictionary* getArchivePlist(int number);
    static bool isSkinForToolsArchive(int number);
    static bool isHomeBgArchive(int number);

    // The tool skin.
    // "skinForToolsNo": the picture used as skin, -1 for the built-in one.
    static int getSkinForToolsUsedArchiveNo();
    static void setSkinForToolsUsedArchiveNo(int number);
    // saved/maintools.png in the writable folder.
    static std::string getSkinForToolsUsedCustomizeFileName();
    // The custom skin when its file exists, else the built-in one.
    static std::string getSkinForToolsFileName();
    static void useDefaultSkinForTools();
    // import/<no>.png in the writable folder.
    static std::string getImportFileName(int number);
    // Copies the imported image to the custom skin; the number is stored only when that worked.
    static bool useImportImageAsSkinForTools(int number);

    // The dialog images of the theme (UI_BG_WHITE).
    static std::string getDialogTopFileName();
    static std::string getDialogBottomFileName();
    static std::string getDialogSliderFileName();
    static std::string getDialogSliderLightFileName();
    static std::string getDialogSliderButtonFileName();

    // Every field and static back to its value at load (tests, between cases).
    static void resetForTests();
    // Starts the fetch of the online parameters from the configured "onlineParamsUrl" (and
    // "onlineParamsAltUrl") unless the privacy policy still waits. Without a configured address
    // nothing is fetched, with a log line.
    static void updateOnlineParameters();
    // Seconds after which the online parameters are fetched again: "RefreshTime", default 3600.
    static int getRefreshOnlineParameterTime();

private:
    void answerRateDialog(char answer);
    void answerUpdateDialog(char answer);
    void answerTermsDialog(char answer);

    static bool s_lastNeedRate;
    static int64_t s_lastNeedRateTime;

    // Not retained: the caller of the rating prompt outlives its answer or wants none.
    eng::Object* m_rateTarget = nullptr;
    SEL_ActionCallback m_rateFunction = nullptr;
    TermsCallback m_termsCallback;
};
