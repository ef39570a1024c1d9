#pragma once
// The bridge to the Java side: requests by action code with one text parameter, carried by the
// registered PlatformHost (app/base/platform_host.h), and the replies that come back later.
//
// Replies: tag 15 purges the unused textures and goes no further; actions 16 (end the
// director), 54 and 55 (pause or resume the sound) are handled here and never delivered. Every
// other reply waits for the main thread's next scheduler tick and then goes to the one receiver
// slot, with the request's tag (never the action). The newest callaction_void_callback owns the
// slot and keeps it after a delivery; several replies before a tick give one call, with the
// newest. A receiver destroyed while registered leaves the slot: the slot holds a WeakRef.
// Main thread only; the bridge has no lock.

#include "engine/core/object.h"

#include <string>

// A receiver's member: (the request's tag, the answer text). The text is never null.
using SEL_ActionCallback = void (eng::Object::*)(int tag, const char* value);
#define actioncallback_selector(SELECTOR) static_cast<::SEL_ActionCallback>(&SELECTOR)

// The scheduler target that delivers the pending reply; lives for the whole run once made.
class TZUtilsTimer : public eng::Object {
public:
    bool init() { return true; }
    // Schedules onTimer every frame (interval 0, not paused).
    void start();
    // Unschedules itself and hands the pending reply to the receiver.
    void onTimer(float elapsed);
};

class TZUtilsBridge {
public:
    static constexpr int kTagPurgeUnusedTextures = 15;
    static constexpr int kActionEndDirector = 16;
    static constexpr int kActionPauseSound = 54;
    static constexpr int kActionResumeSound = 55;
    static constexpr int kCodeStopAnimation = 117;
    static constexpr int kCodeStartAnimation = 118;

    // A null parameter is sent as an empty text.
    static void callaction_void(int action, const char* parameter);
    static void callaction_void(int action, const std::string& parameter);
    // Registers (target, function) as the receiver first, even when no host can take the
    // request; a null target or function empties the slot.
    static void callaction_void_callback(int action, int tag, const char* parameter,
                                         eng::Object* target, SEL_ActionCallback function);
    static void callaction_void_callback(int action, int tag, const std::string& parameter,
                                         eng::Object* target, SEL_ActionCallback function);
    // The answer, empty when there is no host or no answer.
    static std::string callaction_retstr(int action, const char* parameter);
    static std::string callaction_retstr(int action, const std::string& parameter);

    // The native result callback: every host hands its replies here, on the main thread. A
    // Java null arrives as an empty text.
    static void nativeResultCallback(int tag, const std::string& value, int action);
    // What javaGetNativeString(code) answers: 117 stops the animation loop, 118 starts it;
    // every code answers an empty text.
    static std::string getNativeString(int code);
    // The replies that need no receiver; true when `action` is one of them, after acting.
    static bool handleActionCallback(int action);

    // Empties the slot, drops a pending reply and clears the music flag
    // (TZUtilsSound::s_bgMusicIsPlaying, which 54 and 55 read) (tests, between cases).
    static void resetBridgeForTests();

protected:
    TZUtilsBridge() = delete;
};
