/*
 * Checks that preparing a run folder creates its subfolders, links res to the resource folder and
 * keeps what is already there. The fixture makes a small resource folder whose nil.png holds known
 * text, so reading that text under res proves where the link leads. prepare() applies the host's
 * function to it and leaves the message of a failure in m_error.
 */
#include "host/run_folder.h"

#include "tests/harness/harness.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class RunFolder : public ::testing::Test {
protected:
    RunFolder() {
        fs::create_directories(m_dir.file("packaged"));
        hltest::writeFile(m_dir.file("packaged/nil.png"), "png");
    }

    bool prepare() { return host::prepareRunFolder(root(), m_dir.file("packaged"), m_error); }
    std::string root() const { return m_dir.file("run"); }
    std::string at(const std::string& name) const { return root() + "/" + name; }

    hltest::TempDir m_dir;
    std::string m_error;
};

TEST_F(RunFolder, CreatesTheLayoutAndLinksTheResources) {
    // The second pass prepares a folder that is already complete, which must succeed and change
    // nothing.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(prepare()) << m_error;
        for (const std::string& name : host::runFolderSubfolders()) {
            EXPECT_TRUE(fs::is_directory(at(name))) << name;
        }
        EXPECT_TRUE(fs::is_symlink(at("res")));
        EXPECT_EQ(hltest::readFile(at("res/nil.png")), "png");
    }
    // The order counts in this comparison as well as the names.
    EXPECT_EQ(host::runFolderSubfolders(),
              (std::vector<std::string>{"data", "tmp", "caches", "album", "shared", "host"}));
}

TEST_F(RunFolder, KeepsWhatIsThere) {
    fs::create_directories(at("data"));
    hltest::writeFile(at("data/UserDefault.plist"), "kept");
    // A real res folder is left alone and not replaced by a link, so a copy of the resources
    // survives.
    fs::create_directories(at("res"));
    hltest::writeFile(at("res/own.txt"), "a copy");
    ASSERT_TRUE(prepare()) << m_error;
    EXPECT_EQ(hltest::readFile(at("data/UserDefault.plist")), "kept");
    EXPECT_FALSE(fs::is_symlink(at("res")));
    EXPECT_EQ(hltest::readFile(at("res/own.txt")), "a copy");
}

TEST_F(RunFolder, RepointsAStaleLink) {
    fs::create_directories(root());
    // The target is never created, so the link dangles: the name is taken although fs::exists()
    // reports nothing there.
    fs::create_directory_symlink(m_dir.file("gone"), at("res"));
    ASSERT_TRUE(prepare()) << m_error;
    EXPECT_EQ(hltest::readFile(at("res/nil.png")), "png");
}

TEST_F(RunFolder, FailsWhenAFileIsInTheWay) {
    for (const char* name : {"tmp", "res"}) {
        // Starts each case from an empty folder, so the file left by "tmp" cannot cause the
        // failure expected for "res".
        fs::remove_all(root());
        fs::create_directories(root());
        hltest::writeFile(at(name), "not a folder");
        EXPECT_FALSE(prepare()) << name;
        EXPECT_NE(m_error.find(at(name)), std::string::npos) << m_error;
    }
}

TEST_F(RunFolder, FailsWithoutAResourceFolder) {
    EXPECT_FALSE(host::prepareRunFolder(root(), m_dir.file("missing"), m_error));
    EXPECT_EQ(m_error, "no resource folder at " + m_dir.file("missing"));
}

} // namespace
