// The platform key-value store as the core sends it to the Java side, and what it makes of the
// answers.

#include "app/tests/scripted_platform_host.h"
#include "app/utils/tz_utils.h"

#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using apptest::PlatformRequest;
using apptest::RequestKind;

// The body of the constructor runs after host is built and the body of the destructor runs before
// host is destroyed, so both resets of the bridge happen while the scripted host exists. A test
// therefore starts without bridge state from the one before it.
class KeyValueTest : public hltest::EngineTest {
protected:
    KeyValueTest() { TZUtils::resetBridgeForTests(); }
    ~KeyValueTest() override { TZUtils::resetBridgeForTests(); }

    apptest::ScriptedPlatformHost host;
};

// A write is action 112 with the text key=value, a removal 114, a clear 113 and a read 106. The
// marked flag puts a $ before the key, so ("c", "3", true) is sent as "$c=3". Nothing is escaped:
// key "a" with value "x=y" gives "a=x=y", and a null value is sent as an empty one.
TEST_F(KeyValueTest, WritesSendTheExactParameters) {
    const struct {
        const char* call;
        std::function<void()> run;
        PlatformRequest request;
    } cases[] = {
        {"marked",
         [] { TZUtils::setPlatformKeyValue("c", "3", true); },
         {RequestKind::Query, 112, 0, "$c=3"}},
        {"plain",
         [] { TZUtils::setPlatformKeyValue("a", "x=y"); },
         {RequestKind::Query, 112, 0, "a=x=y"}},
        {"null value",
         [] { TZUtils::setPlatformKeyValue("a", nullptr); },
         {RequestKind::Query, 112, 0, "a="}},
        {"int",
         [] { TZUtils::setPlatformKeyValueInt("n", -42); },
         {RequestKind::Query, 112, 0, "n=-42"}},
        {"int marked",
         [] { TZUtils::setPlatformKeyValueInt("n", 7, true); },
         {RequestKind::Query, 112, 0, "$n=7"}},
        {"splash waits",
         [] { TZUtils::setPlatformKeyValueDisSplash(true); },
         {RequestKind::Query, 112, 0, "$disadsp=1"}},
        {"splash done",
         [] { TZUtils::setPlatformKeyValueDisSplash(false); },
         {RequestKind::Query, 112, 0, "$disadsp=0"}},
        {"remove",
         [] { TZUtils::removePlatformKeyValue("CrtServer"); },
         {RequestKind::Query, 114, 0, "CrtServer"}},
        {"clear", [] { TZUtils::clearPlatformKeyValue(); }, {RequestKind::Query, 113, 0, ""}},
        {"read",
         [] { TZUtils::getPlatformKeyValue("RateEnabled"); },
         {RequestKind::Query, 106, 0, "RateEnabled"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // The list is emptied for each case, so comparing it with a one-element vector also proves
        // that the call sent exactly one request.
        host.clearRequests();
        c.run();
        EXPECT_EQ(host.requests(), std::vector<PlatformRequest>{c.request});
    }
}

TEST_F(KeyValueTest, AnEmptyAnswerGivesTheDefault) {
    // No answer has been scripted yet, so the read comes back empty and the default is used. A
    // null default turns into an empty string, and a stored value keeps its surrounding spaces.
    EXPECT_EQ(TZUtils::getPlatformKeyValue("k", "fallback"), "fallback");
    EXPECT_EQ(TZUtils::getPlatformKeyValue("k", nullptr), "");
    host.setAnswer(TZUtils::kActionGetPlatformKeyValue, " v ");
    EXPECT_EQ(TZUtils::getPlatformKeyValue("k", "fallback"), " v ");
}

TEST_F(KeyValueTest, IntReadsTheLeadingNumber) {
    // Only the empty answer gives the default of 7. Text without a leading number gives 0 instead,
    // "12abc" stops at the first letter, and a number too large for int is held at 2147483647.
    const struct {
        const char* stored;
        int expected;
    } cases[] = {
        {"12abc", 12}, {"abc", 0}, {"", 7}, {"-3", -3}, {"99999999999", 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        host.setAnswer(TZUtils::kActionGetPlatformKeyValue, c.stored);
        EXPECT_EQ(TZUtils::getPlatformKeyValueInt("k", 7), c.expected);
    }
}

TEST_F(KeyValueTest, BoolDependsOnTheDefault) {
    // Only the exact lower-case words count. With a true default just "false" changes the result,
    // with a false default just "true" does, so "TRUE" and "False" both give whatever default was
    // passed.
    const struct {
        const char* stored;
        bool withDefaultTrue, withDefaultFalse;
    } cases[] = {
        {"false", false, false}, {"False", true, false}, {"", true, false},
        {"true", true, true},    {"TRUE", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        host.setAnswer(TZUtils::kActionGetPlatformKeyValue, c.stored);
        EXPECT_EQ(TZUtils::getPlatformKeyValueBool("k", true), c.withDefaultTrue);
        EXPECT_EQ(TZUtils::getPlatformKeyValueBool("k", false), c.withDefaultFalse);
    }
}

TEST_F(KeyValueTest, WithoutAJavaSideReadsGiveTheDefaults) {
    apptest::ScriptedPlatformHost* none = nullptr;
    PlatformHost::setCurrent(none);
    EXPECT_EQ(TZUtils::getPlatformKeyValueInt("RefreshTime", 3600), 3600);
    EXPECT_TRUE(TZUtils::getPlatformKeyValueBool("RateChinaOnly", true));
    TZUtils::setPlatformKeyValue("a", "1");
    // The host comes back only after the write, so its empty list shows that the write made
    // without a host was dropped and not kept for later.
    PlatformHost::setCurrent(&host);
    EXPECT_TRUE(host.requests().empty());
}

} // namespace
