// ReplayData's files: writing, appending and reading, the read-only loaded list, bad input and
// writes that fail part way.

#include "app/base/app_config.h"
#include "coloring/saving/replay_data.h"
#include "coloring/tests/replay_test_support.h"
#include "engine/core/atomic_file.h"
#include "engine/io/file_utils.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

using replaytest::commands;
using replaytest::headBytes;
using replaytest::record;
using replaytest::runFormat;

namespace {

bool exists(const std::string& path) {
    // Checks presence and not permissions, and is true for a folder as well.
    return ::access(path.c_str(), F_OK) == 0;
}

class ReplayFile : public hltest::EngineTest {
protected:
    // Both settings are made through static calls and would outlive the fixture. Resetting them
    // here also covers a test that a failed ASSERT ends early, so that the next test does not
    // inherit a lowered cap or an armed write failure.
    ~ReplayFile() override {
        eng::setAtomicWriteFailure(0);
        AppConfig::setFile("");
    }

    std::string path(const std::string& name) const { return m_dir.file(name); }

    // Lowers the size cap through a configuration of this test's own.
    void setCap(const std::string& bytes) {
        // The value goes into the file exactly as given, and the file has to be complete before
        // AppConfig is pointed at it.
        const std::string config = path("config.plist");
        hltest::writeFile(config,
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                          "<dict><key>replayMaxBytes</key><string>" +
                              bytes + "</string></dict></plist>\n");
        AppConfig::setFile(config);
    }

    std::string sha256(const std::string& file) {
        const hltest::CommandResult result = runFormat({"hash", file});
        // EXPECT is used because ASSERT cannot appear in a function that returns a value. The
        // tool's output is returned whole, so it is meant for comparing with another result of
        // this method.
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }
};

// With nothing beyond the head, both modes succeed without creating a file. On an existing file
// they differ: appending leaves it as it is, while replacing removes it, so success does not mean
// that a file exists afterwards.
TEST_F(ReplayFile, AHeadOnlyListWritesNoFile) {
    ReplayData list;
    EXPECT_TRUE(list.writeToFile(path("a.data"), true));
    EXPECT_TRUE(list.writeToFile(path("a.data"), false));
    EXPECT_FALSE(exists(path("a.data")));

    const std::string old = headBytes() + "\x01";
    hltest::writeFile(path("b.data"), old);
    EXPECT_TRUE(list.writeToFile(path("b.data"), true));
    EXPECT_EQ(hltest::readFile(path("b.data")), old);
    EXPECT_TRUE(list.writeToFile(path("b.data"), false));
    EXPECT_FALSE(exists(path("b.data")));
}

TEST_F(ReplayFile, AppendingAddsNoSecondHeadAndAMissingFileGetsTheHead) {
    ReplayData list;
    // A value in byte 9 makes this list's head recognisable in the file.
    list.getHead()[9] = 5;
    list.addNewCmd(record(ReplayCmdUndo));
    ASSERT_TRUE(list.writeToFile(path("r.data"), true));
    const std::string once = hltest::readFile(path("r.data"));
    // The first append creates 16 bytes of head and one undo, 17 in total. The second adds a
    // single byte, since the file already has its head.
    EXPECT_EQ(once, headBytes(0, 5) + "\x09");
    ASSERT_TRUE(list.writeToFile(path("r.data"), true));
    EXPECT_EQ(hltest::readFile(path("r.data")), once + "\x09");
    // Replacing writes the list alone, head included.
    ASSERT_TRUE(list.writeToFile(path("r.data"), false));
    EXPECT_EQ(hltest::readFile(path("r.data")), once);
}

TEST_F(ReplayFile, AppendingToATornFileKeepsItsWholeRecords) {
    hltest::LogCapture log;
    const std::string whole = headBytes() + "\x01" + "\x09";
    // The length is given because the bytes contain a zero, at which a plain literal would end
    // after one byte. The file is then 18 whole bytes and a 3-byte beginning of a record, so the
    // append has to cut at 18 before writing its redo there.
    hltest::writeFile(path("r.data"), whole + std::string("\x0d\x00\x05", 3));
    ReplayData list;
    list.addNewCmd(record(ReplayCmdRedo));
    ASSERT_TRUE(list.writeToFile(path("r.data"), true));
    EXPECT_EQ(hltest::readFile(path("r.data")), whole + "\x0a");
    EXPECT_TRUE(log.containsFragment("cut short at byte 18"));
}

TEST_F(ReplayFile, AppendingToAFileThatIsNotReplayDataKeepsItAside) {
    hltest::LogCapture log;
    const std::string foreign = "not a replay file at all";
    hltest::writeFile(path("r.data"), foreign);
    // The first choice of name is already taken, so the foreign file has to go to the name with -1
    // and must not overwrite the earlier keeper. The session then starts a new file with its own
    // head.
    hltest::writeFile(path("r.data.damaged"), "an earlier keeper");
    ReplayData list;
    list.addNewCmd(record(ReplayCmdClear));
    ASSERT_TRUE(list.writeToFile(path("r.data"), true));
    EXPECT_EQ(hltest::readFile(path("r.data")), headBytes(0, 0) + "\x01");
    EXPECT_EQ(hltest::readFile(path("r.data.damaged")), "an earlier keeper");
    EXPECT_EQ(hltest::readFile(path("r.data.damaged-1")), foreign);
    EXPECT_TRUE(log.containsFragment("kept as " + path("r.data.damaged-1")));
}

TEST_F(ReplayFile, AFileThatCannotBeWrittenIsReported) {
    ReplayData list;
    list.addNewCmd(record(ReplayCmdClear));
    // Missing folders are not created on the way. Each of the three ways of writing has to return
    // false instead of reporting a save that did not happen.
    const std::string nowhere = path("missing/folder/r.data");
    EXPECT_FALSE(list.writeToFile(nowhere, false));
    EXPECT_FALSE(list.writeToFile(nowhere, true));
    EXPECT_FALSE(ReplayData::savePartOfDataToFile(&list, nullptr, nowhere));
    EXPECT_FALSE(exists(nowhere));
}

TEST_F(ReplayFile, SavingPartOfAListStopsBeforeTheNodeGiven) {
    ReplayData list;
    list.addNewCmd(record(ReplayCmdClear));
    list.addNewCmd(record(ReplayCmdUndo));
    list.addNewCmd(record(ReplayCmdRedo));
    hltest::writeFile(path("p.data"), "older bytes");
    // Index 2 is the undo, so the head and the Clear are written. The older bytes are replaced and
    // not appended to, and a null node below means the whole list.
    ASSERT_TRUE(ReplayData::savePartOfDataToFile(&list, list.getCmdByIndex(2), path("p.data")));
    EXPECT_EQ(hltest::readFile(path("p.data")), headBytes(0, 0) + "\x01");
    ASSERT_TRUE(ReplayData::savePartOfDataToFile(&list, nullptr, path("p.data")));
    EXPECT_EQ(hltest::readFile(path("p.data")), headBytes(0, 0) + "\x01\x09\x0a");
}

TEST_F(ReplayFile, AFileOfOneHeadLoadsAsAnEmptyList) {
    hltest::writeFile(path("h.data"), headBytes());
    ReplayData list;
    // Success and emptiness are separate answers: a file of just a head is valid, although
    // writeToFile does not leave one behind for such a list.
    ASSERT_TRUE(list.readFromFile(path("h.data")));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(list.haveHead());
    EXPECT_TRUE(list.isReadOnly());
}

TEST_F(ReplayFile, TheFourthByteIsNotTested) {
    std::string data = headBytes(229) + "\x01";
    // A fresh head has '5' here. The file must still load, so the format check must not be widened
    // to this byte; the number at byte 4 is read unchanged.
    data[3] = '9';
    hltest::writeFile(path("f.data"), data);
    ReplayData list;
    ASSERT_TRUE(list.readFromFile(path("f.data")));
    EXPECT_EQ(commands(list), (std::vector<int>{0, 1}));
    EXPECT_EQ(getBytesInt16Value(list.getHead() + 4), 229);
}

TEST_F(ReplayFile, AMissingFileIsFalseAndAnEmptyList) {
    ReplayData list;
    EXPECT_FALSE(list.readFromFile(path("none.data")));
    EXPECT_FALSE(list.readFromFile(path("none.zip")));
    // A folder is refused just like a missing file. After a failed read even the head the list was
    // constructed with is gone, so the count is 0 and not 1.
    EXPECT_FALSE(list.readFromFile(m_dir.path()));
    EXPECT_EQ(list.getCmdCount(), 0);
    EXPECT_FALSE(list.isReadOnly());
}

TEST_F(ReplayFile, ALoadedListPointsIntoItsBufferAndIgnoresNewRecords) {
    hltest::writeFile(path("l.data"), headBytes() + "\x01\x09\x0a\x17");
    ReplayData list;
    ASSERT_TRUE(list.readFromFile(path("l.data")));
    ASSERT_EQ(list.getCmdCount(), 5);
    // Linked in place: each record follows the one before in one buffer.
    EXPECT_EQ(list.getCmdByIndex(1)->cmd, list.getHead() + 16);
    EXPECT_EQ(list.getCmdByIndex(4)->cmd, list.getHead() + 19);

    // A read-only list has to ignore each way of adding: a separate record, one from its own pool,
    // and one inserted before the last.
    list.addNewCmd(record(ReplayCmdUndo));
    unsigned char* touch = list.getOneTouchNewCmd();
    touch[0] = ReplayCmdTouchBeganNew;
    list.addNewCmd(touch);
    list.addNewCmd(record(ReplayCmdUndo), 1);
    EXPECT_EQ(list.getCmdCount(), 5);

    // Unlinking frees no record of the buffer (the address sanitizer sees any such free).
    EXPECT_EQ(list.deleteCmdRange(2, 4), 2);
    list.removeCmdToIndex(1, true);
    EXPECT_EQ(commands(list), (std::vector<int>{1, 23}));
    EXPECT_EQ(list.deleteLastCmdAndLater(23), 1);

    // clearAll also ends the read-only state, so the list accepts records again, starting without
    // a head.
    list.clearAll();
    EXPECT_FALSE(list.isReadOnly());
    list.addNewCmd(record(ReplayCmdUndo));
    EXPECT_EQ(commands(list), (std::vector<int>{9}));
}

TEST_F(ReplayFile, ClearCmdOnALoadedListKeepsItsHead) {
    hltest::writeFile(path("l.data"), headBytes(216, 4) + "\x01\x09");
    ReplayData list;
    ASSERT_TRUE(list.readFromFile(path("l.data")));
    // Unlike clearAll, clearCmd leaves the list read-only, because its remaining head still
    // belongs to the loaded data.
    list.clearCmd();
    EXPECT_EQ(commands(list), (std::vector<int>{0}));
    EXPECT_EQ(list.getHead()[9], 4);
    EXPECT_TRUE(list.isReadOnly());
}

TEST_F(ReplayFile, ReadingAgainReplacesWhatWasLoaded) {
    hltest::writeFile(path("a.data"), headBytes() + "\x01\x09");
    hltest::writeFile(path("b.data"), headBytes() + "\x0a");
    ReplayData list;
    ASSERT_TRUE(list.readFromFile(path("a.data")));
    ASSERT_TRUE(list.readFromFile(path("b.data")));
    EXPECT_EQ(commands(list), (std::vector<int>{0, 10}));
    // A failed read does not fall back to the earlier content: the records of b.data are gone as
    // well.
    EXPECT_FALSE(list.readFromFile(path("none.data")));
    EXPECT_EQ(list.getCmdCount(), 0);
}

TEST_F(ReplayFile, BadInputIsRefusedOrCutShort) {
    struct Case {
        const char* what;
        bool ok;
        int count;
        std::vector<std::string> logFragments;
    };
    // Head, Clear, 57, 60, 61, 62, undo, redo, 54 and 69 end at byte 123.
    const Case cases[] = {
        {"short", false, 0, {"replay data format error."}},
        {"magic", false, 0, {"replay data format error."}},
        {"command84", true, 10, {"cut short at byte 123", "command 84 is not known"}},
        {"truncated", true, 10, {"cut short at byte 123", "command 67 needs 36 bytes, 35 left"}},
    };
    for (const Case& c : cases) {
        const std::string file = path(std::string(c.what) + ".data");
        // The name of the case also selects what the external tool writes, so the bad files do not
        // depend on the code under test.
        const hltest::CommandResult made = runFormat({"write-bad", c.what, file});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        hltest::LogCapture log;
        ReplayData list;
        EXPECT_EQ(list.readFromFile(file), c.ok) << c.what;
        EXPECT_EQ(list.getCmdCount(), c.count) << c.what;
        EXPECT_EQ(list.isReadOnly(), c.ok) << c.what;
        for (const std::string& fragment : c.logFragments) {
            EXPECT_TRUE(log.containsFragment(fragment)) << c.what << ": " << fragment;
        }
        if (c.ok) {
            EXPECT_EQ(ReplayData::parseCommandNo(list.last()), ReplayCmdFilterCanvasLayerNew)
                << c.what;
        }
    }
}

TEST_F(ReplayFile, FilesAndZipEntriesOverTheCapAreRefused) {
    const std::string data = path("big.data");
    // The 30 counts the head, so the file takes 16 + 29 * 12 = 364 bytes, which is over the cap of
    // 300 set further down.
    ASSERT_EQ(runFormat({"write-touches", data, "30"}).exitCode, 0);
    ASSERT_EQ(runFormat({"write-zip", data, path("big.zip")}).exitCode, 0);
    ReplayData list;
    // Under the default cap both read.
    ASSERT_TRUE(list.readFromFile(data));
    EXPECT_EQ(list.getCmdCount(), 30);
    ASSERT_TRUE(list.readFromFile(path("big.zip")));
    EXPECT_EQ(list.getCmdCount(), 30);

    setCap("300");
    EXPECT_EQ(ReplayData::maxFileBytes(), 300u);
    struct Case {
        std::string file;
        std::string logFragment;
    };
    const Case cases[] = {
        {data, "over the cap of 300"},
        {path("big.zip"), "states 364 bytes, over the cap of 300"},
    };
    // The same list was loaded successfully just before, so the count of 0 also shows that a
    // refusal drops the old records. For the zip, the size its entry states is what counts, not
    // the size of the archive.
    for (const Case& c : cases) {
        hltest::LogCapture log;
        EXPECT_FALSE(list.readFromFile(c.file)) << c.file;
        EXPECT_EQ(list.getCmdCount(), 0) << c.file;
        EXPECT_TRUE(log.containsFragment(c.logFragment)) << c.file;
    }
    // Appending never reads a file over the cap, and leaves it as it was.
    ReplayData session;
    session.addNewCmd(record(ReplayCmdUndo));
    const std::string before = hltest::readFile(data);
    // An append has to look at the existing records first, so a file too large to read makes it
    // fail instead of being treated as foreign and replaced.
    EXPECT_FALSE(session.writeToFile(data, true));
    EXPECT_EQ(hltest::readFile(data), before);
}

TEST_F(ReplayFile, ThePackagedConfigurationStatesTheDefaultCap) {
    AppConfig::setFile(hltest::sourceDir() + "/res/config.plist");
    // Checks the text itself, because a missing or unusable setting would fall back to the same
    // number and hide the mistake. 268435456 is 256 * 1024 * 1024; this setting and the two
    // constants have to be changed together.
    EXPECT_EQ(AppConfig::getString("replayMaxBytes"), "268435456");
    EXPECT_EQ(ReplayData::maxFileBytes(), ReplayData::kDefaultMaxBytes);
    EXPECT_EQ(ReplayData::kDefaultMaxBytes, eng::FileUtils::kDefaultZipEntrySizeCap);
}

TEST_F(ReplayFile, AnUnusableCapSettingFallsBackToTheDefault) {
    // A number followed by letters is rejected whole, not read as 12, and the last value is too
    // large for 64 bits. Falling back also keeps a 0 from refusing every file.
    for (const char* setting : {"", "0", "12abc", "-5", "99999999999999999999999"}) {
        setCap(setting);
        EXPECT_EQ(ReplayData::maxFileBytes(), ReplayData::kDefaultMaxBytes) << setting;
    }
}

// A list large enough to take several chunks of the atomic writer.
void fillLarge(ReplayData& list) {
    // The Clear comes first because the merge test relies on the session starting with one. With
    // the head and 15000 touches the list has 15002 nodes and takes 16 + 1 + 180000 bytes.
    list.addNewCmd(record(ReplayCmdClear));
    for (int i = 0; i < 15000; ++i) {
        unsigned char* touch = list.getOneTouchNewCmd();
        touch[0] = ReplayCmdTouchMovedNew;
        // Numbering the touches makes their bytes differ, so misplaced chunks would show up in a
        // comparison. The highest value, 14999, fits in 16 bits.
        setBytesInt16Value(touch + 2, static_cast<int16_t>(i));
        list.addNewCmd(touch);
    }
}

TEST_F(ReplayFile, AWriteThatFailsAtAnyChunkLeavesThePreviousFile) {
    struct Case {
        const char* what;
        std::string previous;
        bool append;
    };
    const Case cases[] = {
        {"replace", headBytes() + "\x01\x09", false},
        {"append", headBytes() + "\x01\x09", true},
        {"append to foreign bytes", "foreign bytes", true},
    };
    ReplayData list;
    fillLarge(list);
    for (const Case& c : cases) {
        const std::string file = path("atomic.data");
        hltest::writeFile(file, c.previous);
        const std::string hash = sha256(file);
        int failing = 0;
        // Fails the first write, then the second, and so on. The first n that succeeds lies beyond
        // the last write, so by then each one has failed once. The list is reused throughout, so a
        // failed save must not change it.
        for (int n = 1;; ++n) {
            eng::setAtomicWriteFailure(n);
            const bool written = list.writeToFile(file, c.append);
            eng::setAtomicWriteFailure(0);
            if (written) {
                break;
            }
            ++failing;
            EXPECT_EQ(sha256(file), hash) << c.what << ", write " << n << " failing";
            // Setting foreign bytes aside must not leave a trace when the save fails, or the retry
            // would find a keeper already there.
            EXPECT_FALSE(exists(file + ".damaged")) << c.what << ", write " << n << " failing";
            // Ends the test if the save keeps failing, since the loop itself has no upper limit.
            ASSERT_LT(n, 20) << c.what;
        }
        // 180 KiB and more: at least three chunks, each one failed once.
        EXPECT_GE(failing, 3) << c.what;
        ReplayData back;
        ASSERT_TRUE(back.readFromFile(file)) << c.what;
        // A previous file starting with 0 has a head, so its 3 records stay and 15001 follow
        // without a second head: 15004. The foreign file starts with a letter and is set aside,
        // which leaves the 15002 of the list, as with replacing.
        EXPECT_EQ(back.getCmdCount(), c.append && c.previous[0] == 0 ? 15004 : 15002) << c.what;
        ::unlink((file + ".damaged").c_str());
    }
}

TEST_F(ReplayFile, AMergeThatFailsAtAnyChunkLeavesTheOutputFile) {
    ReplayData session;
    fillLarge(session);
    ASSERT_TRUE(session.writeToFile(path("temp.data"), false));
    const std::string out = path("out.data");
    hltest::writeFile(out, headBytes() + "\x01\x09");
    const std::string hash = sha256(out);
    int failing = 0;
    bool cleared = false;
    for (int n = 1;; ++n) {
        eng::setAtomicWriteFailure(n);
        // The history being merged is also the output, so a write that damaged it part way would
        // destroy an input that the next attempt needs.
        const bool merged = ReplayData::mergeDataFile(path("temp.data"), out, out, cleared);
        eng::setAtomicWriteFailure(0);
        if (merged) {
            break;
        }
        ++failing;
        EXPECT_EQ(sha256(out), hash) << "write " << n << " failing";
        ASSERT_LT(n, 20);
    }
    EXPECT_GE(failing, 3);
    // The session contains a Clear, so the merge reports it and drops the history's own Clear and
    // undo.
    EXPECT_TRUE(cleared);
    // The history's head with the session's undo depth (0), then the session from its Clear.
    EXPECT_EQ(hltest::readFile(out),
              headBytes(216, 0) + hltest::readFile(path("temp.data")).substr(16));
}

} // namespace
