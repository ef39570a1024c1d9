/*
 * Forwards the three kinds of bridge request to static Java methods. Each call builds a
 * StaticMethod for the lookup and a JavaParameter for the text, makes the call, then clears any
 * exception; both helpers delete their local references when the function returns. A failed lookup
 * shows as a false StaticMethod, and the request is dropped.
 */
#include "host/jni/jni_platform_host.h"

#include "host/jni/java_env.h"

namespace host {

namespace {

// A static method of the helper class, with the class reference it holds until it goes.
class StaticMethod {
public:
    // Each step runs only when the one before it worked, and a failed lookup is cleared at once
    // because JNI forbids most calls while an exception is pending. Any failure leaves m_method
    // null, which operator bool reports.
    StaticMethod(JNIEnv* env, const char* name, const char* signature) : m_env(env) {
        if (!env) {
            return;
        }
        m_class = env->FindClass(JniPlatformHost::kClassName);
        if (clearJavaException(env) || !m_class) {
            return;
        }
        m_method = env->GetStaticMethodID(m_class, name, signature);
        if (clearJavaException(env)) {
            m_method = nullptr;
        }
    }
    ~StaticMethod() {
        // Local references otherwise last until the thread returns to Java or detaches, so
        // repeated calls from native code would pile them up.
        if (m_class) {
            m_env->DeleteLocalRef(m_class);
        }
    }
    // A copy would delete the same local reference a second time.
    StaticMethod(const StaticMethod&) = delete;
    StaticMethod& operator=(const StaticMethod&) = delete;

    explicit operator bool() const { return m_method != nullptr; }
    JNIEnv* env() const { return m_env; }
    jclass javaClass() const { return m_class; }
    jmethodID id() const { return m_method; }

private:
    JNIEnv* m_env;
    jclass m_class = nullptr;
    jmethodID m_method = nullptr;
};

// The parameter as a Java string for the duration of one call.
class JavaParameter {
public:
    JavaParameter(JNIEnv* env, const std::string& text)
        : m_env(env), m_text(newJavaString(env, text)) {}
    ~JavaParameter() {
        if (m_text) {
            m_env->DeleteLocalRef(m_text);
        }
    }
    JavaParameter(const JavaParameter&) = delete;
    JavaParameter& operator=(const JavaParameter&) = delete;

    jstring get() const { return m_text; }

private:
    JNIEnv* m_env;
    jstring m_text;
};

} // namespace

void JniPlatformHost::callVoid(int action, const std::string& parameter) {
    StaticMethod method(currentJNIEnv(), "nativeCall", "(ILjava/lang/String;)V");
    if (!method) {
        return;
    }
    JNIEnv* env = method.env();
    JavaParameter text(env, parameter);
    // The arguments are variadic and unchecked, so their types and order must match the signature
    // above: an int, then a String.
    env->CallStaticVoidMethod(method.javaClass(), method.id(), static_cast<jint>(action),
                              text.get());
    clearJavaException(env);
}

void JniPlatformHost::callVoidCallback(int action, int tag, const std::string& parameter) {
    StaticMethod method(currentJNIEnv(), "nativeCallCallback", "(IILjava/lang/String;)V");
    if (!method) {
        return;
    }
    JNIEnv* env = method.env();
    JavaParameter text(env, parameter);
    env->CallStaticVoidMethod(method.javaClass(), method.id(), static_cast<jint>(action),
                              static_cast<jint>(tag), text.get());
    clearJavaException(env);
}

std::string JniPlatformHost::callGetString(int action, const std::string& parameter) {
    StaticMethod method(currentJNIEnv(), "nativeCallGetString",
                        "(ILjava/lang/String;)Ljava/lang/String;");
    if (!method) {
        return std::string();
    }
    JNIEnv* env = method.env();
    JavaParameter text(env, parameter);
    auto answer = static_cast<jstring>(env->CallStaticObjectMethod(
        method.javaClass(), method.id(), static_cast<jint>(action), text.get()));
    // After an exception the returned reference means nothing, so this check comes before the
    // answer is read.
    if (clearJavaException(env)) {
        return std::string();
    }
    // Copied into a std::string first, because the reference is deleted below.
    std::string result = javaStringToUtf8(env, answer);
    if (answer) {
        env->DeleteLocalRef(answer);
    }
    return result;
}

} // namespace host
