// Common's rating prompt, update notice and terms dialog against the scripted Java side: the
// exact texts in three languages, the policies read from the key-value store, and the answers.

#include "app/tests/common_test_fixture.h"

#include "engine/scene/scene.h"

#include <gtest/gtest.h>

namespace {

using apptest::PlatformRequest;
using apptest::RequestKind;

// Rating, update and terms all go out as this one request kind. The parameter joins title, message
// and button labels with '|', and the tag tells the dialogs apart: 5681 for rating, 5682 for
// update and 1870 for terms. Answers come back as the number of the button, counted from 1.
constexpr int kDialog = TZUtils::kActionMessage3Buttons;

// A rating receiver that records its answers.
class RateReceiver : public eng::Object {
public:
    // Tag and answer are joined into one string, so tag 5681 with "Y" is recorded as "5681Y" and a
    // single comparison covers both.
    void onRate(int tag, const char* answer) { answers.push_back(std::to_string(tag) + answer); }
    std::vector<std::string> answers;
};

class CommonDialogs : public apptest::CommonTest {
protected:
    // Whole seconds, the unit in which Common stores rateLastAlertTime and rateDateTime, so stored
    // times can be compared with this directly.
    int64_t now() const { return TZUtils::getSystemSeconds(); }

    // Rating switched on everywhere, asked at every check.
    void enableRating() {
        host.values["RateEnabled"] = "true";
        // Outside China an absent RateChinaOnly blocks the prompt, so it has to be set to "false"
        // explicitly.
        host.values["RateChinaOnly"] = "false";
    }

    // With no dialog sent, an empty request is returned. The comparison in the test then fails
    // with a readable difference, where back() on an empty vector would be undefined behaviour.
    PlatformRequest lastDialog() const {
        const auto dialogs = host.replies(kDialog);
        return dialogs.empty() ? PlatformRequest{} : dialogs.back();
    }
};

// English is the case with both language flags false. The two rating texts differ in Chinese
// alone: the one sent by checkNeedRate says the app is free, while the one from showRateDialog
// opens with "if you like this app".
struct LanguageTexts {
    const char* name;
    bool china;
    bool japan;
    const char* rate;
    const char* rateDefault;
    const char* updateForced;
    const char* update;
    const char* terms;
};

// Each language runs through all three dialogs in turn and compares the complete parameter. A
// changed separator, button order or punctuation mark therefore fails, not just a changed word.
TEST_F(CommonDialogs, EveryDialogTextInItsLanguageByteForByte) {
    const LanguageTexts cases[] = {
        {"English", false, false,
         "Please Rate|If you like this app, Please take a moment to rate it. Thanks for your "
         "support!|♥️Rate It!|Later|_N_",
         "Please Rate|If you like this app, Please take a moment to rate it. Thanks for your "
         "support!|♥️Rate It!|Later|_N_",
         "Update(2.4)|New version is now available, Please update to the latest version!|Update",
         "Update(2.4)|New version is now available, Please update to the latest "
         "version!|Update|Skip|Later",
         "Terms of Service|In order to use this feature, you must certify that you accept \"Terms "
         "of Service\".|I Accept|Terms of Service|No|_N_"},
        {"Chinese", true, false,
         "评分|本APP为全免费，"
         "请花费不超过1分钟时间支持开发者给个评价吧！"
         "感激不尽！|♥️现在评分!|下次|_N_",
         "评分|如果您喜欢本APP，"
         "请花费不超过1分钟时间支持开发者给个评价吧！"
         "感激不尽！|♥️现在评分!|下次|_N_",
         "更新(2.4)|新版本已发布，请更新到最新版本！|立即更新",
         "更新(2.4)|新版本已发布，请更新到最新版本！|立即更新|忽略|下次",
         "用户协议|在使用此功能之前，您需要先接受此\"用户协议\"。|我接受|用户协议|否|_N_"},
        {"Japanese", false, true,
         "アプリを評価|アプリが好きなら、"
         "ご評価いただきありがとうございます。"
         "|♥️評価する|後で|_N_",
         "アプリを評価|アプリが好きなら、"
         "ご評価いただきありがとうございます。"
         "|♥️評価する|後で|_N_",
         "新しいバージョン(2.4)|最新バージョンに更新してください。|更新する",
         "新しいバージョン(2.4)|最新バージョンに更新してください。|更新する|無視|後で",
         "利用規約|本サービスの利用を希望する場合には、本規約に同意していただく必要があります。|"
         "同意する|利用規約|同意しない|_N_"},
    };
    enableRating();
    host.values["UpdateUrl"] = "https://example.com/app";
    host.values["UpdateNewVer"] = "2.4";
    for (const LanguageTexts& c : cases) {
        SCOPED_TRACE(c.name);
        s_isChina = c.china;
        s_isJap = c.japan;
        // The languages share one process, so Common is reset and the request log emptied before
        // each; the last dialog then belongs to the current language.
        Common::resetForTests();
        host.clearRequests();

        // A null receiver is allowed: the prompt is still sent, and nobody is told the answer.
        ASSERT_TRUE(Common::checkNeedRate(nullptr, nullptr));
        EXPECT_EQ(lastDialog(), (PlatformRequest{RequestKind::Reply, kDialog, 5681, c.rate}));
        Common::showRateDialog();
        EXPECT_EQ(lastDialog().parameter, c.rateDefault);

        // A forced update offers a single button. Once the key is erased below, the same call adds
        // the skip and later buttons.
        host.values["UpdateMust"] = "true";
        ASSERT_TRUE(Common::checkAppNeedUpdate());
        EXPECT_EQ(lastDialog(),
                  (PlatformRequest{RequestKind::Reply, kDialog, 5682, c.updateForced}));
        host.values.erase("UpdateMust");
        ASSERT_TRUE(Common::checkAppNeedUpdate());
        EXPECT_EQ(lastDialog().parameter, c.update);

        ASSERT_TRUE(Common::checkNeedAgreeUserTermsOfService([](int, const std::string&) {}));
        EXPECT_EQ(lastDialog(), (PlatformRequest{RequestKind::Reply, kDialog, 1870, c.terms}));
    }
}

// A null entry means that the key is absent, which differs from any text. RateEnabled must be
// exactly "true", so "TRUE" counts as off. The interval is in seconds and is over once the elapsed
// time reaches it: with "60", 59 seconds ago is too soon and 60 is enough.
TEST_F(CommonDialogs, RatingPolicyTable) {
    struct Case {
        const char* name;
        const char* enabled;
        const char* chinaOnly;
        bool china;
        const char* interval;
        int64_t lastAlertAgo;
        bool need;
    } cases[] = {
        {"RateEnabled absent", nullptr, "false", false, nullptr, 100, false},
        {"RateEnabled not exactly true", "TRUE", "false", false, nullptr, 100, false},
        {"outside China, RateChinaOnly absent", "true", nullptr, false, nullptr, 100, false},
        {"RateChinaOnly false", "true", "false", false, nullptr, 100, true},
        {"in China RateChinaOnly is ignored", "true", nullptr, true, nullptr, 100, true},
        {"interval not yet over", "true", "false", false, "60", 59, false},
        {"interval just over", "true", "false", false, "60", 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this reset the rows would share the answer that isNeedRate keeps for a second,
        // since the test does not move the clock between them.
        Common::resetForTests();
        s_isChina = c.china;
        // Clearing all values lets a null entry in the table really mean an absent key, with
        // nothing left over from the row before.
        host.values.clear();
        if (c.enabled) {
            host.values["RateEnabled"] = c.enabled;
        }
        if (c.chinaOnly) {
            host.values["RateChinaOnly"] = c.chinaOnly;
        }
        if (c.interval) {
            host.values["RateInterval"] = c.interval;
        }
        defaults()->setIntegerForKey("rateLastAlertTime", static_cast<int>(now() - c.lastAlertAgo));
        EXPECT_EQ(Common::isNeedRate(), c.need);
    }
}

// The key is erased after the first answer, so a fresh look would give false. At exactly 1000 ms
// the kept true is still returned without a key being read; at 1001 ms the keys are read again.
TEST_F(CommonDialogs, RatingCheckIsReusedForOneSecond) {
    enableRating();
    EXPECT_TRUE(Common::isNeedRate());
    const int queries = host.queryCount(TZUtils::kActionGetPlatformKeyValue);
    host.values.erase("RateEnabled");
    m_clock.advanceMs(1000);
    EXPECT_TRUE(Common::isNeedRate()) << "the kept answer";
    EXPECT_EQ(host.queryCount(TZUtils::kActionGetPlatformKeyValue), queries) << "no key read";
    m_clock.advanceMs(1);
    EXPECT_FALSE(Common::isNeedRate());
}

TEST_F(CommonDialogs, AlreadyRatedNeedsNoPrompt) {
    enableRating();
    // The stored flag outranks the policy: rating is enabled here, yet no dialog goes out.
    defaults()->setBoolForKey("AlreadyRate2", true);
    EXPECT_FALSE(Common::checkNeedRate(nullptr, nullptr));
    EXPECT_TRUE(host.replies(kDialog).empty());
}

// Showing the prompt and answering it are checked as two stages. Showing stores the alert time and
// reports RateShow. Answer 1 tells the receiver "Y", opens the store page and stores the rating
// time; answer 2 tells it "L" and reports No. Answer 3 and an empty answer leave no trace. The
// answer is read by its leading digits, so "1x" counts as 1, and the address scheme follows the
// store.
TEST_F(CommonDialogs, RatingPromptIsRecordedAndAnswered) {
    enableRating();
    configure({{"appPackageId", "org.example.app"}});
    const struct {
        const char* store;
        const char* answer;
        const char* receiver;
        const char* event;
        const char* url;
    } cases[] = {
        {"Google", "1", "5681Y", "RateYesNo,Yes", "market://details?id=org.example.app"},
        {"Huawei", "1x", "5681Y", "RateYesNo,Yes", "appmarket://details?id=org.example.app"},
        {"Google", "2", "5681L", "RateYesNo,No", nullptr},
        {"Google", "3", nullptr, nullptr, nullptr},
        {"Google", "", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.store) + " answers '" + c.answer + "'");
        Common::resetForTests();
        TZUtils::resetPlatformForTests();
        setStore(c.store);
        // An earlier row that chose to rate has stored a time. It goes back to 0 and is flushed,
        // because the rows that do not rate expect to read 0 after the reload.
        defaults()->setIntegerForKey("rateDateTime", 0);
        defaults()->flush();
        host.clearRequests();
        auto* receiver = new RateReceiver();

        ASSERT_TRUE(Common::checkNeedRate(receiver, actioncallback_selector(RateReceiver::onRate)));
        EXPECT_EQ(host.fires(TZUtils::kActionAnalyticsEvent),
                  (std::vector<PlatformRequest>{
                      {RequestKind::Fire, TZUtils::kActionAnalyticsEvent, 0, "RateShow"}}));
        defaults()->reload();
        EXPECT_EQ(defaults()->getIntegerForKey("rateLastAlertTime"), now());
        // The RateShow event has been checked, so it is dropped here; what follows counts just the
        // requests caused by the answer.
        host.clearRequests();

        answer(5681, c.answer);
        EXPECT_EQ(receiver->answers,
                  c.receiver ? std::vector<std::string>{c.receiver} : std::vector<std::string>{});
        const auto events = host.fires(TZUtils::kActionAnalyticsEvent);
        ASSERT_EQ(events.size(), c.event ? 1u : 0u);
        if (c.event) {
            EXPECT_EQ(events[0].parameter, c.event);
        }
        const auto opened = host.fires(TZUtils::kActionOpenURL);
        ASSERT_EQ(opened.size(), c.url ? 1u : 0u);
        defaults()->reload();
        if (c.url) {
            EXPECT_EQ(opened[0].parameter, c.url);
            EXPECT_EQ(defaults()->getIntegerForKey("rateDateTime"), now());
        } else {
            EXPECT_EQ(defaults()->getIntegerForKey("rateDateTime"), 0);
        }
        // The test owns the reference from new and gives it up here, after the answer has been
        // delivered, so the receiver is alive when it is called.
        receiver->release();
    }
}

// Choosing to rate merely starts a wait. On return to the app, the time since rateDateTime
// decides: 5 seconds is too short and resets the time to 0, while 11 seconds sets AlreadyRate2.
TEST_F(CommonDialogs, ChoosingToRateCountsOnlyAfterStayingAway) {
    // The user rates, stays away 5 s, comes back: the pending rating is dropped.
    Common::getInstance()->onActionCallback(5681, "1");
    m_clock.advanceMs(5000);
    Common::clearRateTimeOnAppEnter();
    defaults()->reload();
    // The fallback of -1 separates a time that was stored as 0 from a key that is missing
    // altogether.
    EXPECT_EQ(defaults()->getIntegerForKey("rateDateTime", -1), 0);
    EXPECT_FALSE(Common::refreshRateResult());

    // 11 s away: rated for good.
    Common::getInstance()->onActionCallback(5681, "1");
    m_clock.advanceMs(11000);
    Common::clearRateTimeOnAppEnter();
    defaults()->reload();
    EXPECT_TRUE(defaults()->getBoolForKey("AlreadyRate2", false));
    // With the pending time back at 0, a true result can come only from the permanent flag.
    defaults()->setIntegerForKey("rateDateTime", 0);
    EXPECT_TRUE(Common::refreshRateResult());
}

// The stored RateNeedS replaces the default wait. At 11 seconds, enough in the test above, the
// answer is still no; at 31 seconds in total it passes the required 30. The call works out the
// result itself, with no need for clearRateTimeOnAppEnter first.
TEST_F(CommonDialogs, RateNeedSComesFromTheStore) {
    host.values["RateNeedS"] = "30";
    Common::getInstance()->onActionCallback(5681, "1");
    m_clock.advanceMs(11000);
    EXPECT_FALSE(Common::refreshRateResult());
    m_clock.advanceMs(20000);
    EXPECT_TRUE(Common::refreshRateResult());
}

TEST_F(CommonDialogs, UpdateNoticeTable) {
    struct Case {
        const char* url;
        const char* newVersion;
        const char* skipped;
        bool shown;
    } cases[] = {
        {"", "2.4", "", false},
        {"https://example.com/app", "2.4", "2.4", false},
        {"https://example.com/app", "", "", false},
        {"https://example.com/app", "2.5", "2.4", true},
        {"http://example.com/app", "2.4", "", true},
        {"market://details?id=x", "2.4", "", true},
        {"appmarket://details?id=x", "2.4", "", true},
        {"file:///data/evil.html", "2.4", "", false},
        {"javascript:alert(1)", "2.4", "", false},
        {"HTTPS://example.com", "2.4", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " " + c.newVersion + " skipped " + c.skipped);
        host.clearRequests();
        host.values["UpdateUrl"] = c.url;
        host.values["UpdateNewVer"] = c.newVersion;
        defaults()->setStringForKey("updateSkipVer", c.skipped);
        hltest::LogCapture log;
        EXPECT_EQ(Common::checkAppNeedUpdate(), c.shown);
        EXPECT_EQ(host.replies(kDialog).size(), c.shown ? 1u : 0u);
        // An empty address means that there is no update to offer, so it is not logged as refused.
        // The log line is expected only for an address that is present but has a scheme outside
        // the accepted ones.
        const bool refused = *c.url && !Common::isOpenableUpdateUrl(c.url);
        EXPECT_EQ(log.contains(std::string("update notice: refused the update address ") + c.url),
                  refused);
    }
}

// For an optional update, 1 opens the address, 2 stores the offered version as skipped and 3 does
// nothing. For a forced one every answer in the table, even an empty one, opens the address and
// ends the app, and nothing is stored as skipped.
TEST_F(CommonDialogs, UpdateAnswers) {
    host.values["UpdateUrl"] = "https://example.com/app";
    host.values["UpdateNewVer"] = "2.4";
    struct Case {
        bool forced;
        const char* answer;
        bool opens;
        bool quits;
        const char* skipped;
    } cases[] = {
        {false, "1", true, false, ""},  {false, "2", false, false, "2.4"},
        {false, "3", false, false, ""}, {true, "1", true, true, ""},
        {true, "2", true, true, ""},    {true, "", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.forced ? "forced, " : "") + "answer '" + c.answer + "'");
        // A row that quits leaves the director ended, so each row gets a new one with a running
        // scene; otherwise isEnded would still report the previous row.
        eng::Director::resetForTests();
        director()->runWithScene(eng::Scene::create());
        defaults()->setStringForKey("updateSkipVer", "");
        defaults()->flush();
        host.values["UpdateMust"] = c.forced ? "true" : "false";
        ASSERT_TRUE(Common::checkAppNeedUpdate());
        host.clearRequests();
        answer(5682, c.answer);
        const auto opened = host.fires(TZUtils::kActionOpenURL);
        ASSERT_EQ(opened.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_EQ(opened[0].parameter, "https://example.com/app");
        }
        // One frame runs before the check, giving an end requested by the answer the chance to
        // take effect.
        stepFrame();
        EXPECT_EQ(director()->isEnded(), c.quits);
        defaults()->reload();
        EXPECT_EQ(defaults()->getStringForKey("updateSkipVer"), c.skipped);
    }
}

// The address is read again when the answer arrives, not remembered from the moment the dialog was
// shown. If it is no longer acceptable, the forced quit is dropped along with the opening, so the
// user is not thrown out without having been led to the update.
TEST_F(CommonDialogs, AForcedUpdateWithAnAddressTurnedBadNeitherOpensNorQuits) {
    host.values["UpdateUrl"] = "https://example.com/app";
    host.values["UpdateNewVer"] = "2.4";
    host.values["UpdateMust"] = "true";
    ASSERT_TRUE(Common::checkAppNeedUpdate());
    host.values["UpdateUrl"] = "file:///sdcard/x";
    host.clearRequests();
    answer(5682, "1");
    stepFrame();
    EXPECT_TRUE(host.fires(TZUtils::kActionOpenURL).empty());
    EXPECT_FALSE(director()->isEnded());
}

class CommonTerms : public CommonDialogs {
protected:
    // The callback holds a reference to the vector and may run half a second after the answer, so
    // the vector must outlive it. The tests pass the fixture's own member, which lasts for the
    // whole test body. The name tells two callbacks apart, as in "a:1870Y".
    Common::TermsCallback recorder(std::vector<std::string>& calls, const char* name) {
        return [&calls, name](int tag, const std::string& answer) {
            calls.push_back(std::string(name) + ":" + std::to_string(tag) + answer);
        };
    }
    std::vector<std::string> calls;
};

TEST_F(CommonTerms, AcceptedBeforeAsksNothing) {
    defaults()->setBoolForKey("agreeuts", true);
    EXPECT_FALSE(Common::checkNeedAgreeUserTermsOfService(recorder(calls, "a")));
    // A full second passes first, so that a callback delayed by half a second would have shown up.
    stepSeconds(1);
    EXPECT_TRUE(host.requests().empty());
    EXPECT_TRUE(calls.empty());
}

// Acceptance is stored at once, but the callback waits. The flag is therefore already readable
// after the reload, before any frame has run, while 29 frames stop just short of the half second
// and two more cross it.
TEST_F(CommonTerms, AcceptingCallsBackHalfASecondLater) {
    ASSERT_TRUE(Common::checkNeedAgreeUserTermsOfService(recorder(calls, "a")));
    Common::getInstance()->onActionCallback(1870, "1");
    defaults()->reload();
    EXPECT_TRUE(defaults()->getBoolForKey("agreeuts", false));
    stepFrames(29);
    EXPECT_TRUE(calls.empty()) << "at 0.49 s";
    stepFrames(2);
    EXPECT_EQ(calls, std::vector<std::string>{"a:1870Y"});
    stepSeconds(1);
    EXPECT_EQ(calls.size(), 1u) << "called once";
}

// Choosing to read the terms counts as neither yes nor no. The callback is dropped immediately and
// the page follows after half a second, so the user has to start the check again in order to
// accept.
TEST_F(CommonTerms, ReadingTheTermsOpensThePageAndDropsTheCallback) {
    configure({{"serverHost", "127.0.0.1:8080"}});
    setStore("Huawei");
    ASSERT_TRUE(Common::checkNeedAgreeUserTermsOfService(recorder(calls, "a")));
    host.clearRequests();
    answer(1870, "2");
    // Emptied at once: a late accept has nothing to call.
    Common::getInstance()->onActionCallback(1870, "1");
    defaults()->reload();
    // With the callback gone, a late accept is ignored completely: it does not even store the
    // agreement.
    EXPECT_FALSE(defaults()->getBoolForKey("agreeuts", false));
    EXPECT_TRUE(host.fires(TZUtils::kActionInnerWebView).empty()) << "not before 0.5 s";
    stepSeconds(0.55);
    const auto opened = host.fires(TZUtils::kActionInnerWebView);
    ASSERT_EQ(opened.size(), 1u);
    const std::string prefix =
        "http://127.0.0.1:8080/vts_termsofservice.html?platform=android&store=Huawei&rnd=";
    ASSERT_EQ(opened[0].parameter.compare(0, prefix.size(), prefix), 0) << opened[0].parameter;
    const std::string rest = opened[0].parameter.substr(prefix.size());
    // The number after rnd= varies, so it is checked by shape. Five characters are the least
    // possible: one digit and the four of "|0|0", which also keeps the substr calls below within
    // range.
    ASSERT_GE(rest.size(), 5u);
    EXPECT_EQ(rest.substr(rest.size() - 4), "|0|0");
    const std::string number = rest.substr(0, rest.size() - 4);
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << number;
    EXPECT_TRUE(calls.empty());
}

// A refusal is handled like reading the terms, minus the page: the late accept neither calls back
// nor stores the agreement.
TEST_F(CommonTerms, RefusingDropsTheCallback) {
    ASSERT_TRUE(Common::checkNeedAgreeUserTermsOfService(recorder(calls, "a")));
    answer(1870, "3");
    Common::getInstance()->onActionCallback(1870, "1");
    stepSeconds(1);
    EXPECT_TRUE(calls.empty());
    defaults()->reload();
    EXPECT_FALSE(defaults()->getBoolForKey("agreeuts", false));
}

// There is room for one waiting callback. The second check overwrites it, so a single accept calls
// the second and the first is never told.
TEST_F(CommonTerms, ASecondCheckReplacesTheFirstCallback) {
    ASSERT_TRUE(Common::checkNeedAgreeUserTermsOfService(recorder(calls, "first")));
    ASSERT_TRUE(Common::checkNeedAgreeUserTermsOfService(recorder(calls, "second")));
    answer(1870, "1");
    stepSeconds(0.6);
    EXPECT_EQ(calls, std::vector<std::string>{"second:1870Y"});
}

// Without a host the address is empty, which callers can test for. In China both the host and the
// page name change, and the flag is read at each call, so switching it midway is enough.
TEST_F(CommonTerms, TermsAddressByLanguageAndHost) {
    setStore("Google");
    EXPECT_EQ(Common::getTermsOfServiceUrl(), "") << "no host configured";
    configure({{"serverHost", "gallery.example"}, {"serverHostChina", "gallery-cn.example"}});
    const std::string english = Common::getTermsOfServiceUrl();
    // rfind with start position 0 can match at the very beginning only, which makes it a prefix
    // test. It stops at rnd= because the number after it is not fixed.
    EXPECT_EQ(english.rfind("http://gallery.example/vts_termsofservice.html?platform=android&store="
                            "Google&rnd=",
                            0),
              0u)
        << english;
    s_isChina = true;
    EXPECT_EQ(Common::getTermsOfServiceUrl().rfind(
                  "http://gallery-cn.example/"
                  "vts_termsofservice_zh.html?platform=android&store=Google&rnd=",
                  0),
              0u);
}

TEST_F(CommonTerms, WithoutAHostNothingIsOpened) {
    ASSERT_TRUE(Common::checkNeedAgreeUserTermsOfService(recorder(calls, "a")));
    // The capture starts before the answer and stays alive past the half-second delay, so the
    // message is caught whether it is logged at once or when the page would have opened.
    hltest::LogCapture log;
    answer(1870, "2");
    stepSeconds(0.6);
    EXPECT_TRUE(host.fires(TZUtils::kActionInnerWebView).empty());
    EXPECT_TRUE(log.contains("terms of service: no server host is configured, nothing to open"));
}

} // namespace
