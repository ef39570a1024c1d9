// ReplayData against the independent Python reader and writer (replay_format.py): every field
// of every command both ways, old forms, a large file, byte-identical round trips, zip entries
// and the merge rule.

#include "coloring/saving/replay_data.h"
#include "coloring/tests/replay_test_support.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <numeric>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using replaytest::addSamples;
using replaytest::commands;
using replaytest::runFormat;
using replaytest::sampleDifferences;

namespace {

// These tests check ReplayData by passing files between it and a Python script that implements the
// same format separately. Field values follow from command, offset and kind, so either side can
// work out what a record should hold without sharing data. One side writes samples (`addSamples`
// here, `writeSamples` through Python) and the other reads them back and compares field by field
// or byte by byte. The merge test builds two inputs, runs both implementations on the same files
// and compares their results. Files go into temporary directories, apart from the committed fuzz
// seeds, which are read from the source tree.
std::vector<int> allCommands() {
    std::vector<int> all(kReplayCmdCount);
    std::iota(all.begin(), all.end(), 0);
    return all;
}

class ReplayPython : public hltest::EngineTest {
protected:
    std::string path(const std::string& name) const { return m_dir.file(name); }

    static void run(const std::vector<std::string>& args) {
        const hltest::CommandResult result = runFormat(args);
        // A fatal assertion leaves just this function, not the test that called it. The test runs
        // on after a failed script and then usually stops at its own assertion on reading the
        // file.
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }

    // Python writes its head and the sample record of each command.
    static void writeSamples(const std::string& file, const std::vector<int>& cmds) {
        std::vector<std::string> args = {"write-samples", file};
        for (int cmd : cmds) {
            args.push_back(std::to_string(cmd));
        }
        run(args);
    }

    // Every record after the head holds its command's sample values.
    static void expectSampleFields(const ReplayData& list) {
        // `first()` is dereferenced unchecked, so callers assert a successful read before coming
        // here.
        for (const ReplayOne* node = list.first()->next; node; node = node->next) {
            // The expected values are chosen by the record's own command byte, so a record with
            // the wrong command could still match. Callers therefore compare `commands(list)` as
            // well. A command without fields yields no differences.
            for (const std::string& difference : sampleDifferences(node->cmd)) {
                ADD_FAILURE() << difference;
            }
        }
    }
};

// Command 0 is the head and comes first in the ascending list. `writeSamples` gets its head from
// Python, so passing 0 as well would ask for a second one.
std::vector<int> allButTheHead() {
    std::vector<int> cmds = allCommands();
    cmds.erase(cmds.begin());
    return cmds;
}

TEST_F(ReplayPython, TheSizeTablesAgree) {
    const hltest::CommandResult result = runFormat({"sizes"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream sizes(result.output);
    std::vector<int> python;
    // Extraction stops at the end of the output or at the first text that isn't a number. Stray
    // output therefore gives a shorter list, which the comparison below rejects because it also
    // compares lengths.
    for (int size; sizes >> size;) {
        python.push_back(size);
    }
    EXPECT_EQ(python, std::vector<int>(ReplayCmdSize, ReplayCmdSize + kReplayCmdCount));
}

TEST_F(ReplayPython, PythonDecodesEveryFieldOfEveryCommandWrittenHere) {
    ReplayData list;
    // A new ReplayData already has a head: the dump test gets four records from three samples.
    // Here `allCommands()` supplies the head as command 0, so the list is emptied first.
    list.clearAll();
    addSamples(list, allCommands());
    ASSERT_TRUE(list.writeToFile(path("all.data"), false));
    const hltest::CommandResult result = runFormat({"check-samples", path("all.data")});
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST_F(ReplayPython, EveryFieldWrittenByPythonReadsHere) {
    writeSamples(path("samples.data"), allButTheHead());
    ReplayData list;
    ASSERT_TRUE(list.readFromFile(path("samples.data")));
    EXPECT_EQ(commands(list), allCommands());
    expectSampleFields(list);
}

TEST_F(ReplayPython, OldFormsWrittenByPythonReadWithTheirFields) {
    const std::vector<int> oldForms = {2, 3, 4, 5, 30, 40, 45, 53, 55};
    writeSamples(path("old.data"), oldForms);
    ReplayData list;
    ASSERT_TRUE(list.readFromFile(path("old.data")));
    // The head from Python takes index 0, so an old form's index in the list is its position in
    // `oldForms` plus one: command 3 is at index 2 and command 45 at index 7.
    std::vector<int> expected = {0};
    expected.insert(expected.end(), oldForms.begin(), oldForms.end());
    EXPECT_EQ(commands(list), expected);
    expectSampleFields(list);
    // Spot checks through the accessors, by hand from the sample rule.
    const unsigned char* transform = list.getCmdByIndex(7)->cmd; // 45
    // Worked out, this is 45 + 1.5 + 0.5 = 47. The offset is written here directly, so the check
    // doesn't depend on the `fieldsOf` table.
    EXPECT_FLOAT_EQ(getBytesFloatValue(transform + 12), 45 + 12 / 8.0f + 0.5f);
    const unsigned char* touch = list.getCmdByIndex(2)->cmd; // 3
    // The 16-bit rule is -(command * 100 + offset), so offset 2 of command 3 gives -(300 + 2).
    EXPECT_EQ(getBytesInt16Value(touch + 2), -302);
    EXPECT_EQ(getBytesInt16Value(touch + 4), -304);
}

TEST_F(ReplayPython, ALargeFileReadsEveryRecord) {
    run({"write-touches", path("large.data"), "300000"});
    ReplayData list;
    ASSERT_TRUE(list.readFromFile(path("large.data")));
    ASSERT_EQ(list.getCmdCount(), 300000);
    // The pattern is indexed by the record number with the head as 0, so record 1 is a 61 and the
    // first 60 is record 5. For record 1234 the loop expects command 62, then 234, -457 and 1234.
    // The two remainders keep the coordinates within 16 bits, while the last field carries the
    // full number and shows up a lost or repeated record.
    const int pattern[5] = {60, 61, 61, 61, 62};
    int i = 0;
    for (const ReplayOne* node = list.first(); node; node = node->next, ++i) {
        if (i == 0) {
            continue;
        }
        // Fatal assertions end the test at the first bad record, since one slip in position could
        // otherwise report hundreds of thousands of failures.
        ASSERT_EQ(node->cmd[0], pattern[i % 5]) << "record " << i;
        ASSERT_EQ(getBytesInt16Value(node->cmd + 2), i % 1000) << "record " << i;
        ASSERT_EQ(getBytesInt16Value(node->cmd + 4), -(i % 777)) << "record " << i;
        ASSERT_EQ(getBytesInt32Value(node->cmd + 8), i) << "record " << i;
    }
}

TEST_F(ReplayPython, RoundTripsAreByteIdentical) {
    // Python's file through this side.
    writeSamples(path("py.data"), allButTheHead());
    ReplayData list;
    ASSERT_TRUE(list.readFromFile(path("py.data")));
    ASSERT_TRUE(list.writeToFile(path("back.data"), false));
    // Comparing whole files also covers bytes that belong to no field, such as the gaps between
    // them and the undefined bits of a masked byte, which the sample comparison ignores.
    EXPECT_EQ(hltest::readFile(path("back.data")), hltest::readFile(path("py.data")));

    // This side's file through Python's decode and encode.
    ReplayData written;
    written.clearAll();
    addSamples(written, allCommands());
    ASSERT_TRUE(written.writeToFile(path("cpp.data"), false));
    run({"roundtrip", path("cpp.data"), path("cpp_back.data")});
    EXPECT_EQ(hltest::readFile(path("cpp_back.data")), hltest::readFile(path("cpp.data")));
}

TEST_F(ReplayPython, AZipMadeByPythonReadsItsReplayEntry) {
    writeSamples(path("entry.data"), {1, 57, 60, 61, 62, 69});
    run({"write-zip", path("entry.data"), path("publish.zip")});
    ReplayData list;
    // The zip goes through the same call as a plain file, so telling the two apart is left to
    // `readFromFile`.
    ASSERT_TRUE(list.readFromFile(path("publish.zip")));
    EXPECT_EQ(commands(list), (std::vector<int>{0, 1, 57, 60, 61, 62, 69}));
    // The last record is the one a short read of the entry would damage first.
    EXPECT_TRUE(sampleDifferences(list.last()->cmd).empty());
    ASSERT_TRUE(list.writeToFile(path("unzipped.data"), false));
    EXPECT_EQ(hltest::readFile(path("unzipped.data")), hltest::readFile(path("entry.data")));
}

TEST_F(ReplayPython, TheDumpPrintsOneRecordALine) {
    ReplayData list;
    addSamples(list, {1, 60, 69});
    ASSERT_TRUE(list.writeToFile(path("d.data"), false));
    const hltest::CommandResult result = runFormat({"dump", path("d.data")});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream lines(result.output);
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);) {
        found.push_back(line);
    }
    // This has to be fatal, because the lines below index up to `found[3]`. The fourth line is the
    // head that the new list started with.
    ASSERT_EQ(found.size(), 4u) << result.output;
    // Each line starts with the record's byte offset. The head takes 16 bytes, command 1 takes one
    // and command 60 takes twelve, which gives 16, 17 and 29.
    EXPECT_EQ(found[1], "16 1");
    // The values follow the sample rule: -(6000 + 2), -(6000 + 4) and, for the 32-bit field at
    // offset 8, -(6000000 + 8000 + 7).
    EXPECT_EQ(found[2], "17 60 x=-6002 y=-6004 touch_id=-6008007");
    // `rfind` with position 0 matches only at the start of the line, so the rest of this record's
    // text is left unchecked.
    EXPECT_EQ(found[3].rfind("29 69 layer=", 0), 0u) << found[3];
}

TEST_F(ReplayPython, TheFuzzSeedsAreThoseThePythonModuleWrites) {
    run({"seeds", path("seeds")});
    const std::string committed =
        hltest::sourceDir() + "/coloring/fuzz/corpus/coloring_replay_fuzzer/";
    for (const char* seed :
         {"head.data", "every_command.data", "old_forms.data", "stroke.data", "merged_heads.data",
          "command84.data", "truncated.data", "short.data"}) {
        const std::string made = hltest::readFile(path("seeds/") + seed);
        // Two empty results would compare equal below, so an empty seed has to fail by itself.
        // When the module's seeds change on purpose, the committed files must be written again
        // with the same `seeds` command.
        EXPECT_FALSE(made.empty()) << seed;
        EXPECT_EQ(hltest::readFile(committed + seed), made) << seed;
    }
}

// One input file of a merge: absent, foreign bytes, or a list with head facts and commands.
struct Input {
    enum Kind { Missing, Foreign, List };
    Kind kind;
    // The head facts and commands matter for a List alone. The undo depth is stored in one byte
    // and the data version in 16 bits, so larger values would be cut. `cmds` leaves out the head,
    // which the new list brings.
    int dataVersion;
    int undoDepth;
    std::vector<int> cmds;
};

Input missing() {
    return {Input::Missing, 0, 0, {}};
}

Input foreign() {
    return {Input::Foreign, 0, 0, {}};
}

void writeInput(const Input& input, const std::string& file) {
    if (input.kind == Input::Missing) {
        return;
    }
    if (input.kind == Input::Foreign) {
        hltest::writeFile(file, "these are not replay bytes");
        return;
    }
    ReplayData list;
    // Bytes 4 and 9 of the head are the ones the merge test reads back from the output to tell
    // whose head survived.
    setBytesInt16Value(list.getHead() + 4, static_cast<int16_t>(input.dataVersion));
    list.getHead()[9] = static_cast<unsigned char>(input.undoDepth);
    addSamples(list, input.cmds);
    ASSERT_TRUE(list.writeToFile(file, false));
}

TEST_F(ReplayPython, MergingFollowsThePythonModelOfTheRule) {
    struct Case {
        const char* what;
        Input session;
        Input history;
        bool merged;
        bool cleared;
        std::vector<int> output;
    };
    // Command 1 is the Clear. In the second case the session 9, 1, 61, 1, 10 has its last Clear in
    // fourth place, so 1 and 10 remain and the whole history goes. In the first case the session
    // has none, so its records follow the history's and its own head is dropped.
    const Case cases[] = {
        {"session without a Clear onto a history with one",
         {Input::List, 220, 5, {57, 60, 62}},
         {Input::List, 216, 3, {1, 9}},
         true,
         false,
         {0, 1, 9, 57, 60, 62}},
        {"session with a Clear replaces the history from its last Clear",
         {Input::List, 220, 5, {9, 1, 61, 1, 10}},
         {Input::List, 216, 3, {1, 9}},
         true,
         true,
         {0, 1, 10}},
        {"neither with a Clear",
         {Input::List, 220, 5, {9}},
         {Input::List, 216, 3, {10}},
         false,
         false,
         {}},
        {"missing history, session with a Clear",
         {Input::List, 220, 5, {57, 1, 60}},
         missing(),
         true,
         true,
         {0, 1, 60}},
        {"missing history, session without a Clear",
         {Input::List, 220, 5, {57}},
         missing(),
         false,
         false,
         {}},
        {"rejected history, session with a Clear",
         {Input::List, 220, 5, {1, 9}},
         foreign(),
         true,
         true,
         {0, 1, 9}},
        {"missing session onto a history",
         missing(),
         {Input::List, 216, 3, {1, 9}},
         true,
         false,
         {0, 1, 9}},
        {"head-only session onto a history",
         {Input::List, 220, 5, {}},
         {Input::List, 216, 3, {1, 9}},
         true,
         false,
         {0, 1, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory for each case keeps an earlier `out.data` from satisfying or breaking
        // the check that the output exists.
        hltest::TempDir dir;
        const std::string session = dir.file("temp_001_replay.data");
        const std::string history = dir.file("001_replay.data");
        writeInput(c.session, session);
        writeInput(c.history, history);
        const std::string sessionBefore = hltest::readFile(session);
        const std::string historyBefore = hltest::readFile(history);

        // Starting from the opposite of the expected value makes the test fail if the merge leaves
        // `cleared` unset.
        bool cleared = !c.cleared;
        const bool merged =
            ReplayData::mergeDataFile(session, history, dir.file("out.data"), cleared);
        EXPECT_EQ(merged, c.merged);
        EXPECT_EQ(cleared, c.cleared);
        const hltest::CommandResult model =
            runFormat({"merge", session, history, dir.file("model.data")});
        // Exit code 3 is the model's answer for no merge. An uncaught Python exception exits with
        // 1, so a crash can't pass for that answer.
        EXPECT_EQ(model.exitCode, c.merged ? 0 : 3) << model.output;
        EXPECT_EQ(model.output, c.cleared ? "cleared\n" : "kept\n");
        EXPECT_EQ(::access(dir.file("out.data").c_str(), F_OK) == 0, c.merged);
        if (c.merged) {
            EXPECT_EQ(hltest::readFile(dir.file("out.data")),
                      hltest::readFile(dir.file("model.data")));
            ReplayData out;
            ASSERT_TRUE(out.readFromFile(dir.file("out.data")));
            EXPECT_EQ(commands(out), c.output);
            // The head of the picture's first session, with the undo depth of the session that
            // reset it.
            const Input& first = c.history.kind == Input::List ? c.history : c.session;
            // The first case expects version 216 and depth 3, both from the history. The second
            // keeps 216 but takes depth 5 from the session, and with a missing history both 220
            // and 5 come from the session.
            EXPECT_EQ(getBytesInt16Value(out.getHead() + 4), first.dataVersion);
            EXPECT_EQ(out.getHead()[9], c.cleared ? c.session.undoDepth : first.undoDepth);
        }
        // A merge writes to its output path and leaves both inputs as they were, even when it
        // succeeds.
        EXPECT_EQ(hltest::readFile(session), sessionBefore);
        EXPECT_EQ(hltest::readFile(history), historyBefore);
    }
}

} // namespace
