/*
 * Chooses the application's language and paces its main loop. The language comes from text, either
 * the stored option or the LANG environment variable, and both go through parseLanguage, which
 * writes its output only on success so that a caller's default survives a failure. run() calls the
 * launch hook once, then alternates one director frame with a sleep until the director reports its
 * end. The instance pointer is set by the constructor, so an application object must exist before
 * getInstance() is of use.
 */
#include "engine/scene/application.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/scene/director.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace eng {

namespace {

Application* s_instance = nullptr;

// A function-local static is built on first use, so the option can be set before any application
// object exists.
std::string& languageOption() {
    static std::string option;
    return option;
}

struct LanguageTag {
    const char* tag;
    LanguageType language;
};

constexpr LanguageTag kTags[] = {
    {"en", kLanguageEnglish},   {"zh", kLanguageChinese},    {"fr", kLanguageFrench},
    {"it", kLanguageItalian},   {"de", kLanguageGerman},     {"es", kLanguageSpanish},
    {"ru", kLanguageRussian},   {"ko", kLanguageKorean},     {"ja", kLanguageJapanese},
    {"hu", kLanguageHungarian}, {"pt", kLanguagePortuguese}, {"ar", kLanguageArabic},
};

} // namespace

Application::Application() {
    if (s_instance) {
        log("Application: a second application object replaces the first");
    }
    s_instance = this;
}

Application::~Application() {
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

Application* Application::getInstance() {
    return s_instance;
}

LanguageType Application::getCurrentLanguage() const {
    LanguageType language = kLanguageEnglish;
    // A stored option wins even when it does not parse: "xx" gives English and LANG is not
    // consulted.
    if (!languageOption().empty()) {
        parseLanguage(languageOption(), &language);
        return language;
    }
    if (const char* lang = std::getenv("LANG")) {
        parseLanguage(lang, &language);
    }
    return language;
}

void Application::setLanguageOption(const std::string& option) {
    languageOption() = option;
}

bool Application::parseLanguage(const std::string& text, LanguageType* language) {
    if (text.empty()) {
        return false;
    }
    bool digits = true;
    for (char c : text) {
        digits = digits && std::isdigit(static_cast<unsigned char>(c));
    }
    if (digits) {
        // The length limit keeps the number within 0 to 99 before atoi, so it cannot overflow.
        // "07" gives 7, Korean, while "12" fails the range check below.
        if (text.size() > 2) {
            return false;
        }
        const int code = std::atoi(text.c_str());
        if (code > kLanguageArabic) {
            return false;
        }
        *language = static_cast<LanguageType>(code);
        return true;
    }
    std::string part;
    for (char c : text) {
        if (c == '_' || c == '-' || c == '.' || c == '@') {
            break;
        }
        part += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const LanguageTag& entry : kTags) {
        if (part == entry.tag) {
            *language = entry.language;
            return true;
        }
    }
    return false;
}

const char* Application::languageTag(LanguageType language) {
    for (const LanguageTag& entry : kTags) {
        if (entry.language == language) {
            return entry.tag;
        }
    }
    return kTags[0].tag;
}

int Application::run() {
    ENG_ASSERT_MAIN_THREAD();
    Director* director = Director::getInstance();
    if (!applicationDidFinishLaunching()) {
        log("Application: applicationDidFinishLaunching failed");
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    while (!director->isEnded()) {
        director->mainLoop();
        // The deadline advances from the previous deadline, not from the present, so small
        // oversleeps do not add up. The interval is read again each pass, so a change applies from
        // the next wait.
        next += std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(director->getAnimationInterval()));
        const auto now = Clock::now();
        // A late frame moves the deadline to now. At 1/60 s, a 40 ms frame is about 23 ms late;
        // without this, the following frames would run without a pause to catch up.
        if (next < now) {
            next = now;
        } else {
            std::this_thread::sleep_until(next);
        }
    }
    return 0;
}

void Application::simulateBackground() {
    m_inBackground = true;
    applicationDidEnterBackground();
}

void Application::simulateForeground() {
    m_inBackground = false;
    applicationWillEnterForeground();
}

} // namespace eng
