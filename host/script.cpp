/*
 * Turns script text into a list of ScriptCommand values, or into one error with its line number.
 * Script::parse splits the text into lines and each line into words, and parseLine looks the first
 * word up in the table of scriptCommandForms. The form text in that table is both what users see
 * and what the parser checks, as its first word is the verb and its word count fixes the number of
 * arguments. Parsing stops at the first bad line.
 */
#include "host/script.h"

#include "engine/core/locale.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace host {

namespace {

// Accepts plain decimal digits from 0 to 100,000,000, a limit that keeps the cast to int in range.
// The test of the first character turns away signs and leading blanks, which strtol would accept:
// "-5" and "+5" fail there, "5x" fails at the end check. `value` is written only on success.
bool toInt(const std::string& text, int& value) {
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed > 100'000'000) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

// The whole text must be used up and the result finite, so "1.5s" fails. Signs are not refused
// here; callers that need a value of zero or more test for it themselves.
bool toNumber(const std::string& text, double& value) {
    const char* end = nullptr;
    double parsed = eng::parseDouble(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

// A screenshot name becomes a file name in the shots folder: nothing that leaves it.
bool isFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        // Only a '#' that begins a word starts a comment: "shot a#b" keeps its name, while "back #
        // leave" yields just "back".
        if (word[0] == '#') {
            break;
        }
        out.push_back(word);
    }
    return out;
}

size_t wordCount(const char* form) {
    std::istringstream in(form);
    size_t count = 0;
    for (std::string word; in >> word;) {
        ++count;
    }
    return count;
}

// Fills `command` from the words of one line, or returns what is wrong with them.
std::string parseLine(const std::vector<std::string>& w, ScriptCommand& command) {
    using Kind = ScriptCommand::Kind;
    // The caller must pass at least one word; parse skips lines that have none.
    const std::string& verb = w[0];
    const ScriptCommandForm* form = nullptr;
    for (const ScriptCommandForm& candidate : scriptCommandForms()) {
        if (words(candidate.form)[0] == verb) {
            form = &candidate;
            break;
        }
    }
    if (!form) {
        return "unknown command '" + verb + "'";
    }
    // The count includes the verb: "tap 10" has 2 words where "tap X Y" has 3. This check is what
    // makes the fixed indexes below valid, up to w[5] for drag.
    if (w.size() != wordCount(form->form)) {
        return "expected '" + std::string(form->form) + "'";
    }
    command.kind = form->kind;
    // Writes straight into the command, even for a negative number that is then refused; parse
    // discards the command in that case. Zero is accepted.
    auto seconds = [&](const std::string& text) {
        return toNumber(text, command.seconds) && command.seconds >= 0;
    };
    switch (command.kind) {
    case Kind::Frames:
        if (!toInt(w[1], command.frames)) {
            return "frames needs a whole number of frames, got '" + w[1] + "'";
        }
        break;
    case Kind::Wait:
    case Kind::Background:
        if (!seconds(w[1])) {
            return verb + " needs seconds, got '" + w[1] + "'";
        }
        break;
    case Kind::Tap: {
        double x = 0;
        double y = 0;
        if (!(toNumber(w[1], x) && toNumber(w[2], y))) {
            return "tap needs two numbers";
        }
        // Coordinates may be negative or lie off the screen, as no range is checked here.
        command.from = eng::Point(static_cast<float>(x), static_cast<float>(y));
        break;
    }
    case Kind::Drag: {
        double v[4] = {};
        for (int i = 0; i < 4; ++i) {
            if (!toNumber(w[i + 1], v[i])) {
                return "drag needs four coordinates, got '" + w[i + 1] + "'";
            }
        }
        if (!seconds(w[5])) {
            return "drag needs seconds, got '" + w[5] + "'";
        }
        command.from = eng::Point(static_cast<float>(v[0]), static_cast<float>(v[1]));
        command.to = eng::Point(static_cast<float>(v[2]), static_cast<float>(v[3]));
        break;
    }
    case Kind::Back:
        break;
    case Kind::Shot:
        if (!isFileName(w[1])) {
            return "shot needs a file name without '/', got '" + w[1] + "'";
        }
        command.name = w[1];
        break;
    case Kind::Scene:
        if (!toInt(w[1], command.scene)) {
            return "scene needs a scene number, got '" + w[1] + "'";
        }
        break;
    }
    return "";
}

} // namespace

// A new command needs an entry here, a Kind, a case in parseLine for its arguments and one in
// ScriptRunner::play. The form must have exactly one word per argument, or the count check refuses
// correct lines.
const std::vector<ScriptCommandForm>& scriptCommandForms() {
    using Kind = ScriptCommand::Kind;
    static const std::vector<ScriptCommandForm> forms = {
        {Kind::Frames, "frames N", "run N frames"},
        {Kind::Wait, "wait SECONDS", "run the frames that cover SECONDS"},
        {Kind::Tap, "tap X Y", "touch down and up at a design point (origin bottom left)"},
        {Kind::Drag, "drag X1 Y1 X2 Y2 SECONDS",
         "touch down, move in a straight line over SECONDS, touch up"},
        {Kind::Back, "back", "the back key"},
        {Kind::Background, "background SECONDS",
         "go to the background for SECONDS, then come back"},
        {Kind::Shot, "shot NAME", "write the last frame drawn as NAME.png in the shots folder"},
        {Kind::Scene, "scene N", "switch to scene N through the scene switcher"},
    };
    return forms;
}

bool Script::parse(const std::string& text, std::string& error, int& errorLine) {
    commands.clear();
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::vector<std::string> w = words(line);
        if (w.empty()) {
            continue;
        }
        ScriptCommand command;
        command.line = number;
        std::string problem = parseLine(w, command);
        if (!problem.empty()) {
            // Commands from earlier lines are dropped as well, so a script with a mistake is never
            // partly played.
            commands.clear();
            errorLine = number;
            error = "line " + std::to_string(number) + ": " + problem;
            return false;
        }
        commands.push_back(command);
    }
    return true;
}

} // namespace host
