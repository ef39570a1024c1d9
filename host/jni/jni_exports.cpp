// What the Java side calls: JNI_OnLoad when the library is loaded, the native result callback
// of `static native void javaNativeCallback(int tag, String value, int action)` and
// `static native String javaGetNativeString(int code)`, both of com.zvt.MyHelper and both on
// the GL thread.

#include "app/utils/tz_utils.h"
#include "host/jni/java_env.h"
#include "host/jni/jni_platform_host.h"

#include <jni.h>

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    static host::JniPlatformHost s_host;
    host::setJavaVM(vm);
    PlatformHost::setCurrent(&s_host);
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL Java_com_zvt_MyHelper_javaNativeCallback(JNIEnv* env, jclass, jint tag,
                                                                jstring value, jint action) {
    TZUtils::nativeResultCallback(tag, host::javaStringToUtf8(env, value), action);
}

JNIEXPORT jstring JNICALL Java_com_zvt_MyHelper_javaGetNativeString(JNIEnv* env, jclass,
                                                                    jint code) {
    return host::newJavaString(env, TZUtils::getNativeString(code));
}

} // extern "C"
