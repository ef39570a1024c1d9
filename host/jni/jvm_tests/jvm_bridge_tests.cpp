// The bridge through JNI against a real JVM: the test starts the VM on our own com.zvt.MyHelper,
// whose static initialiser loads the JNI library as the application's Java side does.

#include "app/base/platform_host.h"
#include "app/utils/tz_utils.h"
#include "engine/core/main_thread.h"
#include "engine/scene/director.h"

#include <jni.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Belongs to the thread that created the VM and is valid only there. It stays null when the VM
// fails to start, which the fixture's SetUp checks.
JNIEnv* s_env = nullptr;

class JavaVMEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        eng::setMainThread();
        std::string classPath = "-Djava.class.path=" HUELINE_JVM_CLASSES;
        std::string libraryPath = "-Djava.library.path=" HUELINE_JNI_DIR;
        // Makes the VM check how JNI is used, such as a call made while an exception is pending.
        std::string checkJni = "-Xcheck:jni";
        // JavaVMOption wants a mutable char*, hence &text[0]; the strings must stay alive until
        // JNI_CreateJavaVM returns.
        JavaVMOption options[] = {
            {&classPath[0], nullptr}, {&libraryPath[0], nullptr}, {&checkJni[0], nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = sizeof(options) / sizeof(options[0]);
        args.options = options;
        // An option the VM does not know fails the start instead of being skipped silently.
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* vm = nullptr;
        void* env = nullptr;
        ASSERT_EQ(JNI_CreateJavaVM(&vm, &env, &args), JNI_OK);
        s_env = static_cast<JNIEnv*>(env);
    }
};

// The VM lives until the process ends: a process cannot start a second one.
const ::testing::Environment* const kJavaVM =
    ::testing::AddGlobalTestEnvironment(new JavaVMEnvironment);

// Records each reply as "tag:value", for instance "41:Y", so a test can compare order and content
// in one go.
class Receiver : public eng::Object {
public:
    void onReply(int tag, const char* value) { calls.push_back(std::to_string(tag) + ":" + value); }
    std::vector<std::string> calls;
};

// Drives the Java helper through its static fields: "answer" and "throwNext" steer what it does,
// while "lastAction", "lastTag", "lastParameter" and "calls" tell what reached it. Bridge and
// director are reset both before and after each test, since their state outlives a fixture.
class JvmBridgeTest : public ::testing::Test {
protected:
    JvmBridgeTest() {
        eng::Director::resetForTests();
        TZUtils::resetBridgeForTests();
        TZUtils::resetPlatformForTests();
    }
    ~JvmBridgeTest() override {
        TZUtils::resetBridgeForTests();
        eng::Director::resetForTests();
        if (m_class) {
            s_env->DeleteLocalRef(m_class);
        }
        // Released last, after the bridge it was handed to has been reset.
        receiver->release();
    }

    void SetUp() override {
        ASSERT_NE(s_env, nullptr);
        m_class = s_env->FindClass("com/zvt/MyHelper");
        ASSERT_NE(m_class, nullptr);
        // Initialising the class loads the library, whose JNI_OnLoad registers the JNI host.
        setString("answer", nullptr);
        setBool("throwNext", false);
        // Must follow the two setters: their static field lookup guarantees that the class is
        // initialised, and with it the library loaded.
        ASSERT_NE(PlatformHost::current(), nullptr);
    }

    jfieldID field(const char* name, const char* signature) {
        return s_env->GetStaticFieldID(m_class, name, signature);
    }
    int intField(const char* name) { return s_env->GetStaticIntField(m_class, field(name, "I")); }
    // Read with the JVM's own conversion, for ASCII texts.
    std::string stringField(const char* name) {
        auto text = static_cast<jstring>(
            s_env->GetStaticObjectField(m_class, field(name, "Ljava/lang/String;")));
        if (!text) {
            // Keeps a Java null apart from an empty text in the comparisons.
            return "<null>";
        }
        const char* chars = s_env->GetStringUTFChars(text, nullptr);
        // Copied before the release, after which the characters are no longer valid.
        std::string copy(chars);
        s_env->ReleaseStringUTFChars(text, chars);
        s_env->DeleteLocalRef(text);
        return copy;
    }
    void setString(const char* name, jstring value) {
        s_env->SetStaticObjectField(m_class, field(name, "Ljava/lang/String;"), value);
    }
    void setBool(const char* name, bool value) {
        s_env->SetStaticBooleanField(m_class, field(name, "Z"), value ? JNI_TRUE : JNI_FALSE);
    }
    jstring emojiText() {
        // The text is made on the Java side, so the expected value does not depend on the
        // conversion under test.
        jmethodID method = s_env->GetStaticMethodID(m_class, "emojiText", "()Ljava/lang/String;");
        auto text = static_cast<jstring>(s_env->CallStaticObjectMethod(m_class, method));
        EXPECT_FALSE(s_env->ExceptionCheck());
        return text;
    }
    // MyHelper.reply: the Java side calling the native result callback.
    void javaReply(int tag, jstring value, int action) {
        jmethodID method = s_env->GetStaticMethodID(m_class, "reply", "(ILjava/lang/String;I)V");
        s_env->CallStaticVoidMethod(m_class, method, tag, value, action);
        ASSERT_FALSE(s_env->ExceptionCheck());
    }
    // Gives "action tag parameter", as in "3 41 Q|Sure?"; a request without a tag shows -1.
    std::string lastRequest() {
        return std::to_string(intField("lastAction")) + " " + std::to_string(intField("lastTag")) +
               " " + stringField("lastParameter");
    }
    static void stepFrame() { eng::Director::getInstance()->stepFrame(1.0f / 60); }

    jclass m_class = nullptr;
    Receiver* receiver = new Receiver();
};

const SEL_ActionCallback kOnReply = actioncallback_selector(Receiver::onReply);

TEST_F(JvmBridgeTest, TheThreeStaticMethodsReceiveTheWrappersRequests) {
    // The tag 18 travels as an argument of its own. The rest is joined with '|', with false
    // written as 0 and the second argument, "12", moved to the end.
    TZUtils::showInputDialog("title", "12", 18, receiver, kOnReply, '3', 3, false);
    EXPECT_EQ(lastRequest(), "128 18 title|3|3|0|12");
    // A null first text becomes an empty field, so the parameter starts with '|'.
    TZUtils::showWaitting(nullptr, "text", 1.5f);
    EXPECT_EQ(lastRequest(), "9 -1 |text|1.5");
    TZUtils::openInnerWebViewLastInstance(false, false);
    EXPECT_EQ(lastRequest(), "107 -1 useLastInst|0|0");

    jstring version = s_env->NewStringUTF("2.10.1");
    setString("answer", version);
    // The static field now keeps the string reachable, so the local reference can go.
    s_env->DeleteLocalRef(version);
    EXPECT_EQ(TZUtils::getAppVersionNameAsNumber(), 2101);
    EXPECT_EQ(lastRequest(), "18 -1 ");
    // A Java null answers an empty text.
    setString("answer", nullptr);
    EXPECT_EQ(TZUtils::callaction_retstr(5, "Hueline"), "");
    EXPECT_EQ(lastRequest(), "5 -1 Hueline");
}

TEST_F(JvmBridgeTest, AnExceptionInNativeCallIsClearedAndTheNextCallWorks) {
    setBool("throwNext", true);
    // The Java counter is static and carries on from one test to the next, so only its growth is
    // compared.
    const int before = intField("calls");
    TZUtils::callaction_void(1, "first");
    EXPECT_FALSE(s_env->ExceptionCheck());
    // The count grew, so the throwing call did reach Java and was not dropped at the lookup.
    EXPECT_EQ(intField("calls"), before + 1);
    TZUtils::callaction_void(2, "second");
    EXPECT_EQ(intField("calls"), before + 2);
    EXPECT_EQ(lastRequest(), "2 -1 second");
}

TEST_F(JvmBridgeTest, TheCallbackExportDeliversOnTheNextTick) {
    TZUtils::showMessageYesNo("Q|Sure?", 41, receiver, kOnReply);
    EXPECT_EQ(lastRequest(), "3 41 Q|Sure?");
    jstring yes = s_env->NewStringUTF("Y");
    javaReply(41, yes, 3);
    s_env->DeleteLocalRef(yes);
    // The reply has crossed JNI but must not reach the receiver before a frame is stepped.
    EXPECT_TRUE(receiver->calls.empty());
    stepFrame();
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"41:Y"});
    // A Java null arrives as an empty text.
    javaReply(42, nullptr, 3);
    // No request was made with tag 42; the receiver of the earlier request still gets the reply.
    stepFrame();
    EXPECT_EQ(receiver->calls.back(), "42:");
}

TEST_F(JvmBridgeTest, NativeStringCodesStopAndStartTheAnimationLoop) {
    jmethodID ask = s_env->GetStaticMethodID(m_class, "askNative", "(I)Ljava/lang/String;");
    // The order matters: 117 has to leave the loop stopped, and 118 then has to start it again.
    for (int code : {117, 118}) {
        auto answer = static_cast<jstring>(s_env->CallStaticObjectMethod(m_class, ask, code));
        ASSERT_FALSE(s_env->ExceptionCheck());
        // The native side answers these codes with an empty string, which Java must not see as
        // null.
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(s_env->GetStringLength(answer), 0);
        s_env->DeleteLocalRef(answer);
        EXPECT_EQ(eng::Director::getInstance()->isAnimating(), code == 118);
    }
}

TEST_F(JvmBridgeTest, ACharacterOutsideTheBmpRoundTripsBothWays) {
    // The literal is split before "b" because a hex escape takes every hex digit that follows, and
    // "\x80b" would be read as one escape.
    const std::string utf8 = "a\xF0\x9F\x98\x80"
                             "b";
    TZUtils::callaction_void(1, utf8);
    // The comparison is made in Java, so an error made alike in both directions of the conversion
    // cannot hide.
    jmethodID check = s_env->GetStaticMethodID(m_class, "lastParameterIsEmojiText", "()Z");
    EXPECT_TRUE(s_env->CallStaticBooleanMethod(m_class, check));
    ASSERT_FALSE(s_env->ExceptionCheck());

    jstring emoji = emojiText();
    setString("answer", emoji);
    // The same character now comes back through the return value of a query, and below through the
    // callback.
    EXPECT_EQ(TZUtils::callaction_retstr(5, ""), utf8);

    TZUtils::callaction_void_callback(1002, 7, "", receiver, kOnReply);
    javaReply(7, emoji, 1002);
    s_env->DeleteLocalRef(emoji);
    stepFrame();
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"7:" + utf8});
}

} // namespace
