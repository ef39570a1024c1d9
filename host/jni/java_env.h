#pragma once
// The Java VM the library was loaded into, the calling thread's JNI environment, and Java
// strings made and read as UTF-16 (see utf16.h).

#include <jni.h>

#include <string>

namespace host {

void setJavaVM(JavaVM* vm);
JavaVM* getJavaVM();
// The calling thread's environment, attaching the thread first when the VM does not know it;
// null without a VM.
JNIEnv* currentJNIEnv();

// Null only when the VM is out of memory (its exception is cleared).
jstring newJavaString(JNIEnv* env, const std::string& utf8);
// A null string reads as an empty text.
std::string javaStringToUtf8(JNIEnv* env, jstring text);
// Clears a pending Java exception; true when there was one.
bool clearJavaException(JNIEnv* env);

} // namespace host
