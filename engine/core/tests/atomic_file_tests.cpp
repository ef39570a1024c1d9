/*
 * Exercises atomic file writing in a temporary folder: replacement, a forced failure and a missing
 * folder. Counting the folder's entries shows whether a write left an extra file behind.
 */
#include "engine/core/atomic_file.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class AtomicFile : public hltest::EngineTest {
protected:
    // The forced failure is global state, so it is cleared even when a test stops early at an
    // ASSERT.
    ~AtomicFile() override { eng::setAtomicWriteFailure(0); }

    size_t entriesInDir() const {
        size_t count = 0;
        for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
            ++count;
        }
        return count;
    }
};

TEST_F(AtomicFile, WritesAndReplaces) {
    std::string path = m_dir.file("a.bin");
    ASSERT_TRUE(eng::writeFileAtomically(path, std::string("first")));
    ASSERT_TRUE(eng::writeFileAtomically(path, std::string("second")));
    EXPECT_EQ(hltest::readFile(path), "second");
    EXPECT_EQ(entriesInDir(), 1u);
}

TEST_F(AtomicFile, AFailedWriteLeavesTheOldFileByteForByte) {
    std::string path = m_dir.file("layer.png");
    std::string old(200 * 1024, 'o');
    ASSERT_TRUE(eng::writeFileAtomically(path, old));
    hltest::LogCapture logs;
    eng::setAtomicWriteFailure(3);
    // The new content differs from the old in both length and fill, so a partial overwrite would
    // show in the comparison below.
    EXPECT_FALSE(eng::writeFileAtomically(path, std::string(300 * 1024, 'n')));
    EXPECT_EQ(hltest::readFile(path), old);
    EXPECT_EQ(entriesInDir(), 1u);
    EXPECT_TRUE(logs.containsFragment("not written"));
}

TEST_F(AtomicFile, AMissingFolderFails) {
    hltest::LogCapture logs;
    EXPECT_FALSE(eng::writeFileAtomically(m_dir.file("no/such/dir/x"), std::string("x")));
    EXPECT_EQ(logs.lines().size(), 1u);
}

} // namespace
