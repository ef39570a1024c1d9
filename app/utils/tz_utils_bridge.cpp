// The bridge state, the reply handling and the delivery timer of TZUtilsBridge.

#include "app/utils/tz_utils_bridge.h"

#include "app/base/platform_host.h"
#include "app/utils/tz_utils_sound.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/main_thread.h"
#include "engine/core/weak_ref.h"
#include "engine/gl/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/scheduler.h"

#include <utility>

namespace {

// Both members are needed for a delivery. The target can turn null by itself when the object dies,
// while the function stays set, so test the slot through both.
struct Receiver {
    eng::WeakRef<eng::Object> target;
    SEL_ActionCallback function = nullptr;
};

// The one reply waiting for the next tick. Only unhandled replies come here, so a handled one
// never replaces or frees it.
struct PendingReply {
    // A flag of its own, because tag 0 and an empty value are both possible in a real reply.
    bool pending = false;
    int tag = 0;
    int action = 0;
    std::string value;
};

Receiver s_receiver;
PendingReply s_reply;
// Retained for the whole run once made.
TZUtilsTimer* s_timer = nullptr;

bool hasReceiver() {
    return s_receiver.target.get() && s_receiver.function;
}

// Made when the first reply has to wait. Later replies reuse the same object.
TZUtilsTimer* replyTimer() {
    if (!s_timer) {
        s_timer = eng::create<TZUtilsTimer>();
        s_timer->retain();
    }
    return s_timer;
}

eng::Scheduler* scheduler() {
    return eng::Director::getInstance()->getScheduler();
}

} // namespace

void TZUtilsTimer::start() {
    scheduler()->schedule(schedule_selector(TZUtilsTimer::onTimer), this, 0, false);
}

void TZUtilsTimer::onTimer(float) {
    // Unscheduling comes first so that each start gives one delivery. Done after the receiver's
    // call, it would also cancel the schedule of a new reply that arrived during that call.
    scheduler()->unschedule(schedule_selector(TZUtilsTimer::onTimer), this);
    if (!s_reply.pending) {
        return;
    }
    // Detached before the call: a request the receiver makes may be answered at once, and that
    // answer lands in the state without touching the value the receiver is reading.
    PendingReply reply = std::exchange(s_reply, PendingReply());
    // The slot is read at delivery, not when the reply arrived: if another
    // callaction_void_callback ran in between, its receiver gets this reply. The local copies keep
    // the call steady when the receiver registers a new one from inside it.
    eng::Object* target = s_receiver.target.get();
    SEL_ActionCallback function = s_receiver.function;
    if (target && function) {
        (target->*function)(reply.tag, reply.value.c_str());
    }
}

void TZUtilsBridge::callaction_void(int action, const char* parameter) {
    callaction_void(action, std::string(parameter ? parameter : ""));
}

void TZUtilsBridge::callaction_void(int action, const std::string& parameter) {
    // Without a host the request is dropped silently.
    if (PlatformHost* host = PlatformHost::current()) {
        host->callVoid(action, parameter);
    }
}

void TZUtilsBridge::callaction_void_callback(int action, int tag, const char* parameter,
                                             eng::Object* target, SEL_ActionCallback function) {
    callaction_void_callback(action, tag, std::string(parameter ? parameter : ""), target,
                             function);
}

void TZUtilsBridge::callaction_void_callback(int action, int tag, const std::string& parameter,
                                             eng::Object* target, SEL_ActionCallback function) {
    // The slot is filled before the host is called because a host may answer from inside
    // callVoidCallback. nativeResultCallback drops a reply that finds the slot empty.
    s_receiver.target.reset(target);
    s_receiver.function = function;
    if (PlatformHost* host = PlatformHost::current()) {
        host->callVoidCallback(action, tag, parameter);
    }
}

std::string TZUtilsBridge::callaction_retstr(int action, const char* parameter) {
    return callaction_retstr(action, std::string(parameter ? parameter : ""));
}

std::string TZUtilsBridge::callaction_retstr(int action, const std::string& parameter) {
    PlatformHost* host = PlatformHost::current();
    return host ? host->callGetString(action, parameter) : std::string();
}

// The tag is tested before the action, so a reply with tag 15 and action 54 purges the textures
// and leaves the sound alone.
void TZUtilsBridge::nativeResultCallback(int tag, const std::string& value, int action) {
    ENG_ASSERT_MAIN_THREAD();
    if (tag == kTagPurgeUnusedTextures) {
        eng::TextureCache::getInstance()->removeUnusedTextures();
        return;
    }
    // The action handler stands first in the condition so that it acts even when nobody is
    // registered. An unhandled reply without a receiver is dropped here and does not wait for a
    // later registration.
    if (handleActionCallback(action) || !hasReceiver()) {
        return;
    }
    // The newest unhandled reply replaces (and frees) an older one still waiting.
    s_reply.pending = true;
    s_reply.tag = tag;
    s_reply.action = action;
    s_reply.value = value;
    replyTimer()->start();
}

bool TZUtilsBridge::handleActionCallback(int action) {
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    switch (action) {
    case kActionEndDirector:
        eng::Director::getInstance()->end();
        return true;
    case kActionPauseSound:
        // The flag gates only the music; the effects are paused in either case.
        if (TZUtilsSound::s_bgMusicIsPlaying) {
            TZUtilsSound::pauseBackgroundMusic();
        }
        audio->pauseAllEffects();
        return true;
    case kActionResumeSound:
        // Music that is not flagged as playing is not resumed, so coming back does not start it.
        if (TZUtilsSound::s_bgMusicIsPlaying) {
            TZUtilsSound::resumeBackgroundMusic();
        }
        audio->resumeAllEffects();
        return true;
    default:
        return false;
    }
}

std::string TZUtilsBridge::getNativeString(int code) {
    ENG_ASSERT_MAIN_THREAD();
    eng::Director* director = eng::Director::getInstance();
    if (code == kCodeStopAnimation) {
        director->stopAnimation();
    } else if (code == kCodeStartAnimation) {
        director->startAnimation();
    }
    return std::string();
}

void TZUtilsBridge::resetBridgeForTests() {
    s_receiver = Receiver();
    s_reply = PendingReply();
    TZUtilsSound::s_bgMusicIsPlaying = false;
    // The timer object is kept and only its schedule is removed, so the next waiting reply can
    // start it again.
    if (s_timer) {
        scheduler()->unschedule(schedule_selector(TZUtilsTimer::onTimer), s_timer);
    }
}
