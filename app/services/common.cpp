/*
 * Creates the shared Common object, holds the music, effect and rating state, and hands each
 * dialog answer to its handler by tag. The statics live outside the object, so init alone leaves
 * them as they are.
 */
#include "app/services/common.h"

#include "app/utils/tz_utils.h"

int Common::s_bgMusicIndex = -1;
std::string Common::s_playingBgMusic;
uint32_t Common::s_lastEffectId = TZUtils::kNoSound;
bool Common::s_lastNeedRate = false;
int64_t Common::s_lastNeedRateTime = 0;

Common* Common::getInstance() {
    static Common* instance = [] {
        Common* common = eng::create<Common>();
        // The extra reference keeps it past every autorelease drain, for the whole run.
        common->retain();
        return common;
    }();
    return instance;
}

bool Common::init() {
    m_rateTarget = nullptr;
    m_rateFunction = nullptr;
    m_termsCallback = nullptr;
    return true;
}

void Common::resetForTests() {
    // Clears the existing instance in place, so pointers to it stay valid.
    getInstance()->init();
    s_bgMusicIndex = -1;
    s_playingBgMusic.clear();
    s_lastEffectId = TZUtils::kNoSound;
    s_lastNeedRate = false;
    s_lastNeedRateTime = 0;
}

void Common::onActionCallback(int tag, const char* answer) {
    // A null or empty answer becomes '\0' and still reaches the handler.
    const char first = answer ? answer[0] : '\0';
    switch (tag) {
    case kTagRateDialog:
        answerRateDialog(first);
        break;
    case kTagUpdateDialog:
        answerUpdateDialog(first);
        break;
    case kTagTermsDialog:
        answerTermsDialog(first);
        break;
    default:
        break;
    }
}
