// The platform action wrappers: the request each one sends, and what each makes of the answers.

#include "app/tests/scripted_platform_host.h"
#include "app/utils/tz_utils.h"

#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "tests/harness/harness.h"
#include "tests/scene_harness/scene_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using apptest::PlatformRequest;
using apptest::RequestKind;
using apptest::ScriptedPlatformHost;

// In the cases below Fire goes with calls that return nothing, Reply with dialogs, pickers and
// recordings that may answer a receiver under a tag, and Query with calls that read an answer at
// once. Fires and queries carry tag 0.
constexpr RequestKind kFire = RequestKind::Fire;
constexpr RequestKind kReply = RequestKind::Reply;
constexpr RequestKind kQuery = RequestKind::Query;

// Gives the wrappers an object and a method to register. The method is empty because these tests
// look at what is sent and deliver no reply.
class Receiver : public eng::Object {
public:
    void onReply(int, const char*) {}
};

const SEL_ActionCallback kOnReply = actioncallback_selector(Receiver::onReply);

class PlatformTest : public hltest::SceneTest {
protected:
    PlatformTest() {
        TZUtils::resetBridgeForTests();
        TZUtils::resetPlatformForTests();
    }
    // The bridge, which was handed the receiver as a target, is reset before the receiver's
    // creation reference is given up.
    ~PlatformTest() override {
        TZUtils::resetBridgeForTests();
        TZUtils::resetPlatformForTests();
        receiver->release();
    }

    ScriptedPlatformHost host;
    Receiver* receiver = new Receiver();
};

struct WrapperCase {
    // The source text of the call, produced by the macro, so that a failure names the wrapper.
    const char* call;
    // The call is wrapped in a function because the whole table is built before the loop starts;
    // calls made while building it would pile up in one log.
    std::function<void(eng::Object* t)> run;
    PlatformRequest request;
};

// `t` is the receiver inside each call.
#define WRAPPER(CALL, KIND, CODE, TAG, PARAMETER)                                                  \
    WrapperCase {                                                                                  \
#CALL, [](eng::Object * t) { (void)t, (void)(CALL); }, {                                   \
            KIND, CODE, TAG, PARAMETER                                                             \
        }                                                                                          \
    }

// Runs the calls one by one and compares the host's whole log with a list of one request, so a
// wrong kind, code, tag or parameter fails, and so does a missing or an additional request.
TEST_F(PlatformTest, EveryWrapperSendsItsCodeKindAndExactParameter) {
    // Fields are joined with | or with commas, depending on the action, and are not escaped: the |
    // inside the address given to openURL goes out as it is. Flags become 1 or 0, in the
    // three-button dialog _Y_ or _N_, and a null text becomes an empty field. Floats differ by
    // action: 12 is "12.0" for the waiting indicator, but 2 is "2.000000" for voice recording. A
    // null ends the argument list of umengEvent, so ("e", nullptr) sends "e".
    const WrapperCase cases[] = {
        // Dialogs and the waiting indicator.
        WRAPPER(TZUtils::showMessage("Title|Message"), kReply, 7, -1, "Title|Message"),
        WRAPPER(TZUtils::showMessage("Title|Message", 11, t, kOnReply), kReply, 7, 11,
                "Title|Message"),
        WRAPPER(TZUtils::showMessageYesNo("StarOver|Are you sure?", 1875, t, kOnReply), kReply, 3,
                1875, "StarOver|Are you sure?"),
        WRAPPER(TZUtils::showMessage3Buttons("T|M|One|Two", 13, t, kOnReply, false), kReply, 27, 13,
                "T|M|One|Two|_N_"),
        WRAPPER(TZUtils::showMessage3Buttons("T|M|One|Two|Three", 13, t, kOnReply, true), kReply,
                27, 13, "T|M|One|Two|Three|_Y_"),
        WRAPPER(TZUtils::showMessage3Buttons("T", "M", "One|Two", 14, t, kOnReply, true), kReply,
                27, 14, "T|M|One|Two|_Y_"),
        WRAPPER(TZUtils::showMessageButtonItems("Pick|A|B|C", 16, t, kOnReply), kReply, 124, 16,
                "Pick|A|B|C"),
        WRAPPER(TZUtils::showMessageButtonItems("Pick", "A|B", 17, t, kOnReply), kReply, 124, 17,
                "Pick|A|B"),
        WRAPPER(TZUtils::showInputDialog("title", "12", 18, t, kOnReply, '3', 3, false), kReply,
                128, 18, "title|3|3|0|12"),
        WRAPPER(TZUtils::showInputDialog("Input", nullptr, 19, t, kOnReply, '0', 7, true), kReply,
                128, 19, "Input|0|7|1|"),
        WRAPPER(TZUtils::showWaitting(nullptr, "text", 1.5f), kFire, 9, 0, "|text|1.5"),
        WRAPPER(TZUtils::showWaitting("T", "Processing...", 12), kFire, 9, 0,
                "T|Processing...|12.0"),
        WRAPPER(TZUtils::hideWaitting(), kFire, 10, 0, ""),
        // Pickers.
        WRAPPER(
            TZUtils::showARCamera(20, "text", true, false, true, false, t, kOnReply, true, "extra"),
            kReply, 30, 20, "text|1|0|1|0|1|extra"),
        WRAPPER(TZUtils::selectPhotoFromDeviceAlbum(21, t, kOnReply, true), kReply, 30, 21,
                "|0|0|0|0|0|OPEN_ALBUM,1"),
        WRAPPER(TZUtils::selectPhotoFromDeviceCamera(22, t, kOnReply, false), kReply, 30, 22,
                "|0|0|0|0|0|OPEN_CAMERA,0"),
        WRAPPER(TZUtils::selectFileFromDevice(23, t, kOnReply), kReply, 131, 23, ""),
        // URLs, web view, mail and sharing.
        WRAPPER(TZUtils::openURL("http://example.com/a?b=1|2"), kFire, 1, 0,
                "http://example.com/a?b=1|2"),
        WRAPPER(TZUtils::openRate("market://details?id=x"), kFire, 1, 0, "market://details?id=x"),
        WRAPPER(TZUtils::openAppStore("12345", "https://store/app"), kFire, 1, 0,
                "https://store/app"),
        WRAPPER(TZUtils::openURLInInnerWebView("https://g/p", true, false), kFire, 107, 0,
                "https://g/p|1|0"),
        WRAPPER(TZUtils::openInnerWebViewLastInstance(false, false), kFire, 107, 0,
                "useLastInst|0|0"),
        WRAPPER(TZUtils::releaseInnerWebView(), kFire, 108, 0, ""),
        WRAPPER(TZUtils::sendEMail("a@b.c", "Hi", "body", nullptr), kFire, 2, 0, "a@b.c|Hi|body|"),
        WRAPPER(TZUtils::facebookUploadPhoto("/p/x.png"), kFire, 8, 0, "|/p/x.png|"),
        WRAPPER(TZUtils::facebookUploadPhoto("/p/x.png", "text", "title"), kFire, 8, 0,
                "title|/p/x.png|text"),
        // Album and files.
        WRAPPER(TZUtils::getAndroidSDCardFolderPath("Hueline"), kQuery, 116, 0, "Hueline"),
        WRAPPER(TZUtils::copyAndroidAssetsFile("a.png", "/d/a.png"), kFire, 119, 0,
                "a.png|/d/a.png"),
        // Device and application facts.
        WRAPPER(TZUtils::getDeviceType(), kQuery, 33, 0, ""),
        WRAPPER(TZUtils::getDeviceModel(), kQuery, 26, 0, ""),
        WRAPPER(TZUtils::getDeviceOSVersionStr(), kQuery, 72, 0, ""),
        WRAPPER(TZUtils::getDeviceOSVersion(), kQuery, 72, 0, ""),
        WRAPPER(TZUtils::getIDFV(), kQuery, 110, 0, ""),
        WRAPPER(TZUtils::getAndroidDeviceScreenInches(), kQuery, 115, 0, ""),
        WRAPPER(TZUtils::getAndroidDensity(), kQuery, 127, 0, ""),
        WRAPPER(TZUtils::getIosUIScreenScale(), kQuery, 125, 0, ""),
        WRAPPER(TZUtils::runtime2IosPoint(10), kQuery, 125, 0, ""),
        WRAPPER(TZUtils::runtime2AndroidPoint(10), kQuery, 127, 0, ""),
        WRAPPER(TZUtils::getDeviceTotalMemory(), kQuery, 129, 0, ""),
        WRAPPER(TZUtils::getDeviceAvailMemory(), kQuery, 120, 0, ""),
        WRAPPER(TZUtils::getDeviceScreenFullSize(), kQuery, 130, 0, ""),
        WRAPPER(TZUtils::getPlatformStoreName(), kQuery, 78, 0, ""),
        WRAPPER(TZUtils::getAppVersionName(), kQuery, 18, 0, ""),
        WRAPPER(TZUtils::getAppVersionNameAsNumber(), kQuery, 18, 0, ""),
        WRAPPER(TZUtils::isNetworkAvailable(), kQuery, 64, 0, ""),
        WRAPPER(TZUtils::isWifiNetworkAvailable(), kQuery, 104, 0, ""),
        WRAPPER(TZUtils::backPressed(), kQuery, 32, 0, ""),
        // Ads and interstitials (the banner's conversions have a test of their own).
        WRAPPER(TZUtils::showAds("banner-unit", '5', -2, -1, 0, 0, 0, eng::Point()), kFire, 12, 0,
                "5,-2,-1,0,0,banner-unit,0,0"),
        WRAPPER(TZUtils::hideAds(), kFire, 13, 0, ""),
        WRAPPER(TZUtils::isAdsVisible(), kQuery, 36, 0, ""),
        WRAPPER(TZUtils::isAdsReallyVisible(), kQuery, 57, 0, ""),
        WRAPPER(TZUtils::getAdsSize('5'), kQuery, 102, 0, "5"),
        WRAPPER(TZUtils::prepareAdsFullScreen("full-unit"), kFire, 41, 0, "full-unit"),
        WRAPPER(TZUtils::showAdsFullScreen(), kFire, 42, 0, ""),
        WRAPPER(TZUtils::showChartboost(3), kFire, 31, 0, "3"),
        WRAPPER(TZUtils::getChartboostLostTime(), kQuery, 109, 0, ""),
        // The more-games panel (scale 1, no viewport offset).
        WRAPPER(TZUtils::showMoreGameButton(10, -1, 100, 50, "a", "b", 0, 'c'), kFire, 19, 0,
                "10,-1,100,50,c,a,b"),
        WRAPPER(TZUtils::hideMoreGameButton(), kFire, 20, 0, ""),
        WRAPPER(TZUtils::updateMoreGameData("a", true, "b"), kFire, 21, 0, "a,1,b"),
        WRAPPER(TZUtils::setMoreGameFolder("games/"), kFire, 24, 0, "games/"),
        WRAPPER(TZUtils::showMoreGameDialog("a", "b"), kFire, 25, 0, "a,b"),
        // Rating.
        WRAPPER(TZUtils::callRating(true, "T", "M", "u", true), kFire, 23, 0, "T,M,u,1"),
        WRAPPER(TZUtils::callRating(false, nullptr, "M", "u", false), kFire, 22, 0, ",M,u,0"),
        WRAPPER(TZUtils::checkRatingOnStartup("T", "M", "u", true), kFire, 22, 0, "T,M,u,1"),
        WRAPPER(TZUtils::promptForRating("T", "M", "u", false), kFire, 23, 0, "T,M,u,0"),
        // Analytics.
        WRAPPER(TZUtils::umengEvent("e", "v1", "v2", nullptr), kFire, 43, 0, "e,v1,v2"),
        WRAPPER(TZUtils::umengEvent("e", nullptr), kFire, 43, 0, "e"),
        WRAPPER(TZUtils::umengEvent0("ShareClick"), kFire, 43, 0, "ShareClick"),
        WRAPPER(TZUtils::umengEvent1("MainButtonClick", "OnlineLibrary2"), kFire, 43, 0,
                "MainButtonClick,OnlineLibrary2"),
        // Voice, local notifications and screen recording.
        WRAPPER(TZUtils::talkingStartRecord(1.5f, 2, 0.25f, true, 3, 24, t, kOnReply), kReply, 45,
                24, "1.500000,2.000000,0.250000,1,3.000000"),
        WRAPPER(TZUtils::talkingStopRecord(), kFire, 46, 0, ""),
        WRAPPER(TZUtils::talkingStartPlayLast(0.5f, 25, t, kOnReply), kReply, 47, 25, "0.500000"),
        WRAPPER(TZUtils::talkingStopPlaying(true), kFire, 48, 0, "1"),
        WRAPPER(TZUtils::clearAllLocalNotifications(), kFire, 49, 0, ""),
        WRAPPER(TZUtils::addLocalNotification("Come back", 3600, true, "x"), kFire, 50, 0,
                "Come back|3600.000000|1|x"),
        WRAPPER(TZUtils::startScreenRecord(26, t, kOnReply), kReply, 122, 26, ""),
        WRAPPER(TZUtils::stopScreenRecord(false), kFire, 123, 0, "0"),
    };
    for (const WrapperCase& c : cases) {
        SCOPED_TRACE(c.call);
        // Some wrappers store their answer and then stop asking, so the stored facts are dropped
        // before each call.
        TZUtils::resetPlatformForTests();
        host.clearRequests();
        c.run(receiver);
        EXPECT_EQ(host.requests(), std::vector<PlatformRequest>{c.request});
    }
}

TEST_F(PlatformTest, AnswersWithoutABridgeMakeNoRequest) {
    EXPECT_EQ(TZUtils::getSafeAreaInset().size, eng::Size());
    EXPECT_EQ(TZUtils::getSafeAreaInset().origin, eng::Point());
    EXPECT_FALSE(TZUtils::isScreenRecordAvailable());
    // One side of at least 960 is enough, whichever it is: 768 x 1024 counts, 959 x 959 does not.
    const std::pair<eng::Size, bool> frames[] = {
        {{768, 1024}, true}, {{959, 959}, false}, {{960, 640}, true}, {{640, 960}, true}};
    for (const auto& [frame, retina] : frames) {
        useFrame(frame.width, frame.height);
        EXPECT_EQ(TZUtils::isIosRetina(), retina) << frame.width << "x" << frame.height;
    }
    EXPECT_TRUE(host.requests().empty());
}

TEST_F(PlatformTest, ResourceFolderIsWherePackagedNilPngLies) {
    EXPECT_EQ(TZUtils::getResourceFolderPath(), "");
    // The file has to exist before the folder is asked for again, since finding it is what gives
    // the folder. The result ends with a slash.
    hltest::writeFile(m_dir.file("nil.png"), "png");
    eng::FileUtils::getInstance()->setResourceRoot(m_dir.path());
    EXPECT_EQ(TZUtils::getResourceFolderPath(), m_dir.path() + "/");
    // The root points into this test's directory and the FileUtils instance is shared, so it is
    // put back.
    eng::FileUtils::resetForTests();
    EXPECT_TRUE(host.requests().empty());
}

// The dots are dropped and the rest is filled with zeros on the right to three characters: "2.5"
// becomes "25" and then 250, "1" becomes 100, while "1.10.2" already has four characters and stays
// 1102.
TEST_F(PlatformTest, VersionNameAsNumber) {
    const std::pair<const char*, int> cases[] = {
        {"2.5", 250},   {"1.10.2", 1102}, {"1", 100},       {"1.0.0.0", 1000},
        {"2.1.6", 216}, {"2.2", 220},     {"2.10.1", 2101}, {"", 0},
    };
    for (const auto& [name, number] : cases) {
        // A non-empty version name is stored, so without the reset the first one would answer for
        // the rest.
        TZUtils::resetPlatformForTests();
        host.setAnswer(18, name);
        EXPECT_EQ(TZUtils::getAppVersionNameAsNumber(), number) << name;
    }
}

TEST_F(PlatformTest, YesAnswersMustBeExactlyY) {
    const std::pair<const char*, bool> cases[] = {
        {"Y", true}, {"y", false},  {"YES", false}, {"N", false},
        {"", false}, {" Y", false}, {"Y\n", false},
    };
    for (const auto& [answer, yes] : cases) {
        // The flags are read anew on each call: no reset is needed between the cases, although "Y"
        // comes first.
        for (int code : {64, 104, 57, 36}) {
            host.setAnswer(code, answer);
        }
        EXPECT_EQ(TZUtils::isNetworkAvailable(), yes) << answer;
        EXPECT_EQ(TZUtils::isWifiNetworkAvailable(), yes) << answer;
        EXPECT_EQ(TZUtils::isAdsReallyVisible(), yes) << answer;
        EXPECT_EQ(TZUtils::isAdsVisible(), yes) << answer;
    }
}

TEST_F(PlatformTest, NumbersAndSizesFromAnswers) {
    host.setAnswer(130, "{1080,2160}");
    EXPECT_EQ(TZUtils::getDeviceScreenFullSize(), eng::Size(1080, 2160));
    // Without a comma there is no pair to read, so both sides are 0 and not just the height.
    host.setAnswer(130, "1080");
    EXPECT_EQ(TZUtils::getDeviceScreenFullSize(), eng::Size());

    // Reading stops at the second dot, so this text gives 6.1.
    host.setAnswer(72, "6.1.0-18-amd64");
    EXPECT_FLOAT_EQ(TZUtils::getDeviceOSVersion(), 6.1f);

    // With no density answered the divisor would be 0, and the pixels come back unchanged. A zero
    // is not stored, so the answer 2 set next takes effect: 320 / 2 = 160.
    EXPECT_FLOAT_EQ(TZUtils::runtime2AndroidPoint(320), 320);
    host.setAnswer(127, "2");
    EXPECT_FLOAT_EQ(TZUtils::runtime2AndroidPoint(320), 160);
    host.setAnswer(125, "3");
    EXPECT_FLOAT_EQ(TZUtils::runtime2IosPoint(300), 100);

    host.setAnswer(109, "181");
    EXPECT_EQ(TZUtils::getChartboostLostTime(), 181);
    host.setAnswer(120, "2048");
    EXPECT_EQ(TZUtils::getDeviceAvailMemory(), 2048);

    // The first character decides: "10" counts as pressed, " 1" does not.
    const std::pair<const char*, bool> back[] = {
        {"1", true}, {"10", true}, {"0", false}, {"", false}, {" 1", false}};
    for (const auto& [answer, pressed] : back) {
        host.setAnswer(32, answer);
        EXPECT_EQ(TZUtils::backPressed(), pressed) << answer;
    }
}

TEST_F(PlatformTest, StoredFactsAreAskedUntilTheAnswerIsNonEmptyOrNonZero) {
    struct Fact {
        const char* name;
        int code;
        std::function<void()> ask;
        // What counts as no answer for this fact: an empty text, or for some of the numbers a text
        // that reads as 0.
        const char* emptyAnswer;
    };
    const Fact facts[] = {
        {"deviceType", 33, [] { TZUtils::getDeviceType(); }, ""},
        {"deviceModel", 26, [] { TZUtils::getDeviceModel(); }, ""},
        {"osVersion", 72, [] { TZUtils::getDeviceOSVersionStr(); }, ""},
        {"storeName", 78, [] { TZUtils::getPlatformStoreName(); }, ""},
        {"versionName", 18, [] { TZUtils::getAppVersionName(); }, ""},
        {"inches", 115, [] { TZUtils::getAndroidDeviceScreenInches(); }, "0"},
        {"density", 127, [] { TZUtils::getAndroidDensity(); }, ""},
        {"scale", 125, [] { TZUtils::getIosUIScreenScale(); }, "0.0"},
        {"totalMemory", 129, [] { TZUtils::getDeviceTotalMemory(); }, ""},
    };
    for (const Fact& fact : facts) {
        SCOPED_TRACE(fact.name);
        host.setAnswer(fact.code, fact.emptyAnswer);
        fact.ask();
        fact.ask();
        // Two calls made two queries, so the empty answer was not kept. With "3" the next call
        // asks a third time and stores the answer, and the two after it are served from the store,
        // so the count stops at 3.
        EXPECT_EQ(host.queryCount(fact.code), 2);
        host.setAnswer(fact.code, "3");
        fact.ask();
        fact.ask();
        fact.ask();
        EXPECT_EQ(host.queryCount(fact.code), 3);
    }
    // Asked every time.
    host.setAnswer(110, "id");
    host.setAnswer(120, "512");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TZUtils::getIDFV(), "id");
        EXPECT_EQ(TZUtils::getDeviceAvailMemory(), 512);
    }
    EXPECT_EQ(host.queryCount(110), 3);
    EXPECT_EQ(host.queryCount(120), 3);
}

TEST_F(PlatformTest, DeviceTypeTests) {
    struct Case {
        const char* type;
        // The two low-performance tests differ: iPad1 is slow for the iOS test alone, the Android
        // types for the general test alone, and iPhone for both.
        bool iPhone5, smallScreen, lowPerformance, iosLowPerformance, iPad2Mini1;
    };
    const Case cases[] = {
        {"iPhone5", true, true, false, false, false},
        {"iPhone", false, true, true, true, true},
        {"iPad1", false, false, false, true, true},
        {"iPadMini1", false, false, false, false, true},
        {"Android", false, false, true, false, false},
        {"AndroidTablet", false, false, true, false, false},
        {"Linux", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // These tests keep their first result, so each type needs a fresh start.
        TZUtils::resetPlatformForTests();
        host.setAnswer(33, c.type);
        EXPECT_EQ(TZUtils::isIPhone5(), c.iPhone5);
        EXPECT_EQ(TZUtils::isSmallScreen(), c.smallScreen);
        EXPECT_EQ(TZUtils::isLowPerformanceDevice(), c.lowPerformance);
        EXPECT_EQ(TZUtils::isIosLowPerformanceDevice(), c.iosLowPerformance);
        EXPECT_EQ(TZUtils::isIosLowPerformanceDeviceIPad2Mini1(), c.iPad2Mini1);
    }
}

TEST_F(PlatformTest, DeviceTypeTestsKeepTheirFirstResult) {
    // Decided while the Java side had no answer yet.
    EXPECT_FALSE(TZUtils::isIPhone5());
    EXPECT_FALSE(TZUtils::isLowPerformanceDevice());
    EXPECT_FALSE(TZUtils::isIosLowPerformanceDevice());
    host.setAnswer(33, "iPhone");
    // This test and the next are asked for the first time now, so they see the iPhone answer. The
    // empty device type was not stored, but the results derived from it were, which is why the
    // last two stay false.
    EXPECT_TRUE(TZUtils::isSmallScreen());
    EXPECT_TRUE(TZUtils::isIosLowPerformanceDeviceIPad2Mini1());
    EXPECT_FALSE(TZUtils::isLowPerformanceDevice());
    EXPECT_FALSE(TZUtils::isIosLowPerformanceDevice());
}

// Whatever the Java side answers, each wrapper gives its documented reading of the text: texts
// as they came, numbers from their leading digits (0 when there are none, never a NaN or an
// infinity), sizes from "{w,h}" (zero without a comma) and flags false unless the answer is
// exactly what they look for.
TEST_F(PlatformTest, NoAnswerTextBreaksAQuery) {
    struct Case {
        const char* answer;
        // The number up to the first character that does not belong to it, so "1e40" gives 1. A
        // number too large for an int gives the largest int.
        int leadingInt;
        // Read as a float, exponent included: "1e40" does not fit and gives 0 rather than
        // infinity, while the long row of nines fits as 1e23.
        float number;
        // runtime2AndroidPoint(10) and runtime2IosPoint(10): 10 divided by the number, or 10.
        float tenPixels;
        // The first and last characters are taken for the braces without a look at them. "1,}"
        // therefore has no width: its 1 stands where the opening brace should be.
        eng::Size size;
        // Same rule as in VersionNameAsNumber: "-1" is filled up to "-10", hence -10.
        int versionNumber;
        bool backPressed;
    };
    constexpr int kMax = std::numeric_limits<int>::max();
    const Case cases[] = {
        {"", 0, 0, 10, {0, 0}, 0, false},
        {"garbage", 0, 0, 10, {0, 0}, 0, false},
        {"{", 0, 0, 10, {0, 0}, 0, false},
        {"{,", 0, 0, 10, {0, 0}, 0, false},
        {"{1,", 0, 0, 10, {1, 0}, 0, false},
        {"1,}", 1, 1, 10, {0, 0}, 1, true},
        {"}", 0, 0, 10, {0, 0}, 0, false},
        {"{{{,,,}}}", 0, 0, 10, {0, 0}, 0, false},
        {"99999999999999999999999", kMax, 1e23f, 1e-22f, {0, 0}, kMax, false},
        {"-1", -1, -1, -10, {0, 0}, -10, false},
        {"nan", 0, 0, 10, {0, 0}, 0, false},
        {"inf", 0, 0, 10, {0, 0}, 0, false},
        {"1e40", 1, 0, 10, {0, 0}, 1, true},
        {"-0", 0, 0, 10, {0, 0}, 0, false},
        {"\x80\xff", 0, 0, 10, {0, 0}, 0, false},
        {"|||", 0, 0, 10, {0, 0}, 0, false},
        // y is read up to the last character, where the closing brace should be.
        {"{1080,2160", 0, 0, 10, {1080, 216}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TZUtils::resetPlatformForTests();
        for (int code : {18,  26,  32,  33,  36,  57,  64,  72,  78,  102,
                         104, 109, 110, 115, 116, 120, 125, 127, 129, 130}) {
            host.setAnswer(code, c.answer);
        }
        EXPECT_EQ(TZUtils::getDeviceType(), c.answer);
        EXPECT_EQ(TZUtils::getDeviceModel(), c.answer);
        EXPECT_EQ(TZUtils::getDeviceOSVersionStr(), c.answer);
        EXPECT_EQ(TZUtils::getIDFV(), c.answer);
        EXPECT_EQ(TZUtils::getPlatformStoreName(), c.answer);
        EXPECT_EQ(TZUtils::getAndroidSDCardFolderPath("x"), c.answer);

        EXPECT_FLOAT_EQ(TZUtils::getDeviceOSVersion(), c.number);
        EXPECT_FLOAT_EQ(TZUtils::getAndroidDeviceScreenInches(), c.number);
        EXPECT_FLOAT_EQ(TZUtils::runtime2AndroidPoint(10), c.tenPixels);
        EXPECT_FLOAT_EQ(TZUtils::runtime2IosPoint(10), c.tenPixels);
        EXPECT_EQ(TZUtils::getDeviceTotalMemory(), c.leadingInt);
        EXPECT_EQ(TZUtils::getDeviceAvailMemory(), c.leadingInt);
        EXPECT_EQ(TZUtils::getChartboostLostTime(), c.leadingInt);
        EXPECT_EQ(TZUtils::getAppVersionNameAsNumber(), c.versionNumber);
        EXPECT_EQ(TZUtils::getDeviceScreenFullSize(), c.size);
        // The frame is the default one with scale 1, so the banner size equals the numbers in the
        // text.
        EXPECT_EQ(TZUtils::getAdsSize('5'), c.size);

        EXPECT_FALSE(TZUtils::isNetworkAvailable());
        EXPECT_FALSE(TZUtils::isWifiNetworkAvailable());
        EXPECT_FALSE(TZUtils::isAdsVisible());
        EXPECT_FALSE(TZUtils::isAdsReallyVisible());
        EXPECT_FALSE(TZUtils::isIPhone5());
        EXPECT_FALSE(TZUtils::isLowPerformanceDevice());
        EXPECT_EQ(TZUtils::backPressed(), c.backPressed);

        // An interstitial shows once more seconds than the minimum (0) have passed.
        host.clearRequests();
        // With a count of 1 the request is due at once, and neither flag is set, so the time is
        // the one condition left.
        TZUtils::showChartboost(1, false, false, 0, 0);
        // The log also holds the question for the time, so the show has to be searched for.
        const bool shown =
            std::any_of(host.requests().begin(), host.requests().end(),
                        [](const PlatformRequest& request) { return request.code == 31; });
        EXPECT_EQ(shown, c.leadingInt > 0);
    }
}

TEST_F(PlatformTest, WithoutAJavaSideAnswersAreEmptyFalseOrZero) {
    // With no platform behind the bridge the queries fall back to empty, false or 0, and the
    // dialog and the address request are dropped without a failure.
    PlatformHost::setCurrent(nullptr);
    EXPECT_EQ(TZUtils::getDeviceType(), "");
    EXPECT_EQ(TZUtils::getAppVersionNameAsNumber(), 0);
    EXPECT_FALSE(TZUtils::isNetworkAvailable());
    EXPECT_EQ(TZUtils::getDeviceTotalMemory(), 0);
    EXPECT_EQ(TZUtils::getAndroidDensity(), 0);
    EXPECT_EQ(TZUtils::getDeviceScreenFullSize(), eng::Size());
    EXPECT_EQ(TZUtils::getAdsSize('5'), eng::Size());
    TZUtils::showMessageYesNo("T|M", 1, receiver, kOnReply);
    TZUtils::openURL("http://example.com");
    PlatformHost::setCurrent(&host);
    EXPECT_TRUE(host.requests().empty());
}

TEST_F(PlatformTest, BannerPositionsConvertFromDesignUnitsToPixels) {
    // Scale 1.5 with the viewport 30 pixels left of the frame.
    useFrame(1092, 1536);
    struct Case {
        float x, y, w, h;
        int alignment;
        eng::Point offset;
        const char* parameter;
    };
    // In the first row x is 100 * 1.5 - 30 = 120, y is 60, the size 480 x 75 and the offset 15,6.
    // Alignment 2 takes off 60 and gives 90, alignment 1 takes off nothing and gives 150. The
    // negative codes for position and size go through unscaled, whereas a negative offset is an
    // ordinary distance: -10 becomes -15.
    const Case cases[] = {
        {100, 40, 320, 50, 0, {10, 4}, "5,120,60,480,75,unit,15,6"},
        {100, 40, 320, 50, 2, {0, 0}, "5,90,60,480,75,unit,0,0"},
        {100, 40, 320, 50, 1, {0, 0}, "5,150,60,480,75,unit,0,0"},
        {0, 0, 0, 0, 0, {-10, 0}, "5,-30,0,0,0,unit,-15,0"},
        {-2, -1, 0, -3, 0, {0, 0}, "5,-2,-1,0,-3,unit,0,0"},
    };
    for (const Case& c : cases) {
        host.clearRequests();
        TZUtils::showAds("unit", '5', c.x, c.y, c.w, c.h, c.alignment, c.offset);
        ASSERT_EQ(host.requests().size(), 1u);
        EXPECT_EQ(host.requests()[0].parameter, c.parameter);
    }
}

TEST_F(PlatformTest, AdsSizeComesBackInDesignUnits) {
    useFrame(1092, 1536);
    // 320 / 1.5 is about 213.3 and 50 / 1.5 about 33.3: a size is divided by the scale, and the
    // viewport shift plays no part in it.
    host.setAnswer(102, "{320,50}");
    const eng::Size size = TZUtils::getAdsSize('5');
    EXPECT_FLOAT_EQ(size.width, 320 / 1.5f);
    EXPECT_FLOAT_EQ(size.height, 50 / 1.5f);
    host.setAnswer(102, "");
    EXPECT_EQ(TZUtils::getAdsSize('5'), eng::Size());
}

// In these tests the arguments of showChartboost are, in order, the number of requests that makes
// a show due, a flag to force it, a flag to skip the time check, the number sent as parameter, and
// the seconds that must be exceeded.
class ChartboostTest : public PlatformTest {
protected:
    // Counts the shows alone and leaves out the questions for the time. These tests do not clear
    // the log, so the number grows through a test.
    int shown() const {
        int count = 0;
        for (const PlatformRequest& request : host.requests()) {
            count += request.kind == kFire && request.code == 31;
        }
        return count;
    }
};

TEST_F(ChartboostTest, ShowsOnTheThirdRequestOnceEnoughTimeHasPassed) {
    host.setAnswer(109, "181");
    TZUtils::showChartboost(3, false, false, 0, 180);
    TZUtils::showChartboost(3, false, false, 0, 180);
    EXPECT_EQ(shown(), 0);
    TZUtils::showChartboost(3, false, false, 0, 180);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(host.requests().back(), (PlatformRequest{kFire, 31, 0, "0"}));
    // The time was asked on the first two requests too, though they were not yet due.
    EXPECT_EQ(host.queryCount(109), 3);
    // The count started again.
    TZUtils::showChartboost(3, false, false, 0, 180);
    TZUtils::showChartboost(3, false, false, 0, 180);
    EXPECT_EQ(shown(), 1);
}

TEST_F(ChartboostTest, RequestsThatShowNothingStillCount) {
    // Exactly the minimum is not enough: 180 has to be exceeded, as 181 does below.
    host.setAnswer(109, "180");
    for (int i = 0; i < 5; ++i) {
        TZUtils::showChartboost(3, false, false, 0, 180);
    }
    EXPECT_EQ(shown(), 0);
    host.setAnswer(109, "181");
    // Shows at once because the five blocked requests before it were counted; otherwise it would
    // be the first of three.
    TZUtils::showChartboost(3, false, false, 0, 180);
    EXPECT_EQ(shown(), 1);
}

TEST_F(ChartboostTest, AForcedRequestShowsAtOnceAndRestartsTheCount) {
    host.setAnswer(109, "181");
    TZUtils::showChartboost(3, false, false, 0, 180);
    TZUtils::showChartboost(3, false, false, 0, 180);
    // Forced with just two requests counted; the fourth argument, 3, becomes the parameter sent.
    TZUtils::showChartboost(3, true, false, 3, 180);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(host.requests().back(), (PlatformRequest{kFire, 31, 0, "3"}));
    TZUtils::showChartboost(3, false, false, 0, 180);
    TZUtils::showChartboost(3, false, false, 0, 180);
    // Had the forced show left the count at 2 or more, one of these two requests would have been
    // due and shown.
    EXPECT_EQ(shown(), 1);
    host.setAnswer(109, "0");
    // The third request since the restart, and so due; the flag skips the time check, which 0
    // seconds would fail.
    TZUtils::showChartboost(3, false, true, 0, 180);
    EXPECT_EQ(shown(), 2);
}

TEST_F(ChartboostTest, StartupSkipsTheFirstOpeningAndResumeAlwaysShows) {
    // UserDefault is pointed at the test's directory and reloaded, so firstOpenCB starts unset and
    // values saved elsewhere stay out of the test.
    eng::FileUtils::getInstance()->setWritablePath(m_dir.path() + "/");
    eng::UserDefault::getInstance()->reload();
    TZUtils::showChartboostOnAppStartup();
    EXPECT_TRUE(host.requests().empty());
    // The default given is true, so false proves that the first start stored it.
    EXPECT_FALSE(eng::UserDefault::getInstance()->getBoolForKey("firstOpenCB", true));
    TZUtils::showChartboostOnAppStartup();
    // No answer for 109 is set in this test, so the shows on start and resume do not depend on
    // elapsed time. The parameters 1 and 2 tell them apart.
    EXPECT_EQ(host.requests().back(), (PlatformRequest{kFire, 31, 0, "1"}));
    TZUtils::showChartboostOnAppResume();
    EXPECT_EQ(host.requests().back(), (PlatformRequest{kFire, 31, 0, "2"}));
    EXPECT_EQ(shown(), 2);
    // The path is reset first and the values reloaded after it, so that later tests do not see the
    // ones stored here.
    eng::FileUtils::resetForTests();
    eng::UserDefault::getInstance()->reload();
}

} // namespace
