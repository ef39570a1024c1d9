// The replay clean-up passes: record lists written by the independent Python writer
// (replay_format.py write-records), loaded, cleaned and checked record by record with their
// flag bytes; the one-walk passes against the plain reference (replay_clean_up_reference.h) on
// seeded random lists; damaged and headless lists.

#include "coloring/saving/replay_clean_up.h"
#include "coloring/tests/replay_clean_up_reference.h"
#include "coloring/tests/replay_test_support.h"
#include "engine/core/random.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

using replaytest::commands;
using replaytest::runFormat;

namespace {

// Sets only framebuffersForUndo; the opti switches keep their defaults, which the cases rely on
// being true.
ReplayCleanUpSwitches allOn() {
    ReplayCleanUpSwitches switches;
    switches.framebuffersForUndo = true;
    return switches;
}

// The switch is named by a pointer to member, so a case can turn off one pass and leave the rest
// as in allOn.
ReplayCleanUpSwitches allOnBut(bool ReplayCleanUpSwitches::*off) {
    ReplayCleanUpSwitches switches = allOn();
    switches.*off = false;
    return switches;
}

// One record of a case: "-" in front when the passes remove it, "/N" after when its flag byte
// ends as N (else 0); between them what write-records takes ("60", "41:layer=2").
struct Expected {
    std::string record;
    bool removed = false;
    int flag = 0;
};

// Splits on white space and peels the marks off both ends: "-57" becomes record 57, removed;
// "60/3" becomes record 60 with flag 3. The minus is taken off first, and what lies between, such
// as "41:layer=2", passes through unchanged.
std::vector<Expected> parseCase(const std::string& text) {
    std::vector<Expected> records;
    std::istringstream tokens(text);
    for (std::string token; tokens >> token;) {
        Expected expected;
        if (token[0] == '-') {
            expected.removed = true;
            token.erase(0, 1);
        }
        const size_t slash = token.find('/');
        if (slash != std::string::npos) {
            expected.flag = std::stoi(token.substr(slash + 1));
            token.erase(slash);
        }
        expected.record = token;
        records.push_back(expected);
    }
    return records;
}

// Each record's place in the list as it was made, by its record pointer (unique per record).
using Places = std::unordered_map<const unsigned char*, int>;

// Has to be called before the passes run, while the list is complete. The head, when there is one,
// takes place 0, so the first command is at place 1.
Places placesOf(const ReplayData& list) {
    Places places;
    int index = 0;
    for (const ReplayOne* node = list.first(); node; node = node->next) {
        places[node->cmd] = index++;
    }
    return places;
}

// What is left: "place/flag" of each record.
std::vector<std::string> survivors(const ReplayData& list, const Places& places) {
    std::vector<std::string> left;
    for (const ReplayOne* node = list.first(); node; node = node->next) {
        // at() throws for a record that was not in the list when the places were taken, so a pass
        // that put in a new record would not go unnoticed.
        left.push_back(std::to_string(places.at(node->cmd)) + "/" + std::to_string(node->flag));
    }
    return left;
}

// One row of a table test: the name goes into failure messages, and the version decides which
// passes may run. The switches are all on unless the row gives its own.
struct CleanUpCase {
    const char* name;
    int version;
    const char* records;
    ReplayCleanUpSwitches switches = allOn();
};

class ReplayCleanUp : public hltest::EngineTest {
protected:
    // Python writes the case's records under a head of its version; they are loaded, cleaned
    // and compared with the case's marks. Returns what the passes reported.
    ReplayCleanUpResult check(const CleanUpCase& c) {
        const std::vector<Expected> expected = parseCase(c.records);
        std::vector<std::string> args = {"write-records", m_dir.file("case.data"),
                                         std::to_string(c.version)};
        // The head written by Python is place 0 and is expected to stay, so record i of the case
        // is place i + 1. For "13 -60 -7 -62 13" the list becomes 0/0, 1/0, 5/0.
        std::vector<std::string> want = {"0/0"};
        for (size_t i = 0; i < expected.size(); ++i) {
            args.push_back(expected[i].record);
            if (!expected[i].removed) {
                want.push_back(std::to_string(i + 1) + "/" + std::to_string(expected[i].flag));
            }
        }
        const hltest::CommandResult written = runFormat(args);
        EXPECT_EQ(written.exitCode, 0) << written.output;
        ReplayData list;
        EXPECT_TRUE(list.readFromFile(m_dir.file("case.data")));
        // Shows that the whole case was loaded, so a record missing later was removed by a pass
        // and not lost in reading.
        EXPECT_EQ(list.getCmdCount(), static_cast<int>(expected.size()) + 1);
        const Places places = placesOf(list);
        const ReplayCleanUpResult result = runReplayCleanUpPasses(list, c.version, c.switches);
        EXPECT_EQ(survivors(list, places), want) << c.name << ": " << c.records;
        // want counts the head too, hence the + 1: five records with two left give 5 + 1 - 3 = 3
        // removed.
        EXPECT_EQ(result.removed, static_cast<int>(expected.size() + 1 - (want.size())));
        return result;
    }
};

// A stroke goes when no 8 follows its last pause before the end. The second row has one and stays;
// the row with 7 8 7 goes, because the second pause is never resumed. The redo is taken along only
// directly after the end, as in the first row.
TEST_F(ReplayCleanUp, OldRecordingsLoseStrokesASecondFingerCancelled) {
    const CleanUpCase cases[] = {
        {"never resumed, with its tool state and the redo after it", 215,
         "-57 -60 -61 -7 -61 -62 -10 57 60 62"},
        {"resumed before its end", 215, "57 60 61 7 8 61 62"},
        {"old forms", 215, "-2 -3 -4 -7 -5 57 60 62"},
        {"without a tool state before it", 215, "13 -60 -7 -62 13"},
        {"a redo not right after the end stays", 215, "-57 -60 -7 -62 13 10"},
        {"resumed, then paused again until its end", 215, "-57 -60 -7 -8 -7 -62"},
        {"a pause with no end after it", 215, "57 60 61 7 61"},
        {"a pause with no begin before it", 215, "7 62"},
        {"from data version 216 on pass 1 does not run", 216, "57 60 7 62"},
        {"the key switched off", 215, "57 60 7 62",
         allOnBut(&ReplayCleanUpSwitches::optiCancelTouch)},
    };
    for (const CleanUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ReplayCleanUpResult result = check(c);
        // Pass 1 belongs to recordings below data version 216 and also needs its key; whether it
        // found anything to remove does not matter here.
        EXPECT_EQ(result.ranPass1, c.version < 216 && c.switches.optiCancelTouch);
        EXPECT_FALSE(result.stoppedAtCurve);
    }
}

// The first stroke is removed before the 34 or 38 is reached. After it the same kind of paused
// stroke stays, and so does the last undo, which pass 2 would have removed along with its stroke.
TEST_F(ReplayCleanUp, ACurveOrPolygonModeStopsPassOneAndNoOtherPassRuns) {
    for (const char* records :
         {"-57 -60 -7 -62 34 57 60 7 62 57 60 62 9", "-57 -60 -7 -62 38 57 60 7 62 57 60 62 9"}) {
        SCOPED_TRACE(records);
        const ReplayCleanUpResult result = check({"curve", 215, records});
        EXPECT_TRUE(result.ranPass1);
        EXPECT_TRUE(result.stoppedAtCurve);
        EXPECT_FALSE(result.ranPass2);
        EXPECT_FALSE(result.optiPushUndo);
    }
}

// An undo acts on the record directly before it, after earlier removals. In "-57 -60 -62 -9 -10
// -9" the first undo and the redo cancel out and go, which puts the last undo right behind the 62,
// so the stroke goes as well. With a 26 or a bare 57 in between, the undo stays.
TEST_F(ReplayCleanUp, AnUndoRemovesWhatItUndidAndPairsGoFromVersion216) {
    const CleanUpCase cases[] = {
        {"after a fill", 216, "57 60 62 -12 -57 -13 -9"},
        {"after a fill without push undo", 216, "-57 -13 -9"},
        {"after a bare fill, a push undo before it stays", 216, "12 -13 -9"},
        {"after a stroke", 216, "13 -57 -60 -61 -61 -62 -9"},
        {"after an old-form stroke", 215, "-2 -3 -4 -5 -9"},
        {"after a layer flip, copy or filter", 216, "57 60 62 -72 -9 -74 -9 -69 -9"},
        {"after anything else it stays", 216, "56/3 9 26 9 57 9"},
        {"redone, from 216", 216, "57 60 62 -9 -10"},
        {"redone, below 216", 215, "57 60 62 9/1 10/1"},
        {"two undos and one redo", 216, "57 60 62 -57 -60 -62 -9 -9 -10"},
        {"two undos and one redo, below 216", 215, "57 60 62 -57 -60 -62 -9 9/1 10/1"},
        {"undo, redo, undo", 216, "-57 -60 -62 -9 -10 -9"},
        {"a redo without an undo before it stays", 216, "10 57 60 62 10"},
        {"an undo inside an area selection", 216, "41 -57 -60 -62 -42 43"},
        {"a stroke end without its begin", 216, "62 9"},
        {"the new key switched off", 216, "57 60/3 62 9 10",
         allOnBut(&ReplayCleanUpSwitches::optiUndoRedoNew)},
        {"the old key switched off", 215, "-57 -60 -7 -62 57 60 62 9",
         allOnBut(&ReplayCleanUpSwitches::optiUndoRedoOld)},
        {"pass 1 switched off, pass 2 still runs", 215, "57 60 7 62 -57 -60 -62 -9",
         allOnBut(&ReplayCleanUpSwitches::optiCancelTouch)},
    };
    for (const CleanUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ReplayCleanUpResult result = check(c);
        // Each side of data version 216 has its own key for pass 2, so switching off the key of
        // the other side has no effect.
        EXPECT_EQ(result.ranPass2,
                  c.version < 216 ? c.switches.optiUndoRedoOld : c.switches.optiUndoRedoNew);
    }
}

// The 26 between a stroke and its undo keeps pass 2 from deleting them, which leaves pass 3
// something to match. Flags add up: 3 is a snapshot an undo claimed, 4 a record inside a 41 to 43
// session, 7 both. The 5 on the record below a 78 means needed but not claimed; a second undo
// turns it into 7. The long row has 14 snapshots and 14 undos, so each is claimed once; 78 is left
// out because it marks a second record too.
TEST_F(ReplayCleanUp, PassThreeMarksTheSnapshotsALaterUndoNeeds) {
    const CleanUpCase cases[] = {
        {"a stroke never undone takes no snapshot", 216, "57 60 62 13 57 60 62"},
        {"a stroke undone later takes it", 216, "57 60/3 62 26 9"},
        {"two undos match two strokes, nearest first", 216,
         "57 60 62 57 60/3 62 57 60/3 62 26 9 9"},
        {"what pass 2 removed needs no snapshot", 216, "57 60 62 26 -9 -10"},
        {"an undo in a selection matches only that session", 216,
         "57 60/3 62 41 44/7 26 42 43 26 9"},
        {"nothing in the session to match", 216, "57 60 62 41 26 42 43"},
        {"a 78 takes the double snapshot", 216, "41 44/5 67 78/7 26 42 43"},
        {"a second undo matches the record below the 78", 216, "41 44/7 67 78/7 26 42 26 42 43"},
        {"records of a session are marked", 216, "41 44/4 60/4 43 60"},
        {"every snapshot-taking command", 216,
         "3/3 12/3 30/3 44/3 53/3 55/3 56/3 60/3 63/3 66/3 69/3 72/3 74/3 76/3 26 9 9 9 9 9 9 9 "
         "9 9 9 9 9 9 9"},
        {"below 216 pass 3 does not run", 215, "57 60 62 26 9"},
        {"the key switched off", 216, "57 60 62 26 9",
         allOnBut(&ReplayCleanUpSwitches::optiPushUndo)},
        {"without frame buffers for undo", 216, "57 60 62 26 9",
         allOnBut(&ReplayCleanUpSwitches::framebuffersForUndo)},
        {"pass 2 switched off, pass 3 still runs", 216, "57 60/3 62 26 9 57 60/3 62 9",
         allOnBut(&ReplayCleanUpSwitches::optiUndoRedoNew)},
        {"with pass 2", 216, "57 60/3 62 26 9 -57 -60 -62 -9"},
    };
    for (const CleanUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ReplayCleanUpResult result = check(c);
        // All three conditions must hold, since without frame buffers for undo the pass is skipped
        // even with its key on.
        EXPECT_EQ(result.optiPushUndo,
                  c.version >= 216 && c.switches.optiPushUndo && c.switches.framebuffersForUndo);
    }
}

TEST_F(ReplayCleanUp, TheSnapshotCommandsAreExactlyThoseThatTakeOne) {
    const std::vector<int> snapshots = {3, 12, 30, 44, 53, 55, 56, 60, 63, 66, 69, 72, 74, 76, 78};
    std::vector<int> found;
    // Runs over the whole byte range and -1, so a command wrongly added to the set is found as
    // surely as one left out.
    for (int cmd = -1; cmd <= 255; ++cmd) {
        if (isReplaySnapshotCmd(cmd)) {
            found.push_back(cmd);
        }
    }
    EXPECT_EQ(found, snapshots);
}

TEST_F(ReplayCleanUp, ThePlayerPausesEverySnapshotPassThreeDidNotMark) {
    ReplayData list;
    // Two strokes and one undo: the undo claims the nearer stroke, so the first 60 is paused and
    // the second taken. The list starts with a head, which is why nine results are expected for
    // eight commands.
    for (int cmd : {57, 60, 62, 57, 60, 62, 26, 9}) {
        replayref::addRecord(list, cmd);
    }
    replayOpti3PushUndo(list);
    std::vector<std::string> switches;
    for (const ReplayOne* node = list.first(); node; node = node->next) {
        // No value means that the record takes no snapshot at all, which is different from false,
        // where the snapshot is to be taken.
        const std::optional<bool> paused = replayPausedPushUndoFor(node);
        switches.push_back(!paused ? "-" : *paused ? "paused" : "taken");
    }
    EXPECT_EQ(switches,
              (std::vector<std::string>{"-", "-", "paused", "-", "-", "taken", "-", "-", "-"}));
    EXPECT_EQ(replayPausedPushUndoFor(nullptr), std::nullopt);
}

// A random session: strokes (some paused, some resumed, some cut short, old forms too), fills,
// layer actions, selection sessions, bursts of undos and redos and stray records of any command.
std::vector<int> randomSession(int count, bool withCurves) {
    // Draws from the shared generator, so the caller must seed it first to get the same session
    // again.
    eng::Random& random = eng::Random::instance();
    std::vector<int> cmds;
    auto chance = [&](int percent) { return random.nextInt(1, 100) <= percent; };
    while (static_cast<int>(cmds.size()) < count) {
        // Both bounds can be drawn: 0 to 2 give strokes, 3 to 6 one kind of action each, and 7 to
        // 9 fall to the stray records of the default.
        switch (random.nextInt(0, 9)) {
        case 0:
        case 1:
        case 2: {
            const bool old = chance(20);
            if (chance(80)) {
                cmds.push_back(old ? 2 : 57);
            }
            cmds.push_back(old ? 3 : 60);
            const int moves = random.nextInt(0, 6);
            // The pause can also come after the last move, which is why the loop below runs to i
            // <= moves and adds a move only while i < moves.
            const int pauseAt = chance(30) ? random.nextInt(0, moves) : -1;
            for (int i = 0; i <= moves; ++i) {
                if (i == pauseAt) {
                    cmds.push_back(7);
                    if (chance(40)) {
                        cmds.push_back(8);
                    }
                }
                if (i < moves) {
                    cmds.push_back(old ? 4 : 61);
                }
            }
            // One stroke in ten has no end, so a search from a pause in it runs on into later
            // records.
            if (chance(90)) {
                cmds.push_back(old ? 5 : 62);
            }
            break;
        }
        case 3:
            if (chance(60)) {
                cmds.push_back(12);
            }
            if (chance(70)) {
                cmds.push_back(57);
            }
            cmds.push_back(13);
            break;
        case 4: {
            const int undos = random.nextInt(1, 8);
            for (int i = 0; i < undos; ++i) {
                cmds.push_back(9);
            }
            // There can be one redo more than undos, so that some find no free undo in their own
            // burst and must look further back or stay unpaired.
            const int redos = random.nextInt(0, undos + 1);
            for (int i = 0; i < redos; ++i) {
                cmds.push_back(10);
            }
            break;
        }
        case 5:
            cmds.push_back(41);
            if (chance(50)) {
                cmds.push_back(44);
            }
            for (int i = random.nextInt(0, 4); i > 0; --i) {
                // Begins without moves or ends, mixed with the session's own undo command, give
                // pass 3 snapshots to claim inside the selection.
                cmds.push_back(random.nextInt(0, 1) ? 60 : 42);
            }
            if (chance(50)) {
                cmds.insert(cmds.end(), {67, 78});
            }
            // One session in five is left open, so the records after it still count as inside it
            // until a later 43.
            if (chance(80)) {
                cmds.push_back(43);
            }
            break;
        case 6: {
            static const int actions[] = {72, 74, 69, 56, 63, 66, 76, 78, 26, 27, 53, 30, 55, 42};
            cmds.push_back(actions[random.nextInt(0, 13)]);
            break;
        }
        default: {
            int cmd = random.nextInt(1, kReplayCmdCount - 1);
            // Either command would stop pass 1 where it stands, leaving the rest of the list
            // untested by that pass; an undo takes its place.
            if (!withCurves && (cmd == 34 || cmd == 38)) {
                cmd = 9;
            }
            cmds.push_back(cmd);
        }
        }
    }
    // The last group can run past the count; cutting it gives the exact length and may leave a
    // stroke or session open at the end.
    cmds.resize(count);
    return cmds;
}

// A recording list of the head and the commands.
void fill(ReplayData& list, const std::vector<int>& cmds) {
    for (int cmd : cmds) {
        replayref::addRecord(list, cmd);
    }
}

// Calls the passes one by one and compares after each, so a difference points to the pass that
// made it. Pass 3 runs for version 215 too, and the later passes run even when pass 1 stopped at a
// curve, unlike in runReplayCleanUpPasses.
TEST_F(ReplayCleanUp, TheOneWalkPassesEqualThePlainOnesOnRandomLists) {
    constexpr int kRecords = 10000;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        for (int version : {215, 216}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " version " + std::to_string(version));
            eng::Random::instance().seed(seed);
            // Even seeds include curves, so the early stop and its return value are compared; odd
            // seeds let pass 1 walk to the end. Seeding again for each version gives both the same
            // session.
            const std::vector<int> cmds = randomSession(kRecords, seed % 2 == 0);
            ReplayData ours;
            ReplayData reference;
            fill(ours, cmds);
            fill(reference, cmds);
            // Both lists have record pointers of their own, so each needs its own map; only the
            // place numbers can be compared.
            const Places ourPlaces = placesOf(ours);
            const Places referencePlaces = placesOf(reference);
            EXPECT_EQ(replayOpti1CancelTouch(ours), replayref::cancelTouch(reference));
            EXPECT_EQ(survivors(ours, ourPlaces), survivors(reference, referencePlaces));
            replayOpti2UndoRedo(ours, version);
            replayref::undoRedo(reference, version);
            EXPECT_EQ(survivors(ours, ourPlaces), survivors(reference, referencePlaces));
            replayOpti3PushUndo(ours);
            replayref::pushUndo(reference);
            const std::vector<std::string> left = survivors(ours, ourPlaces);
            EXPECT_EQ(left, survivors(reference, referencePlaces));
            // left includes the head and cmds does not, so this asks for at least two removed
            // records.
            EXPECT_LT(left.size(), cmds.size()) << "the session exercises no removal";
        }
    }
}

// Without the first two passes the list still holds cancelled strokes, undos right behind their
// strokes and undo-redo pairs, which pass 3 seldom meets in its usual place. Curves can stay in,
// as this pass does not stop at them.
TEST_F(ReplayCleanUp, PassThreeEqualsThePlainOneOnAnUncleanedList) {
    for (uint32_t seed = 11; seed <= 14; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        eng::Random::instance().seed(seed);
        const std::vector<int> cmds = randomSession(10000, true);
        ReplayData ours;
        ReplayData reference;
        fill(ours, cmds);
        fill(reference, cmds);
        const Places ourPlaces = placesOf(ours);
        const Places referencePlaces = placesOf(reference);
        replayOpti3PushUndo(ours);
        replayref::pushUndo(reference);
        EXPECT_EQ(survivors(ours, ourPlaces), survivors(reference, referencePlaces));
    }
}

TEST_F(ReplayCleanUp, DamagedFilesCleanTheRecordsBeforeTheDamage) {
    // Both hold a head of 216 and 1 57 60 61 62 9 10 54 69, then an unknown command or a
    // record cut short: the pair goes, nothing else.
    for (const char* kind : {"command84", "truncated"}) {
        SCOPED_TRACE(kind);
        const hltest::CommandResult written =
            runFormat({"write-bad", kind, m_dir.file("bad.data")});
        ASSERT_EQ(written.exitCode, 0) << written.output;
        ReplayData list;
        ASSERT_TRUE(list.readFromFile(m_dir.file("bad.data")));
        const ReplayCleanUpResult result = runReplayCleanUpPasses(list, 216, allOn());
        EXPECT_EQ(commands(list), (std::vector<int>{0, 1, 57, 60, 61, 62, 54, 69}));
        EXPECT_EQ(result.removed, 2);
        // The only undo went with its redo, so no snapshot is needed and pass 3 has nothing to
        // mark.
        for (const ReplayOne* node = list.first(); node; node = node->next) {
            EXPECT_EQ(node->flag, 0);
        }
    }
}

TEST_F(ReplayCleanUp, ListsWithoutAHeadOrWithoutRecordsChangeNothing) {
    const struct {
        int version;
        std::vector<int> left;
    } cases[] = {{215, {9, 42, 10, 7, 62, 9}}, {216, {42, 7, 62, 9}}};
    for (const auto& c : cases) {
        const int version = c.version;
        ReplayData empty;
        // clearAll takes out the head as well, which leaves first() null for the passes to cope
        // with.
        empty.clearAll();
        EXPECT_EQ(runReplayCleanUpPasses(empty, version, allOn()).removed, 0);
        EXPECT_EQ(empty.first(), nullptr);

        ReplayData headless;
        headless.clearAll();
        // The redo passes over the 42 when it looks for a partner, as only a 9 can be paired, and
        // takes the first record. From 216 that pair goes and the 42 becomes the first record,
        // with nothing before it to undo.
        fill(headless, {9, 42, 10, 7, 62, 9, 13, 9});
        const ReplayCleanUpResult result = runReplayCleanUpPasses(headless, version, allOn());
        // The fill and its undo go, from 216 the undo-redo pair too; nothing else has what
        // it needs before it.
        EXPECT_EQ(commands(headless), c.left) << version;
        // There is no head here, so the eight commands are the whole count: two are removed at 215
        // and four at 216.
        EXPECT_EQ(result.removed, 8 - static_cast<int>(c.left.size()));
    }
}

} // namespace
