#pragma once
// The run's script: one command a line, '#' starts a comment. The commands and their
// arguments are the table scriptCommandForms() (script.cpp), which the help shows too.

#include "engine/core/geometry.h"

#include <string>
#include <vector>

namespace host {

struct ScriptCommand {
    enum class Kind { Frames, Wait, Tap, Drag, Back, Background, Shot, Scene };
    Kind kind = Kind::Frames;
    int line = 0; // 1-based line in the script
    int frames = 0;
    double seconds = 0;
    eng::Point from; // tap point, drag start
    eng::Point to;   // drag end
    std::string name;
    int scene = 0; // the switcher's scene number
};

// One command as it is written ("tap X Y": the verb, then one word per argument) and what it
// does.
struct ScriptCommandForm {
    ScriptCommand::Kind kind;
    const char* form;
    const char* meaning;
};

const std::vector<ScriptCommandForm>& scriptCommandForms();

struct Script {
    std::vector<ScriptCommand> commands;

    // Parses a whole script. On failure returns false with `error` as "line N: ..." and
    // `errorLine` set; `commands` then holds nothing.
    bool parse(const std::string& text, std::string& error, int& errorLine);
};

} // namespace host
