// The names of a saved picture's files and the commit protocol of its saves: a save that is not
// committed changes nothing, a committed one renames over the old files, and a record a crash
// left behind is completed by the next open, while a damaged or foreign one is refused.

#include "coloring/saving/saved_picture_commit.h"
#include "coloring/saving/saved_picture_files.h"

#include "engine/core/atomic_file.h"
#include "engine/io/file_utils.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

// These tests check how a picture's file names are built and parsed, and how a save is applied to
// its folder as a unit. A commit object for one picture hands out staging paths to write to,
// collects moves and removals, and changes the saved files when `commit()` runs.
// `completePending()` is the other half: on opening a picture it finishes a save that left its
// record behind, or clears away staged files that have none. The fixture keeps everything in a
// temporary folder and compares directory listings, so leftovers show up as well as wrong
// contents.
class SavedPictureCommitTest : public hltest::EngineTest {
protected:
    // SavedPictureCommit is given just a picture number, so its folder has to come from this
    // global path. It must be set before a test creates a commit.
    SavedPictureCommitTest() { eng::FileUtils::getInstance()->setWritablePath(m_dir.path() + "/"); }
    // The write failure, the observer and the writable path outlive a test unless reset here.
    // Observers also capture the test's local variables by reference, so one left installed would
    // refer to dead objects.
    ~SavedPictureCommitTest() override {
        eng::setAtomicWriteFailure(0);
        SavedPictureCommit::setRenameObserver(nullptr);
        eng::FileUtils::resetForTests();
    }

    std::string saved(const std::string& name) const { return m_dir.path() + "/saved/" + name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(saved(name)); }
    std::string read(const std::string& name) const { return hltest::readFile(saved(name)); }
    void put(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(m_dir.path() + "/saved");
        hltest::writeFile(saved(name), bytes);
    }
    // A rename within a file system keeps the inode while a copy gets a new one, so equal numbers
    // show that a file was moved. Zero means the file couldn't be examined.
    static ino_t inode(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    }
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path() + "/saved")) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no defined order, so the names are sorted to compare with fixed
        // lists. `-` sorts before `.`, which puts `017-2.png` ahead of `017.plist`.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST(SavedPictureFiles, NamesAreBuiltFromIntegersWithAtLeastThreeDigits) {
    EXPECT_EQ(SavedPictureFiles::fileName("", 17, ".plist"), "017.plist");
    EXPECT_EQ(SavedPictureFiles::fileName("temp_", 17, SavedPictureFiles::customLayerSuffix(3)),
              "temp_017-3.png");
    EXPECT_EQ(SavedPictureFiles::fileName("", 200000, ".plist"), "200000.plist");
    EXPECT_EQ(SavedPictureFiles::fileName("temp_del_", 5, "-253.png"), "temp_del_005-253.png");
    // Far past the 127 bytes of a formatted buffer.
    const std::string longPrefix(300, 'p');
    // The length is the prefix's 300, three for `001` and twelve for `_replay.data`.
    EXPECT_EQ(SavedPictureFiles::fileName(longPrefix, 1, "_replay.data").size(), 300u + 3 + 12);
}

TEST(SavedPictureFiles, ParsingTellsWhichPictureANameBelongsTo) {
    // A name is accepted only in the form that `fileName` would build, and anything else gives -1.
    // `17.plist` has too few digits, `0017.plist` has padding beyond three, `017` has no suffix,
    // `temp_x` isn't a known prefix, and 99999999999 doesn't fit an int.
    struct Case {
        const char* name;
        int number;
        const char* prefix;
        const char* suffix;
    } cases[] = {
        {"017.plist", 17, "", ".plist"},
        {"temp_017-3.png", 17, "temp_", "-3.png"},
        {"temp_del_017-3.png", 17, "temp_del_", "-3.png"},
        {"200000_replay.data", 200000, "", "_replay.data"},
        {"017_thumb.saving.png", 17, "", "_thumb.saving.png"},
        {"17.plist", -1, "", ""},
        {"0017.plist", -1, "", ""},
        {"017", -1, "", ""},
        {"favColors.plist", -1, "", ""},
        {"temp_x017.png", -1, "", ""},
        {"99999999999.png", -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string prefix, suffix;
        EXPECT_EQ(SavedPictureFiles::parseFileName(c.name, &prefix, &suffix), c.number);
        if (c.number >= 0) {
            EXPECT_EQ(prefix, c.prefix);
            EXPECT_EQ(suffix, c.suffix);
        }
    }
}

TEST_F(SavedPictureCommitTest, ACommitRenamesOverTheOldFilesInOrderAndRemovesWhatItNames) {
    put("017.png", "old layer");
    put("017.plist", "old list");
    put("temp_017-2.png", "temp layer");
    put("temp_017.plist", "temp list");
    const ino_t promoted = inode(saved("temp_017-2.png"));
    {
        SavedPictureCommit commit(17);
        hltest::writeFile(commit.stage("017.png"), "new layer");
        // Staging a name again returns the same path and, as the rename count below shows, adds no
        // second rename.
        EXPECT_EQ(commit.stage("017.png"), saved("017.saving.png"));
        commit.move("temp_017-2.png", "017-2.png");
        // Nothing is written to this staged path. The commit skips it instead of failing, so a
        // save may stage a file it turns out not to need.
        commit.stage("017_replay.data");
        hltest::writeFile(commit.stage("017.plist"), "new list");
        commit.removeSaved("temp_017.plist");
        // This file doesn't exist, and removing it must not make the commit fail.
        commit.removeSaved("temp_017_line.png");
        std::vector<int> renames;
        SavedPictureCommit::setRenameObserver([&](int n) { renames.push_back(n); });
        EXPECT_TRUE(commit.commit());
        // Four targets were named but three are renamed, since the replay file was never written.
        // The observer's numbers start at 1.
        EXPECT_EQ(renames, (std::vector<int>{1, 2, 3}));
    }
    EXPECT_EQ(read("017.png"), "new layer");
    EXPECT_EQ(read("017.plist"), "new list");
    EXPECT_EQ(read("017-2.png"), "temp layer");
    EXPECT_EQ(inode(saved("017-2.png")), promoted);
    EXPECT_EQ(listing(), (std::vector<std::string>{"017-2.png", "017.plist", "017.png"}));
}

TEST_F(SavedPictureCommitTest, AnUncommittedOrFailedSaveLeavesTheFolderAsItWas) {
    put("017.plist", "old list");
    {
        // The inner scope ends the object's life without a commit, and its destructor has to
        // remove the staged file.
        SavedPictureCommit abandoned(17);
        hltest::writeFile(abandoned.stage("017.plist"), "new list");
    }
    EXPECT_EQ(listing(), std::vector<std::string>{"017.plist"});
    SavedPictureCommit failing(17);
    hltest::writeFile(failing.stage("017.plist"), "new list");
    failing.removeSaved("017.plist");
    // The failure is set after the staged bytes are on disk, so it is the commit that meets it.
    eng::setAtomicWriteFailure(1);
    EXPECT_FALSE(failing.commit());
    // `failing` is still alive here, so the staged file was cleaned up by `commit()` itself and
    // not by the destructor. The removal it had queued for `017.plist` wasn't carried out either.
    EXPECT_EQ(listing(), std::vector<std::string>{"017.plist"});
    EXPECT_EQ(read("017.plist"), "old list");
}

TEST_F(SavedPictureCommitTest, TheNextOpenCompletesARecordACrashLeftAtAnyRename) {
    const std::string folder = m_dir.path() + "/saved";
    const std::string crashed = m_dir.path() + "/crashed";
    // The save makes three renames: `017.png`, `017-1.png` and `017.plist`. Each round stops after
    // a different one, so recovery starts with two, one or no renames left, plus the removal of
    // `temp_017.plist`.
    for (int crashAfter = 1; crashAfter <= 3; ++crashAfter) {
        SCOPED_TRACE(crashAfter);
        std::filesystem::remove_all(folder);
        put("017.png", "old layer");
        put("017.plist", "old list");
        put("temp_017.plist", "temp list");
        put("temp_017-1.png", "temp layer");
        put("018.saving.png", "another picture's save");
        {
            SavedPictureCommit commit(17);
            hltest::writeFile(commit.stage("017.png"), "new layer");
            commit.move("temp_017-1.png", "017-1.png");
            hltest::writeFile(commit.stage("017.plist"), "new list");
            commit.removeSaved("temp_017.plist");
            // What the disk holds when the process dies right after that rename.
            SavedPictureCommit::setRenameObserver([&](int n) {
                if (n == crashAfter) {
                    std::filesystem::remove_all(crashed);
                    std::filesystem::copy(folder, crashed);
                }
            });
            ASSERT_TRUE(commit.commit());
            SavedPictureCommit::setRenameObserver(nullptr);
        }
        // By now the commit object has been destroyed, so its destructor can't touch the restored
        // folder. The old folder must go first, because a directory can't be renamed over one that
        // isn't empty.
        std::filesystem::remove_all(folder);
        std::filesystem::rename(crashed, folder);
        // The record must still exist even after the last rename, because the removals come later
        // and would otherwise be forgotten.
        ASSERT_TRUE(exists(SavedPictureCommit::recordName(17)));

        // Steps that were already done have no source file any more, and completing has to accept
        // that. All three rounds must end in the same folder, with picture 18's staged file
        // untouched.
        EXPECT_TRUE(SavedPictureCommit::completePending(17));
        EXPECT_EQ(listing(), (std::vector<std::string>{"017-1.png", "017.plist", "017.png",
                                                       "018.saving.png"}));
        EXPECT_EQ(read("017.plist"), "new list");
        EXPECT_EQ(read("017.png"), "new layer");
        EXPECT_EQ(read("017-1.png"), "temp layer");
    }
}

TEST_F(SavedPictureCommitTest, StagedFilesWithoutARecordAreRemovedOnOpen) {
    put("017.plist", "old list");
    put("017.saving.png", "half a save");
    put("017.saving.plist.tmp-abc123", "half a write");
    put("017.commit.tmp-XYZ", "half a record");
    put("018.saving.png", "another picture's save");
    // Without a finished record the save never counted as committed, so its files are dropped and
    // the old list stays. A half-written record under its temporary name doesn't count as one.
    // Having nothing to complete is a success.
    EXPECT_TRUE(SavedPictureCommit::completePending(17));
    EXPECT_EQ(listing(), (std::vector<std::string>{"017.plist", "018.saving.png"}));
}

TEST_F(SavedPictureCommitTest, ADamagedOrForeignRecordIsRefusedWhole) {
    // A record is this heading, then one step a line, `R from to` for a rename or `D path` for a
    // removal, and a closing `end`. In the first case the step is well formed and the missing
    // `end` alone is reason to refuse it, so a cut-off record is never partly applied.
    const std::string head = "hueline saved picture commit 1\n";
    struct Case {
        const char* name;
        std::string record;
    } cases[] = {
        {"no end", head + "R saved/017.saving.plist saved/017.plist\n"},
        {"outside the folders", head + "D saved/../../victim\nend\n"},
        {"another picture", head + "D saved/018.plist\nend\n"},
        {"absolute", head + "D /etc/017.plist\nend\n"},
        {"unknown step", head + "X saved/017.plist\nend\n"},
        {"not a record", "017"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_dir.path() + "/saved");
        put("017.plist", "old list");
        put("018.plist", "other");
        put("017.saving.plist", "staged");
        put(SavedPictureCommit::recordName(17), c.record);
        EXPECT_FALSE(SavedPictureCommit::completePending(17));
        EXPECT_EQ(read("017.plist"), "old list");
        EXPECT_EQ(read("018.plist"), "other");
        // Refusing the record still discards the staged file, so the picture opens with its old
        // contents. The record is kept under a `.damaged` name instead of being deleted.
        EXPECT_FALSE(exists("017.saving.plist"));
        EXPECT_TRUE(exists(SavedPictureCommit::recordName(17) + ".damaged"));
    }
}

} // namespace
