// The help and the usage line come from the parser's own tables: every option the parser knows
// has a line of help, and every script command the help shows parses as shown.

#include "engine/scene/application.h"
#include "host/host_options.h"
#include "host/script.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using host::HostOptionsResult;
using Status = HostOptionsResult::Status;

// Splits at line breaks. Empty lines inside the text are kept, but a final line break adds no
// empty entry at the end.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// Both parts must be on the same line, so an explanation that landed beside another option does
// not count. rfind(start, 0) can match only at position 0, which makes it a test for how the line
// begins.
bool hasLine(const std::vector<std::string>& all, const std::string& start,
             const std::string& contains) {
    for (const std::string& line : all) {
        if (line.rfind(start, 0) == 0 && line.find(contains) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(HostOptionsHelp, EveryOptionOfTheParserHasItsLineAndIsInTheUsage) {
    const std::vector<std::string> help = lines(host::helpText());
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(help[0], host::usageLine());
    // A lower bound that keeps the loop from passing on an empty or shrunken table; new options
    // need no change here.
    ASSERT_GE(host::hostOptionTable().size(), 20u);
    for (const host::HostOption& option : host::hostOptionTable()) {
        // option.value is the word shown in place of the value, and null for a plain flag, whose
        // form is its name alone.
        const std::string form =
            option.value ? std::string(option.name) + " " + option.value : option.name;
        ASSERT_NE(option.help, nullptr) << option.name;
        EXPECT_GT(std::string(option.help).size(), 10u) << option.name;
        // The space behind the form, like the brackets in the usage line, makes the whole form
        // match, so an option cannot pass on the line of a longer name that begins the same way.
        EXPECT_TRUE(hasLine(help, "  " + form + " ", option.help)) << form;
        EXPECT_NE(host::usageLine().find("[" + form + "]"), std::string::npos) << form;
    }
}

// The table describes three kinds of option, each tried alone: without take it asks for the help,
// with a value word it complains that the value is missing, and otherwise it is a flag that runs.
// A flag given a joined value is reported as an unknown option, with the value in the message.
TEST(HostOptionsHelp, TheParserKnowsExactlyTheOptionsOfTheTable) {
    for (const host::HostOption& option : host::hostOptionTable()) {
        const std::string name = option.name;
        if (!option.take) {
            EXPECT_EQ(host::parseHostOptions({name}).status, Status::Help) << name;
        } else if (option.value) {
            EXPECT_EQ(host::parseHostOptions({name}).error, name + " needs a value");
        } else {
            EXPECT_EQ(host::parseHostOptions({name}).status, Status::Run) << name;
            EXPECT_EQ(host::parseHostOptions({name + "=1"}).error, "unknown option " + name + "=1");
        }
    }
    EXPECT_EQ(host::parseHostOptions({"--colour"}).error, "unknown option --colour");
}

TEST(HostOptionsHelp, ALaterValueReplacesAnEarlierOne) {
    // The two ways to give a value count as the same option: --script=mine.txt replaces the
    // demo.txt given as a separate word.
    HostOptionsResult r = host::parseHostOptions(
        {"--script", "demo.txt", "--root", "run", "--script=mine.txt", "--root", "/tmp/r"});
    ASSERT_EQ(r.status, Status::Run) << r.error;
    EXPECT_EQ(r.options.script, "mine.txt");
    EXPECT_EQ(r.options.root, "/tmp/r");
}

TEST(HostOptionsHelp, EveryScriptCommandOfTheHelpParsesAsShown) {
    const std::vector<std::string> help = lines(host::helpText());
    // An exact count, so adding a script command means changing this number too.
    ASSERT_EQ(host::scriptCommandForms().size(), 8u);
    for (const host::ScriptCommandForm& form : host::scriptCommandForms()) {
        EXPECT_TRUE(hasLine(help, "  " + std::string(form.form) + " ", form.meaning)) << form.form;
        // The form with each argument word given a value.
        std::istringstream words(form.form);
        std::string line;
        // The first word is the command itself and stays as it is; only the words after it are
        // replaced.
        words >> line;
        for (std::string word; words >> word;) {
            // The conditional is worked out before the append. A form such as "tap X Y" becomes
            // "tap 1 1", and 1 is accepted wherever a number is asked for.
            line += word == "NAME" ? " a" : " 1";
        }
        host::Script script;
        std::string error;
        int errorLine = 0;
        ASSERT_TRUE(script.parse(line + "\n", error, errorLine)) << line << ": " << error;
        ASSERT_EQ(script.commands.size(), 1u);
        EXPECT_EQ(script.commands[0].kind, form.kind) << line;
        // One argument too many must be refused, and the message quotes the form exactly as the
        // help shows it.
        EXPECT_FALSE(script.parse(line + " 1\n", error, errorLine)) << line;
        EXPECT_EQ(error, "line 1: expected '" + std::string(form.form) + "'");
    }
}

TEST(HostOptionsHelp, TheLanguagesAreTheTagsAndCodesLangTakes) {
    const std::string help = host::helpText();
    for (const char* tag :
         {"en", "zh", "fr", "it", "de", "es", "ru", "ko", "ja", "hu", "pt", "ar"}) {
        // Starts as English, so for "en" only the return value shows that the tag was recognised.
        eng::LanguageType language = eng::kLanguageEnglish;
        ASSERT_TRUE(eng::Application::parseLanguage(tag, &language)) << tag;
        // The help lists a tag followed by the number of its language, so renumbering the enum
        // changes the expected text as well.
        const std::string entry = std::string(" ") + tag + " " + std::to_string(language);
        EXPECT_NE(help.find(entry), std::string::npos) << entry;
    }
}

} // namespace
