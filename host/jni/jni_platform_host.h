#pragma once
// The bridge's host on a device: the static methods of com/zvt/MyHelper, looked up afresh on
// every call through the calling thread's JNI environment. A missing class or method, or a
// Java exception (cleared here), counts as no Java side: nothing happens and a query answers
// an empty text, as does a Java null. Local references are deleted after each call.

#include "app/base/platform_host.h"

namespace host {

class JniPlatformHost : public PlatformHost {
public:
    static constexpr const char* kClassName = "com/zvt/MyHelper";

    void callVoid(int action, const std::string& parameter) override;
    void callVoidCallback(int action, int tag, const std::string& parameter) override;
    std::string callGetString(int action, const std::string& parameter) override;
};

} // namespace host
