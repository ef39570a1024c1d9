#pragma once
// The application object: the launch and background hooks, the current language and the run
// loop. One exists at a time; getInstance() returns it.

#include <string>

namespace eng {

// Language codes as the application stores them.
enum LanguageType {
    kLanguageEnglish = 0,
    kLanguageChinese = 1,
    kLanguageFrench = 2,
    kLanguageItalian = 3,
    kLanguageGerman = 4,
    kLanguageSpanish = 5,
    kLanguageRussian = 6,
    kLanguageKorean = 7,
    kLanguageJapanese = 8,
    kLanguageHungarian = 9,
    kLanguagePortuguese = 10,
    kLanguageArabic = 11,
};

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* getInstance();

    // Called once by run(), on the main thread, once the view exists. False ends the run.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // From the language option when one is set, else from LANG; English when neither names a
    // known language.
    LanguageType getCurrentLanguage() const;
    // The --lang value: a code ("1") or a language tag ("zh", "fr_FR.UTF-8", "pt-BR"). Empty
    // clears it.
    static void setLanguageOption(const std::string& option);
    // A code 0..11 or a tag whose language part (before '_', '-', '.' or '@') is one of en zh
    // fr it de es ru ko ja hu pt ar, case-insensitive. False for anything else.
    static bool parseLanguage(const std::string& text, LanguageType* language);
    // The tag parseLanguage takes for a language ("ja" for kLanguageJapanese).
    static const char* languageTag(LanguageType language);

    // Launches, then runs frames at the director's animation interval until it ends. Returns
    // 0, or 1 when the launch failed.
    int run();

    // What a platform does when the app is sent to the background and brought back.
    void simulateBackground();
    void simulateForeground();
    bool isInBackground() const { return m_inBackground; }

private:
    bool m_inBackground = false;
};

} // namespace eng
