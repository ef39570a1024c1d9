/*
 * Holds the process's one JavaVM pointer, finds the JNIEnv of whichever thread asks, and converts
 * strings between UTF-8 and Java. setJavaVM has to run first, since currentJNIEnv answers null
 * until then.
 */
#include "host/jni/java_env.h"

#include "host/jni/utf16.h"

#include <vector>

namespace host {

namespace {

JavaVM* s_vm = nullptr;

} // namespace

void setJavaVM(JavaVM* vm) {
    s_vm = vm;
}

JavaVM* getJavaVM() {
    return s_vm;
}

JNIEnv* currentJNIEnv() {
    if (!s_vm) {
        return nullptr;
    }
    void* env = nullptr;
    if (s_vm->GetEnv(&env, JNI_VERSION_1_6) == JNI_EDETACHED &&
        s_vm->AttachCurrentThread(&env, nullptr) != JNI_OK) {
        return nullptr;
    }
    return static_cast<JNIEnv*>(env);
}

jstring newJavaString(JNIEnv* env, const std::string& utf8) {
    // NewStringUTF expects modified UTF-8, which writes characters beyond U+FFFF differently from
    // standard UTF-8, so the text goes through UTF-16 and NewString.
    const std::u16string utf16 = utf8ToUtf16(utf8);
    // One unit more than needed, so the pointer is valid for an empty text too.
    std::vector<jchar> units(utf16.begin(), utf16.end());
    units.push_back(0);
    jstring text = env->NewString(units.data(), static_cast<jsize>(utf16.size()));
    // A failed NewString leaves an exception pending, which would make most later JNI calls
    // illegal.
    clearJavaException(env);
    return text;
}

std::string javaStringToUtf8(JNIEnv* env, jstring text) {
    if (!text) {
        return std::string();
    }
    const jsize length = env->GetStringLength(text);
    std::vector<jchar> units(static_cast<size_t>(length));
    env->GetStringRegion(text, 0, length, units.data());
    return utf16ToUtf8(std::u16string(units.begin(), units.end()));
}

bool clearJavaException(JNIEnv* env) {
    if (!env->ExceptionCheck()) {
        return false;
    }
    env->ExceptionClear();
    return true;
}

} // namespace host
