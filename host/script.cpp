#include "host/script.h"

#include "engine/core/locale.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace host {

namespace {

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
        if (word[0] == '#') {
            break;
        }
        out.push_back(word);
    }
    return out;
}

// Fills `command` from the words of one line, or returns what is wrong with them.
std::string parseLine(const std::vector<std::string>& w, ScriptCommand& command) {
    using Kind = ScriptCommand::Kind;
    const std::string& verb = w[0];
    auto arity = [&](size_t n, const char* form) -> std::string {
        return w.size() == n + 1 ? "" : "expected '" + std::string(form) + "'";
    };
    auto seconds = [&](const std::string& text) {
        return toNumber(text, command.seconds) && command.seconds >= 0;
    };
    std::string error;
    if (verb == "frames") {
        command.kind = Kind::Frames;
        if ((error = arity(1, "frames N")).empty() && !toInt(w[1], command.frames)) {
            error = "frames needs a whole number of frames, got '" + w[1] + "'";
        }
    } else if (verb == "wait" || verb == "background") {
        command.kind = verb == "wait" ? Kind::Wait : Kind::Background;
        if ((error = arity(1, verb == "wait" ? "wait SECONDS" : "background SECONDS")).empty() &&
            !seconds(w[1])) {
            error = verb + " needs seconds, got '" + w[1] + "'";
        }
    } else if (verb == "tap") {
        command.kind = Kind::Tap;
        double x = 0;
        double y = 0;
        if ((error = arity(2, "tap X Y")).empty() && !(toNumber(w[1], x) && toNumber(w[2], y))) {
            error = "tap needs two numbers";
        }
        command.from = eng::Point(static_cast<float>(x), static_cast<float>(y));
    } else if (verb == "drag") {
        command.kind = Kind::Drag;
        double v[4] = {};
        error = arity(5, "drag X1 Y1 X2 Y2 SECONDS");
        for (int i = 0; error.empty() && i < 4; ++i) {
            if (!toNumber(w[i + 1], v[i])) {
                error = "drag needs four coordinates, got '" + w[i + 1] + "'";
            }
        }
        if (error.empty() && !seconds(w[5])) {
            error = "drag needs seconds, got '" + w[5] + "'";
        }
        command.from = eng::Point(static_cast<float>(v[0]), static_cast<float>(v[1]));
        command.to = eng::Point(static_cast<float>(v[2]), static_cast<float>(v[3]));
    } else if (verb == "back") {
        command.kind = Kind::Back;
        error = arity(0, "back");
    } else if (verb == "shot") {
        command.kind = Kind::Shot;
        if ((error = arity(1, "shot NAME")).empty() && !isFileName(w[1])) {
            error = "shot needs a file name without '/', got '" + w[1] + "'";
        }
        command.name = w.size() > 1 ? w[1] : "";
    } else if (verb == "scene") {
        command.kind = Kind::Scene;
        if ((error = arity(1, "scene N")).empty() && !toInt(w[1], command.scene)) {
            error = "scene needs a scene number, got '" + w[1] + "'";
        }
    } else {
        error = "unknown command '" + verb + "'";
    }
    return error;
}

} // namespace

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
