#pragma once
// The platform side of the bridge: whatever carries the action-code requests to the Java side
// (JNI on a device, the desktop stand-in on Linux, a scripted fake in tests). The bridge in
// TZUtils talks to the one registered host; with none registered the platform has no Java side:
// fire and reply requests do nothing and queries answer an empty text.
//
// Replies that come later are handed to TZUtils::nativeResultCallback on the main thread, by
// every host the same way.

#include <string>

class PlatformHost {
public:
    virtual ~PlatformHost() = default;

    // nativeCall(action, parameter): nothing comes back.
    virtual void callVoid(int action, const std::string& parameter) = 0;
    // nativeCallCallback(action, tag, parameter): the answer comes later with the same tag and
    // action.
    virtual void callVoidCallback(int action, int tag, const std::string& parameter) = 0;
    // nativeCallGetString(action, parameter): the answer at once, empty when there is none.
    virtual std::string callGetString(int action, const std::string& parameter) = 0;

    // Not owned; null unregisters. Main thread only, like the bridge.
    static void setCurrent(PlatformHost* host);
    static PlatformHost* current();
};
