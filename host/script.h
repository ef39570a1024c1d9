#pragma once
// The headless host's script: one command a line, '#' starts a comment.
//   frames N                      run N frames
//   wait SECONDS                  run the frames that cover SECONDS
//   tap X Y                       touch down and up at a design point (origin bottom left)
//   drag X1 Y1 X2 Y2 SECONDS      touch down, move in a straight line over SECONDS, touch up
//   back                          the back key
//   background SECONDS            enter the background for SECONDS, then come back
//   shot NAME                     a screenshot NAME.png in the shots folder
//   scene N                       switch to scene N through the switcher (Loading::gotoScene)

#include "engine/core/geometry.h"

#include <string>
#include <vector>

namespace host {

struct ScriptCommand {
    enum class Kind { Frames, Wait, Tap, Drag, Back, Background, Shot, Scene };
    Kind kind = Kind::Frames;
    int line = 0; // 1-based line in the script
    int frames = 0;
    int scene = 0;
    double seconds = 0;
    eng::Point from; // tap point, drag start
    eng::Point to;   // drag end
    std::string name;
};

struct Script {
    std::vector<ScriptCommand> commands;

    // Parses a whole script. On failure returns false with `error` as "line N: ..." and
    // `errorLine` set; `commands` then holds nothing.
    bool parse(const std::string& text, std::string& error, int& errorLine);
};

} // namespace host
