// Reply delivery of the bridge, driven through the scripted Java side and the stepped director.

#include "app/tests/scripted_platform_host.h"
#include "app/utils/tz_utils.h"

#include "engine/audio/audio_engine.h"
#include "engine/audio/null_audio.h"
#include "engine/scene/director.h"
#include "engine/scene/scheduler.h"
#include "tests/scene_harness/scene_harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using apptest::PlatformRequest;
using apptest::RequestKind;
using apptest::ScriptedPlatformHost;
using Kind = eng::AudioCall::Kind;

// Logs every call as "name:tag:value" into a log that outlives it.
class Receiver : public eng::Object {
public:
    Receiver(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name)), m_log(log) {}

    // The entry is logged before the hook runs, so whatever the hook appends comes after it. A
    // null value is logged as "<null>", which keeps it apart from an empty text: tag 4 with ""
    // gives "A:4:".
    void onReply(int tag, const char* value) {
        m_log.push_back(m_name + ":" + std::to_string(tag) + ":" + (value ? value : "<null>"));
        if (m_hook) {
            m_hook(tag, value);
        }
    }

    std::function<void(int, const char*)> m_hook;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

const SEL_ActionCallback kOnReply = actioncallback_selector(Receiver::onReply);

// Public throughout, so the scenario table can drive it.
class BridgeTest : public hltest::SceneTest {
public:
    using SceneTest::director;
    using SceneTest::stepFrame;
    using SceneTest::stepFrames;

    // TZUtils and the audio engine are shared by the whole process, so both are put back to a
    // known state before each test. audioCalls() relies on setBackend(nullptr) leaving a NullAudio
    // in place.
    BridgeTest() {
        TZUtils::resetBridgeForTests();
        eng::AudioEngine::getInstance()->setBackend(nullptr);
        a = new Receiver("A", log);
        b = new Receiver("B", log);
    }

    ~BridgeTest() override {
        TZUtils::resetBridgeForTests();
        // A scenario may already have released its receivers, so this depends on safeRelease
        // clearing the pointer it is given and accepting a null one.
        eng::safeRelease(a);
        eng::safeRelease(b);
    }

    // The tag and action given here do not filter what arrives: a receiver listening with tag 1
    // and action 1002 also gets a reply with tag 2 and action 3.
    void listen(Receiver* receiver, int tag, int action = 1002) {
        TZUtils::callaction_void_callback(action, tag, "", receiver, kOnReply);
    }

    // Reduces the recorded calls to their kinds, in call order. The cast is unchecked, so the
    // backend must be a NullAudio.
    static std::vector<Kind> audioCalls() {
        std::vector<Kind> kinds;
        auto* audio = static_cast<eng::NullAudio*>(eng::AudioEngine::getInstance()->getBackend());
        for (const eng::AudioCall& call : audio->calls()) {
            kinds.push_back(call.kind);
        }
        return kinds;
    }

    ScriptedPlatformHost host;
    std::vector<std::string> log;
    Receiver* a = nullptr;
    Receiver* b = nullptr;
};

// The whole log is compared with delivered, so an extra call fails a scenario as much as a missing
// one, and an empty list means that no receiver may be called.
struct Scenario {
    const char* name;
    std::function<void(BridgeTest&)> run;
    // The receiver calls, in order, after run.
    std::vector<std::string> delivered;
};

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

class BridgeDelivery : public BridgeTest, public ::testing::WithParamInterface<Scenario> {};

const Scenario kScenarios[] = {
    {"Tag15NeverReachesTheReceiver",
     [](BridgeTest& w) {
         w.listen(w.a, 15);
         // Other scenarios see action 1002 delivered, so it is the tag that holds this reply back.
         ScriptedPlatformHost::queueReply(15, "purge", 1002);
         w.stepFrames(2);
     },
     {}},
    {"Action16EndsTheDirectorWithoutACall",
     [](BridgeTest& w) {
         w.listen(w.a, 3);
         ScriptedPlatformHost::queueReply(3, "", 16);
         w.stepFrames(2);
         EXPECT_TRUE(w.director()->isEnded());
     },
     {}},
    {"Action54PausesTheEffectsOnlyWhileNoMusicPlays",
     [](BridgeTest& w) {
         w.listen(w.a, 3);
         ScriptedPlatformHost::queueReply(3, "", 54);
         w.stepFrames(2);
         EXPECT_EQ(w.audioCalls(), std::vector<Kind>{Kind::PauseAllEffects});
     },
     {}},
    {"Action55ResumesTheMusicAndTheEffects",
     [](BridgeTest& w) {
         // No music is started here, so the flag is set by hand. The comparison below includes the
         // order: music first, then effects.
         TZUtils::s_bgMusicIsPlaying = true;
         w.listen(w.a, 3);
         ScriptedPlatformHost::queueReply(3, "", 55);
         w.stepFrames(2);
         EXPECT_EQ(w.audioCalls(), (std::vector<Kind>{Kind::ResumeMusic, Kind::ResumeAllEffects}));
     },
     {}},
    {"TwoRequestsInARowBothRepliesReachTheSecondReceiver",
     [](BridgeTest& w) {
         w.listen(w.a, 1, 3);
         // The later registration replaces the earlier one. The reply to the first request
         // therefore goes to B, still with its own tag 1.
         w.listen(w.b, 2, 27);
         ScriptedPlatformHost::queueReply(1, "one", 3);
         w.stepFrame();
         ScriptedPlatformHost::queueReply(2, "two", 27);
         w.stepFrame();
     },
     {"B:1:one", "B:2:two"}},
    {"TheReceiverStaysRegisteredAfterADelivery",
     [](BridgeTest& w) {
         w.listen(w.a, 1002);
         for (const char* page : {"p1", "p2", "p3"}) {
             ScriptedPlatformHost::queueReply(1002, page, 1002);
             w.stepFrame();
         }
     },
     {"A:1002:p1", "A:1002:p2", "A:1002:p3"}},
    {"TwoRepliesBeforeATickGiveOneCallWithTheNewest",
     [](BridgeTest& w) {
         w.listen(w.a, 1);
         ScriptedPlatformHost::queueReply(1, "older", 3);
         // This reply overwrites the undelivered one, tag and text together. The extra ticks show
         // that the older reply does not turn up later.
         ScriptedPlatformHost::queueReply(2, "newest", 3);
         w.stepFrames(3);
     },
     {"A:2:newest"}},
    {"HandledRepliesLeaveThePendingReplyIntact",
     [](BridgeTest& w) {
         w.listen(w.a, 1);
         ScriptedPlatformHost::queueReply(1, "keep", 3);
         // Actions 54 and 55 and tag 15 are dealt with apart from the single pending slot, so none
         // of these three replies replaces "keep".
         ScriptedPlatformHost::queueReply(5, "pause", 54);
         ScriptedPlatformHost::queueReply(15, "purge", 3);
         ScriptedPlatformHost::queueReply(6, "resume", 55);
         w.stepFrames(2);
     },
     {"A:1:keep"}},
    {"AnEmptyReplyArrivesAsAnEmptyText",
     [](BridgeTest& w) {
         w.listen(w.a, 4);
         ScriptedPlatformHost::queueReply(4, "", 3);
         w.stepFrame();
     },
     {"A:4:"}},
    {"AReplyMadeDuringATickIsDeliveredOnTheNextTick",
     [](BridgeTest& w) {
         w.listen(w.a, 7);
         // The reply is made from inside the first tick, and the log must still be empty when that
         // tick ends. Receiver b only serves as the scheduler's target and is not registered for
         // replies.
         w.director()->getScheduler()->schedule(
             [](float) { TZUtils::nativeResultCallback(7, "in tick", 1002); }, w.b, "reply", 0, 0,
             0, false);
         w.stepFrame();
         EXPECT_TRUE(w.log.empty());
         w.stepFrame();
     },
     {"A:7:in tick"}},
    {"ShowMessageEmptiesTheSlot",
     [](BridgeTest& w) {
         w.listen(w.a, 1);
         // The request goes out as action 7 with tag -1. It also removes the registration made
         // just before, which is why the reply queued below reaches nobody.
         TZUtils::showMessage("Title|Message");
         EXPECT_EQ(w.host.requests().back(),
                   (PlatformRequest{RequestKind::Reply, 7, -1, "Title|Message"}));
         ScriptedPlatformHost::queueReply(-1, "", 7);
         w.stepFrames(2);
     },
     {}},
    {"WithoutAReceiverTheReplyIsDropped",
     [](BridgeTest& w) {
         ScriptedPlatformHost::queueReply(1, "nobody", 3);
         w.stepFrame();
         // A receiver registered later does not get the dropped reply.
         w.listen(w.a, 2);
         w.stepFrames(2);
     },
     {}},
    {"AReceiverDestroyedWhileRegisteredIsNotCalled",
     [](BridgeTest& w) {
         w.listen(w.a, 1);
         ScriptedPlatformHost::queueReply(1, "first", 3);
         w.stepFrame();
         eng::safeRelease(w.a);
         ScriptedPlatformHost::queueReply(1, "after", 3);
         w.stepFrames(2);
         // Destroyed with a reply pending as well.
         w.listen(w.b, 2);
         ScriptedPlatformHost::queueReply(2, "pending", 3);
         w.stepFrame();
         ScriptedPlatformHost::queueReply(2, "late", 3);
         // The release is requested after the reply was queued, so the receiver goes away while
         // "late" is still pending.
         eng::runOnMainThread([&w] { eng::safeRelease(w.b); });
         w.stepFrames(2);
     },
     {"A:1:first", "B:2:pending"}},
    {"AReceiverAnsweredAtOnceKeepsBothValues",
     [](BridgeTest& w) {
         w.host.setReplyAnswer(3, "second", true);
         w.a->m_hook = [&w](int tag, const char* value) {
             // The second reply runs this hook too. Without the return it would ask again for each
             // answer.
             if (tag != 1) {
                 return;
             }
             // The host answers this request at once, while "first" is still being delivered. The
             // value must survive that: the next line reads it after the new reply has been
             // stored. The new reply itself waits for the second tick.
             TZUtils::showMessageYesNo("Again|Sure?", 2, w.a, kOnReply);
             w.log.push_back(std::string("A:1:still ") + value);
         };
         w.listen(w.a, 1);
         ScriptedPlatformHost::queueReply(1, "first", 1002);
         w.stepFrame();
         w.stepFrame();
     },
     {"A:1:first", "A:1:still first", "A:2:second"}},
};

TEST_P(BridgeDelivery, Delivers) {
    GetParam().run(*this);
    EXPECT_EQ(log, GetParam().delivered);
}

// The scenario names become part of the test names, so they must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, BridgeDelivery, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(BridgeTest, RequestsReachTheHostAsSent) {
    TZUtils::callaction_void(14, nullptr);
    TZUtils::callaction_void_callback(1002, 77, "page", a, kOnReply);
    host.setAnswer(5, "/album/Hueline");
    EXPECT_EQ(TZUtils::callaction_retstr(5, "Hueline"), "/album/Hueline");
    // No answer was set for action 40, so the result is empty. The null parameter is recorded as
    // an empty text.
    EXPECT_EQ(TZUtils::callaction_retstr(40, nullptr), "");
    const std::vector<PlatformRequest> expected = {
        {RequestKind::Fire, 14, 0, ""},
        {RequestKind::Reply, 1002, 77, "page"},
        {RequestKind::Query, 5, 0, "Hueline"},
        {RequestKind::Query, 40, 0, ""},
    };
    EXPECT_EQ(host.requests(), expected);
}

TEST_F(BridgeTest, WithoutAHostRequestsDoNothingAndQueriesAnswerEmpty) {
    // The host object stays alive but is no longer the current one, so its request list can show
    // at the end that nothing reached it.
    PlatformHost::setCurrent(nullptr);
    TZUtils::callaction_void(1, "http://example.com");
    EXPECT_EQ(TZUtils::callaction_retstr(18, ""), "");
    // The receiver is registered even though no request could be made.
    TZUtils::callaction_void_callback(3, 9, "Q|?", a, kOnReply);
    // The reply is handed straight to the native entry point, since no host is there to carry it.
    TZUtils::nativeResultCallback(9, "Y", 3);
    stepFrame();
    EXPECT_EQ(log, std::vector<std::string>{"A:9:Y"});
    PlatformHost::setCurrent(&host);
    EXPECT_TRUE(host.requests().empty());
}

TEST_F(BridgeTest, NativeStringCodesStopAndStartTheAnimationLoop) {
    EXPECT_EQ(TZUtils::getNativeString(117), "");
    EXPECT_FALSE(director()->isAnimating());
    // A code that is neither 117 nor 118 must leave the loop as it is, here stopped.
    EXPECT_EQ(TZUtils::getNativeString(42), "");
    EXPECT_FALSE(director()->isAnimating());
    EXPECT_EQ(TZUtils::getNativeString(118), "");
    EXPECT_TRUE(director()->isAnimating());
}

} // namespace
