/*
 * Checks the script parser on a text with eight kinds of command, on texts that hold no command
 * and on a table of lines it must refuse. A parsed script is a list of commands that remember
 * their source line; a refused one gives a message, the number of the bad line and an empty list.
 */
#include "host/script.h"

#include <gtest/gtest.h>

namespace {

using host::Script;
using host::ScriptCommand;
using Kind = ScriptCommand::Kind;

TEST(Script, ParsesEveryCommand) {
    // Mixed in is what the parser has to skip: a comment line, an empty line, leading spaces and a
    // tab, a trailing comment and a carriage return before the newline.
    const std::string text = "# a demo\n"
                             "\n"
                             "frames 3\n"
                             "  wait 0.5   # half a second\r\n"
                             "tap 384 512\n"
                             "drag 10 20.5 -30 40 0.25\n"
                             "back\n"
                             "\tbackground 30\n"
                             "shot home-1\n"
                             "scene 4\n";
    Script script;
    std::string error;
    int line = 0;
    ASSERT_TRUE(script.parse(text, error, line)) << error;
    const std::vector<ScriptCommand>& c = script.commands;
    // Fatal, because the checks below index the list up to 7.
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c[0].kind, Kind::Frames);
    EXPECT_EQ(c[0].frames, 3);
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[1].kind, Kind::Wait);
    EXPECT_DOUBLE_EQ(c[1].seconds, 0.5);
    EXPECT_EQ(c[2].kind, Kind::Tap);
    EXPECT_EQ(c[2].from, eng::Point(384, 512));
    EXPECT_EQ(c[3].kind, Kind::Drag);
    EXPECT_EQ(c[3].from, eng::Point(10, 20.5f));
    EXPECT_EQ(c[3].to, eng::Point(-30, 40));
    EXPECT_DOUBLE_EQ(c[3].seconds, 0.25);
    EXPECT_EQ(c[4].kind, Kind::Back);
    EXPECT_EQ(c[5].kind, Kind::Background);
    EXPECT_DOUBLE_EQ(c[5].seconds, 30);
    EXPECT_EQ(c[6].kind, Kind::Shot);
    EXPECT_EQ(c[6].name, "home-1");
    EXPECT_EQ(c[6].line, 9);
    EXPECT_EQ(c[7].kind, Kind::Scene);
    EXPECT_EQ(c[7].scene, 4);
}

TEST(Script, EmptyAndCommentOnlyScriptsHaveNoCommands) {
    // The last text has no final newline: the end of the text must end a comment too.
    for (const char* text : {"", "\n\n", "# nothing\n   # at all"}) {
        Script script;
        std::string error;
        int line = 0;
        EXPECT_TRUE(script.parse(text, error, line));
        EXPECT_TRUE(script.commands.empty());
    }
}

TEST(Script, ABadLineStopsWithItsNumber) {
    struct Case {
        std::string badLine;
        std::string error;
    };
    const Case cases[] = {
        {"jump 3", "unknown command 'jump'"},
        {"Frames 3", "unknown command 'Frames'"},
        {"frames", "expected 'frames N'"},
        {"frames 2.5", "frames needs a whole number of frames, got '2.5'"},
        {"frames -1", "frames needs a whole number of frames, got '-1'"},
        {"wait -0.5", "wait needs seconds, got '-0.5'"},
        {"wait soon", "wait needs seconds, got 'soon'"},
        {"wait 1 2", "expected 'wait SECONDS'"},
        {"tap 1", "expected 'tap X Y'"},
        {"tap 1 y", "tap needs two numbers"},
        {"tap 1 nan", "tap needs two numbers"},
        {"drag 1 2 3 4", "expected 'drag X1 Y1 X2 Y2 SECONDS'"},
        {"drag 1 2 x 4 1", "drag needs four coordinates, got 'x'"},
        {"drag 1 2 3 4 -1", "drag needs seconds, got '-1'"},
        {"back now", "expected 'back'"},
        {"background", "expected 'background SECONDS'"},
        {"shot", "expected 'shot NAME'"},
        {"shot ../escape", "shot needs a file name without '/', got '../escape'"},
        {"shot ..", "shot needs a file name without '/', got '..'"},
        {"scene", "expected 'scene N'"},
        {"scene 3 4", "expected 'scene N'"},
        {"scene two", "scene needs a scene number, got 'two'"},
        {"scene -3", "scene needs a scene number, got '-3'"},
    };
    for (const Case& c : cases) {
        Script script;
        std::string error;
        int line = 0;
        EXPECT_FALSE(
            script.parse("frames 1\n# fine so far\n" + c.badLine + "\nframes 1\n", error, line))
            << c.badLine;
        EXPECT_EQ(line, 3) << c.badLine;
        EXPECT_EQ(error, "line 3: " + c.error);
        EXPECT_TRUE(script.commands.empty());
    }
}

} // namespace
