/*
 * Turns the program's arguments into a HostOptions value and builds the usage line and help text,
 * all from one static table. Each row carries a plain function that checks its value and stores
 * it, so parseHostOptions only splits names from values, finds the row and calls that function.
 * The first error ends the parse with a message, and a help request ends it just as early. The one
 * check that spans two options, --headless against --window, waits until every argument has been
 * read.
 */
#include "host/host_options.h"

#include "engine/core/locale.h"
#include "engine/core/log.h"
#include "engine/scene/application.h"
#include "host/script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace host {

namespace {

// A whole decimal number in [low, high], nothing else in the text.
bool parseInteger(const std::string& text, long long low, long long high, long long& value) {
    // strtoll skips leading white space and takes a '+', so the first character is checked here: "
    // 5" and "+5" are refused.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-')) {
        return false;
    }
    // strtoll reports an overflow through errno but does not reset it on success, so a value left
    // by an earlier call would reject a good number.
    errno = 0;
    char* end = nullptr;
    long long parsed = std::strtoll(text.c_str(), &end, 10);
    // Anything left after the digits fails: "12a" stops at 'a', and a lone "-" converts nothing,
    // which leaves end on the '-'. The output is untouched on failure.
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

// Splits at the first 'x' and parses both halves before writing either, so a bad text leaves width
// and height as they were. "800x600" gives 800 and 600; "x600" fails on its empty width, and
// "800x600x2" on its height "600x2".
bool parseFrame(const std::string& text, int& width, int& height) {
    size_t x = text.find('x');
    long long w = 0;
    long long h = 0;
    if (x == std::string::npos || !parseInteger(text.substr(0, x), 1, 16384, w) ||
        !parseInteger(text.substr(x + 1), 1, 16384, h)) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Digits with at most one '.', nothing else in the text ("2", "6.5", ".5").
bool parseNonNegative(const std::string& text, double& value) {
    const size_t digits = std::count_if(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
    const size_t dots = std::count(text.begin(), text.end(), '.');
    // Counting is enough to rule out signs, exponents and spaces: "6.5" has 2 digits and 1 dot for
    // 3 characters, while "1e3" has 2 digits for 3. A lone "." fails for want of a digit.
    if (digits == 0 || dots > 1 || digits + dots != text.size()) {
        return false;
    }
    value = eng::parseDouble(text.c_str());
    return true;
}

// The member pointer is a template argument, so each instantiation is an ordinary function that
// fits the table's take pointer. An empty value is stored before it is refused, which does no more
// than leave the field empty in an Error result.
template <std::string HostOptions::*field> bool takeText(HostOptions& o, const std::string& v) {
    o.*field = v;
    return !v.empty();
}

// Can only turn the field on; a switch has no form that turns it off again.
template <bool HostOptions::*field> bool takeSwitch(HostOptions& o, const std::string&) {
    o.*field = true;
    return true;
}

// A whole number in [0, high].
template <class T> bool takeCount(const std::string& v, long long high, std::optional<T>& into) {
    long long n = 0;
    if (!parseInteger(v, 0, high, n)) {
        return false;
    }
    // The cast keeps the number only while high fits T: the table passes UINT32_MAX for a uint32_t
    // and at most INT32_MAX for an int. Since the field is optional, a given 0 stays distinct from
    // an option that was not given.
    into = static_cast<T>(n);
    return true;
}

} // namespace

// Built on the first call and kept for the life of the process, so the row pointers from
// findOption stay valid. The row order is also the order of the usage line and the help.
const std::vector<HostOption>& hostOptionTable() {
    static const std::vector<HostOption> table = {
        {"--root", "DIR",
         "the run folder: resources, data, logs and screenshots (default: run; tools/run.sh: "
         "run/ of the checkout)",
         takeText<&HostOptions::root>},
        {"--res", "DIR", "a resource folder in place of the build's packaged one",
         takeText<&HostOptions::res>},
        {"--config", "FILE",
         "a configuration property list in place of the packaged config.plist; the run fails "
         "when it cannot be read",
         takeText<&HostOptions::config>},
        {"--frame", "WxH", "the frame (window or off-screen) in pixels (default: 768x1024)",
         [](HostOptions& o, const std::string& v) {
             return parseFrame(v, o.frameWidth, o.frameHeight);
         }},
        {"--lang", "CODE",
         "the language, a tag or its number (see Languages); a locale such as ja_JP.UTF-8 works "
         "too (default: from LANG, else en)",
         takeText<&HostOptions::lang>},
        {"--seed", "N",
         "seeds the random sources (0 to 4294967295) so that runs repeat (default: ENGINE_SEED, "
         "else the clock)",
         [](HostOptions& o, const std::string& v) { return takeCount(v, UINT32_MAX, o.seed); }},
        {"--headless", nullptr,
         "run without a window, drawing off screen (default: a window where there is a display, "
         "else headless)",
         takeSwitch<&HostOptions::headless>},
        {"--window", nullptr, "run in a window, or fail with exit code 1 when none opens",
         takeSwitch<&HostOptions::window>},
        {"--frames", "N",
         "run N frames after the script (default: headless 60 without a script, none after one; "
         "a window runs until closed)",
         [](HostOptions& o, const std::string& v) { return takeCount(v, 100'000'000, o.frames); }},
        {"--script", "FILE",
         "play the script FILE (see Script commands; tools/run.sh: host/scripts/demo.txt)",
         takeText<&HostOptions::script>},
        {"--shots", "DIR",
         "write the screenshots into DIR (default: shots/ of the run folder, whose PNG files are "
         "cleared at the start of each run)",
         takeText<&HostOptions::shots>},
        {"--audio", "sdl|null",
         "sdl plays sound on the audio device, null plays none (default: sdl in a window, null "
         "headless)",
         [](HostOptions& o, const std::string& v) {
             // Only these two exact words pass, so AudioOption::Default remains just when the
             // option is not given.
             if (v != "sdl" && v != "null") {
                 return false;
             }
             o.audio = v == "sdl" ? AudioOption::Sdl : AudioOption::Null;
             return true;
         }},
        {"--answers", "FILE",
         "the answers of the dialogs, one a line, in order (default: each dialog cancelled)",
         takeText<&HostOptions::answers>},
        {"--pick", "FILE", "the file the pickers hand out (default: none)",
         takeText<&HostOptions::pick>},
        {"--store", "NAME", "the app store the device reports (default: MyWebSite)",
         takeText<&HostOptions::store>},
        {"--offline", nullptr, "report no network (default: online while an interface is up)",
         takeSwitch<&HostOptions::offline>},
        {"--device-id", "ID", "the device id, may be empty (default: one made per run folder)",
         [](HostOptions& o, const std::string& v) {
             // Unlike takeText this accepts an empty text; the optional then holds "", which
             // differs from holding nothing.
             o.deviceId = v;
             return true;
         }},
        {"--inches", "N", "the screen diagonal in inches without a window's DPI (default: 0)",
         [](HostOptions& o, const std::string& v) { return parseNonNegative(v, o.inches); }},
        {"--density", "N", "the display density without a window's DPI (default: 1)",
         [](HostOptions& o, const std::string& v) { return parseNonNegative(v, o.density); }},
        {"--memory-total", "MB", "the device memory in MB (default: from /proc/meminfo)",
         [](HostOptions& o, const std::string& v) {
             return takeCount(v, INT32_MAX, o.memoryTotal);
         }},
        {"--help", nullptr, "print this help and exit (also -h)", nullptr},
    };
    return table;
}

namespace {

// Exact, case-sensitive match with no abbreviations, so "--frame" and "--frames" stay apart. Null
// for an unknown name.
const HostOption* findOption(const std::string& name) {
    for (const HostOption& option : hostOptionTable()) {
        if (name == option.name) {
            return &option;
        }
    }
    return nullptr;
}

std::string optionForm(const HostOption& option) {
    return option.value ? std::string(option.name) + " " + option.value : option.name;
}

} // namespace

std::string usageLine() {
    std::string line = "usage: app";
    for (const HostOption& option : hostOptionTable()) {
        line += " [" + optionForm(option) + "]";
    }
    return line;
}

std::string helpText() {
    constexpr size_t kColumn = 28;
    auto row = [](const std::string& form, const std::string& text) {
        std::string line = "  " + form;
        // Pads the form to the help column: "  --root DIR" is 12 characters and gets 16 spaces. A
        // form of 28 or more gets two spaces, so it never runs into its text.
        line += line.size() < kColumn ? std::string(kColumn - line.size(), ' ') : "  ";
        return line + text + "\n";
    };
    std::string text = usageLine() + "\n\n";
    text += "Runs Hueline: in a window where there is a display, otherwise headless (off "
            "screen). A bad command line or script exits with 2, a run folder, shots folder or "
            "configuration that cannot be used with 1.\n\nOptions:\n";
    for (const HostOption& option : hostOptionTable()) {
        text += row(optionForm(option), option.help);
    }
    text += "\nLanguages (--lang):";
    // Walks every number from English to Arabic, so a language numbered outside that range would
    // not be listed.
    for (int code = eng::kLanguageEnglish; code <= eng::kLanguageArabic; ++code) {
        text += eng::formatString(
            " %s %d", eng::Application::languageTag(static_cast<eng::LanguageType>(code)), code);
        text += code < eng::kLanguageArabic ? "," : "\n";
    }
    text += "\nScript commands (--script), one a line, '#' starts a comment; points are the "
            "app's design points (768x1024, origin bottom left):\n";
    for (const ScriptCommandForm& form : scriptCommandForms()) {
        text += row(form.form, form.meaning);
    }
    return text;
}

// Options are written straight into the result as they are read, so after an Error or Help status
// they hold whatever came before the stop. Look at the status before using them.
HostOptionsResult parseHostOptions(const std::vector<std::string>& args) {
    HostOptionsResult result;
    auto fail = [&](const std::string& error) {
        result.status = HostOptionsResult::Status::Error;
        result.error = error;
        return result;
    };

    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        size_t equals = name.find('=');
        // Splits at the first '=' only: "--root=a=b" gives the value "a=b", and "--device-id="
        // gives a value that is present but empty. The value is copied out before the name is cut
        // short.
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        // The short form has no row of its own, so it is mapped to the long name before the
        // lookup.
        const HostOption* option = findOption(name == "-h" ? "--help" : name);
        // A switch takes no value.
        if (!option || (!option->value && value)) {
            // Quotes the argument as typed, with any "=value" part: "--headless=1" reports
            // "unknown option --headless=1", and a bare "run" reports "unexpected argument run".
            return fail(name.rfind("-", 0) == 0 ? "unknown option " + args[i]
                                                : "unexpected argument " + args[i]);
        }
        // A null take marks the help row. Errors in earlier arguments have already been returned
        // by now, and later arguments are not looked at.
        if (!option->take) {
            result.status = HostOptionsResult::Status::Help;
            return result;
        }
        if (option->value && !value) {
            if (i + 1 == args.size()) {
                return fail(name + " needs a value");
            }
            // The next argument is taken as it stands, even when it starts with "--". Advancing i
            // keeps the loop from reading it again as an option.
            value = args[++i];
        }
        if (!option->take(result.options, value.value_or(""))) {
            // The value can be dereferenced here: takeSwitch always succeeds, so only an option
            // with a value fails, and its value was set above.
            return fail("bad value for " + name + ": '" + *value + "'");
        }
    }
    // Checked after the loop so that the order of the two switches does not matter.
    if (result.options.headless && result.options.window) {
        return fail("--headless and --window exclude each other");
    }
    return result;
}

} // namespace host
