// Files, folders, listings, generated names and path arithmetic of TZUtils, on a fresh folder
// per test: the writable path under it and a resource root beside it.

#include "app/tests/scripted_platform_host.h"
#include "app/utils/tz_utils.h"

#include "engine/io/file_utils.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using apptest::PlatformRequest;
using apptest::RequestKind;
using apptest::ScriptedPlatformHost;

// A failed stat short-circuits, so the unfilled status is never read. stat follows links, so a
// link to a folder counts as a folder.
bool isFolder(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// True for a file or a folder alike, which lets the tests assert that a failed call left nothing
// of either kind behind.
bool exists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

// Gives each test its own resource root and writable path inside m_dir, which comes from the base
// class. This fixture itself makes just the resource folder on disk; the writable path is handed
// over as a string.
class FilesTest : public hltest::EngineTest {
protected:
    FilesTest() {
        ::mkdir(res().c_str(), 0755);
        // The resource root is passed without a trailing slash and the writable path with one,
        // because the tests append names straight to getWritablePath(), as in root + "saved".
        eng::FileUtils::getInstance()->setResourceRoot(res());
        eng::FileUtils::getInstance()->setWritablePath(data() + "/");
    }
    // FileUtils is shared by the whole process, so the paths set above would leak into the next
    // test without this reset. It runs before the members and m_dir are destroyed.
    ~FilesTest() override { eng::FileUtils::resetForTests(); }

    // Neither path ends in a slash, so callers add "/" themselves.
    std::string res() const { return m_dir.file("res"); }
    std::string data() const { return m_dir.file("data"); }

    // Holds the scripted answers by query code and records the requests in order. An empty record
    // proves that a call was served without the platform side.
    ScriptedPlatformHost m_host;
    // Collects logged lines. Tests that compare the whole list clear it just before the call under
    // test, so that earlier lines cannot interfere.
    hltest::LogCapture m_log;
};

// Both strings are computed while the table is built, so the calls have run before the first
// comparison. The label identifies the row in a failure message.
struct PathCase {
    const char* what;
    std::string got;
    std::string expected;
};

TEST_F(FilesTest, PathArithmeticFollowsTheSeparatorAndDotRules) {
    // These overloads change their argument in place and so need named strings. They must run
    // before the table below, which copies the results.
    std::string noSlash = "a.png";
    TZUtils::addFilePrefix(noSlash, "temp_");
    std::string hasPrefix = "/s/temp_1.png";
    TZUtils::addFilePrefix(hasPrefix, "temp_");
    std::string prefixed = "/s/1.png";
    TZUtils::addFilePrefix(prefixed, "temp_");
    std::string removed = "/s/temp_del_1.png";
    TZUtils::removeFilePrefix(removed, "temp_del_");
    std::string removeNoSlash = "temp_1.png";
    TZUtils::removeFilePrefix(removeNoSlash, "temp_");

    // The last argument of addFileSuffix decides what happens to a suffix that is already there:
    // with false "17-1" and 2 become "17-2", with true they become "17-1-2". For extensions, a dot
    // counts neither in a folder name nor after a question mark, so "/x/y.png?v=1.2" yields "png".
    // Several functions need a slash to find the name, and the rows without one pin down that such
    // input comes back unchanged.
    const PathCase cases[] = {
        {"layer suffix replaced", TZUtils::addFileSuffix("saved/17-1.png", "-", 2, nullptr, false),
         "saved/17-2.png"},
        {"layer suffix kept", TZUtils::addFileSuffix("saved/17-1.png", "-", 2, nullptr, true),
         "saved/17-1-2.png"},
        {"text suffix", TZUtils::addFileSuffix("007.png", "_", "bg", nullptr, false), "007_bg.png"},
        {"suffix with new extension",
         TZUtils::addFileSuffix("saved/017.png", "RP", "thumb", "jpg", false),
         "saved/017RPthumb.jpg"},
        {"suffix without a dot", TZUtils::addFileSuffix("saved/17", "-", 2, nullptr, false),
         "saved/17"},
        {"ext of a dotted folder", TZUtils::getFileExt("/a.b/c"), ""},
        {"ext before a query", TZUtils::getFileExt("/x/y.jpg?size=2"), "jpg"},
        {"ext of a query holding a dot", TZUtils::getFileExt("/x/y.png?v=1.2"), "png"},
        {"name without a slash", TZUtils::getFileNameNoExt("abc.png"), "abc.png"},
        {"name without extension", TZUtils::getFileNameNoExt("/x/abc.png"), "abc"},
        {"suffix after the dot", TZUtils::removeFileSuffix("/x/a.b_c", "_"), "/x/a.b"},
        {"separator in a folder", TZUtils::removeFileSuffix("/x_y/a.png", "_"), "/x_y/a.png"},
        {"suffix before the dot", TZUtils::removeFileSuffix("/x/a_photo.png", "_"), "/x/a.png"},
        {"no separator", TZUtils::removeFileSuffix("/x/a.png", "_"), "/x/a.png"},
        {"prefix without a slash", noSlash, "a.png"},
        {"prefix already there", hasPrefix, "/s/temp_1.png"},
        {"prefix added", prefixed, "/s/temp_1.png"},
        {"prefix copy", TZUtils::addFilePrefix(std::string("/s/2.png"), "temp_"), "/s/temp_2.png"},
        {"prefix removed", removed, "/s/1.png"},
        {"prefix removal without a slash", removeNoSlash, "temp_1.png"},
        {"prefix removed from a copy",
         TZUtils::removeFilePrefix(std::string("/s/temp_del_2.png"), "temp_del_"), "/s/2.png"},
        {"extension added", TZUtils::changeFileExt("/x/y", "png"), "/x/y.png"},
        {"extension changed", TZUtils::changeFileExt("/x/y.jpg", "png"), "/x/y.png"},
        {"path part", TZUtils::getFilePath("/x/y.png"), "/x/"},
        {"path part without a slash", TZUtils::getFilePath("y.png"), ""},
        {"file name", TZUtils::getFileName("/x/y.png"), "y.png"},
        {"file name without a slash", TZUtils::getFileName("y.png"), "y.png"},
        {"digit count is a minimum", TZUtils::createFileName("", 1234, 3, nullptr), "1234.png"},
        {"padded with extension", TZUtils::createFileName("saved/", 17, 3, ".plist"),
         "saved/017.plist"},
        {"two numbers", TZUtils::createFileNameSuffix("s/", 7, 2, 2), "s/07-02.png"},
        {"jpeg type", TZUtils::getContentType("/a/b.jpeg"), "image/jpeg"},
        {"jpg type", TZUtils::getContentType("b.jpg"), "image/jpeg"},
        {"png type", TZUtils::getContentType("b.png"), "image/png"},
        {"gif type", TZUtils::getContentType("b.gif"), "image/gif"},
        {"type is case-sensitive", TZUtils::getContentType("b.PNG"), "application/octet-stream"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(c.got, c.expected) << c.what;
    }
    // The digits are read as decimal despite the leading zero; an octal reading of 017 would give
    // 15. Without a slash no number is found and the answer is -1.
    EXPECT_EQ(TZUtils::getFileNameNo("/saved/017.png"), 17);
    EXPECT_EQ(TZUtils::getFileNameNo("017.png"), -1);
}

TEST_F(FilesTest, SwapPngJpgOnlyWhenTheSuffixedFileIsMissing) {
    // This is the sole image on disk in the test, so the first call finds its suffixed name and
    // keeps the png extension.
    hltest::writeFile(m_dir.file("17_photo.png"), "x");
    const std::string base = m_dir.file("17.png");
    EXPECT_EQ(TZUtils::addFileSuffixIfNotExistSwapPngJpg(base, "_", "photo", nullptr, false),
              m_dir.file("17_photo.png"));
    // 17_gif.png is missing, so the extension is swapped. The swapped name is returned although
    // 17_gif.jpg does not exist either, so callers still have to check for it.
    EXPECT_EQ(TZUtils::addFileSuffixIfNotExistSwapPngJpg(base, "_", "gif", nullptr, false),
              m_dir.file("17_gif.jpg"));
    // The swap works in both directions, but a gif has no counterpart and keeps its extension even
    // when the file is missing.
    EXPECT_EQ(
        TZUtils::addFileSuffixIfNotExistSwapPngJpg(m_dir.file("3.jpg"), "_", "2", nullptr, false),
        m_dir.file("3_2.png"));
    EXPECT_EQ(
        TZUtils::addFileSuffixIfNotExistSwapPngJpg(m_dir.file("3.gif"), "_", "2", nullptr, false),
        m_dir.file("3_2.gif"));
}

// Adds a folder whose entries each test one filter: a dot name, another extension, and a subfolder
// whose name ends in .png like the wanted files.
class FolderFilesTest : public FilesTest {
protected:
    FolderFilesTest() {
        m_folder = m_dir.file("pics");
        ::mkdir(m_folder.c_str(), 0755);
        // The names are written out of alphabetical order, so a sorted result is less likely to
        // come from creation order by chance.
        for (const char* name : {"b.png", "a.png", ".hidden.png", "c.jpg"}) {
            hltest::writeFile(m_folder + "/" + name, "x");
        }
        ::mkdir((m_folder + "/sub.png").c_str(), 0755);
    }

    // Has no trailing slash; listed entries are expected as this path, a slash and the name.
    std::string m_folder;
};

TEST_F(FolderFilesTest, ListsMatchingFilesSkippingDotNamesAndFolders) {
    std::vector<std::string> list;
    // Mode 1 sorts, which makes the exact comparison possible whatever order the file system
    // returns.
    TZUtils::getFolderFiles(m_folder, list, ".png", 1);
    EXPECT_EQ(list, (std::vector<std::string>{m_folder + "/a.png", m_folder + "/b.png"}));
    // A folder given by absolute path is read directly, so the host must not have been asked.
    EXPECT_TRUE(m_host.requests().empty());
}

TEST_F(FolderFilesTest, SortModesOrderTheWholeList) {
    // The old entries are deliberately out of order, which shows whether a mode sorts them
    // together with the new ones or leaves them alone.
    const std::vector<std::string> before{"/0/z", "/0"};
    // Each call starts from a fresh copy of the old entries, because getFolderFiles appends to the
    // list it is given.
    auto listed = [&](int mode) {
        std::vector<std::string> list = before;
        TZUtils::getFolderFiles(m_folder, list, "", mode);
        return list;
    };
    EXPECT_EQ(listed(1), (std::vector<std::string>{"/0", "/0/z", m_folder + "/a.png",
                                                   m_folder + "/b.png", m_folder + "/c.jpg"}));
    // Mode 0 keeps the directory's order after the old entries; mode 2 reverses all of it.
    std::vector<std::string> plain = listed(0);
    // Two old entries plus three files. The assertion also keeps begin() + 2 below from running
    // past the end of a shorter list.
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(plain.begin(), plain.begin() + 2), before);
    std::reverse(plain.begin(), plain.end());
    // Reversing the mode 0 result is a valid expectation because the folder does not change
    // between the two listings, so both should see the same directory order.
    EXPECT_EQ(listed(2), plain);
}

TEST_F(FolderFilesTest, UnreadableFolderLeavesTheListAsItWas) {
    // The entries are unsorted on purpose: mode 1 would swap them if sorting still ran after the
    // folder failed to open.
    std::vector<std::string> list{"/z", "/a"};
    TZUtils::getFolderFiles(m_dir.file("missing"), list, ".png", 1);
    EXPECT_EQ(list, (std::vector<std::string>{"/z", "/a"}));
}

TEST_F(FilesTest, PackagedFolderIsListedByTheJavaSide) {
    // The answer is split at the bars, and the piece after the last bar is not a file name: "rest"
    // does not appear in the result.
    m_host.setAnswer(28, "a.png|b.png|rest");
    std::vector<std::string> list{"pics/0.png"};
    // Mode 2 reverses old and new entries together: 0, a, b becomes b, a, 0.
    TZUtils::getFolderFiles("pics", list, ".png", 2);
    EXPECT_EQ(list, (std::vector<std::string>{"pics/b.png", "pics/a.png", "pics/0.png"}));
    // The folder and the extension travel as one argument joined by a bar, and a single query
    // serves the whole listing.
    EXPECT_EQ(m_host.requests(),
              (std::vector<PlatformRequest>{{RequestKind::Query, 28, 0, "pics|.png"}}));

    m_host.setAnswer(28, "");
    // The list must be emptied by the test, since the earlier entries would otherwise remain in
    // it.
    list.clear();
    TZUtils::getFolderFiles("pics", list, ".png", 1);
    EXPECT_TRUE(list.empty());
}

TEST_F(FilesTest, JavaSideFoldersAreAskedWithTheirCodes) {
    m_host.setAnswer(40, "/run/tmp/");
    m_host.setAnswer(44, "/run/caches/fonts");
    // The answers are passed through unchanged, one with a trailing slash and one without, so
    // callers cannot assume either form.
    EXPECT_EQ(TZUtils::getTemporaryFolderPath(), "/run/tmp/");
    EXPECT_EQ(TZUtils::getCachesFolderPath("fonts"), "/run/caches/fonts");
    EXPECT_EQ(m_host.requests(), (std::vector<PlatformRequest>{
                                     {RequestKind::Query, 40, 0, ""},
                                     {RequestKind::Query, 44, 0, "fonts"},
                                 }));
}

TEST_F(FilesTest, WritableFolderIsCreatedOnceAndOneLevelOnly) {
    const std::string root = eng::FileUtils::getInstance()->getWritablePath();
    // A null name stands for the writable root itself.
    EXPECT_EQ(TZUtils::getWritableFolderPath(nullptr), root);

    const std::string first = TZUtils::getWritableFolderPath("saved");
    EXPECT_EQ(first, root + "saved");
    EXPECT_TRUE(isFolder(first));
    // The marker file proves that a second request for an existing folder returns the same path
    // without recreating or emptying it.
    hltest::writeFile(first + "/keep.png", "x");
    EXPECT_EQ(TZUtils::getWritableFolderPath("saved"), first);
    EXPECT_TRUE(exists(first + "/keep.png"));
    struct stat status;
    ASSERT_EQ(::stat(first.c_str(), &status), 0);
    // The process umask removes bits from the requested 0755; a mask of 077, for example, leaves
    // 0700. umask can be read only by setting it, so the lambda sets 0 and at once puts the old
    // value back.
    EXPECT_EQ(
        status.st_mode & 0777, 0755u & ~[] {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            return mask;
        }());

    // The path is returned even though nothing was created: the parent "x" is missing, and missing
    // parents are not made. A returned path is therefore no proof that the folder exists.
    EXPECT_EQ(TZUtils::getWritableFolderPath("x/y"), root + "x/y");
    EXPECT_FALSE(exists(root + "x"));
}

TEST_F(FilesTest, CheckAndMakeDirsCreatesOnlyTheLastLevel) {
    // The steps build on each other. Here "a" is missing, so its child cannot be made; once "a"
    // exists, the same child succeeds below. A trailing slash does not count as a further level.
    TZUtils::checkAndMakeDirs(m_dir.file("a/b/"));
    EXPECT_FALSE(exists(m_dir.file("a")));
    TZUtils::checkAndMakeDirs(m_dir.file("a/"));
    EXPECT_TRUE(isFolder(m_dir.file("a")));
    TZUtils::checkAndMakeDirs(m_dir.file("a/b"));
    EXPECT_TRUE(isFolder(m_dir.file("a/b")));
    TZUtils::checkAndMakeDirs("");
}

TEST_F(FilesTest, DeleteRenameAndSizeReportTheSystemResult) {
    const std::string file = m_dir.file("f.bin");
    hltest::writeFile(file, std::string(1234, 'x'));
    EXPECT_EQ(TZUtils::getFileSize(file), 1234);
    // A missing file reports 0, the same as an empty one, so the size alone cannot show whether a
    // file exists.
    EXPECT_EQ(TZUtils::getFileSize(m_dir.file("none")), 0);

    EXPECT_FALSE(TZUtils::renameFile(m_dir.file("none"), m_dir.file("g.bin")));
    EXPECT_TRUE(TZUtils::renameFile(file, m_dir.file("g.bin")));
    EXPECT_FALSE(exists(file));

    const std::string folder = m_dir.file("d");
    ::mkdir(folder.c_str(), 0755);
    hltest::writeFile(folder + "/in", "x");
    // A folder that still has an entry is refused rather than deleted recursively. Callers must
    // delete its contents first, as the next steps do.
    EXPECT_EQ(TZUtils::deleteFolder(folder), -1);
    EXPECT_EQ(TZUtils::deleteFile(folder + "/in"), 0);
    EXPECT_EQ(TZUtils::deleteFile(folder + "/in"), -1);
    EXPECT_EQ(TZUtils::deleteFolder(folder), 0);
    EXPECT_FALSE(exists(folder));

    // A name that a shell would expand stays one literal path.
    const std::string odd = m_dir.file("x; touch pwned");
    hltest::writeFile(odd, "x");
    // No file is literally named "*", so this must fail. Had the pattern been expanded, the odd
    // file would be gone and the next deletion could not return 0.
    EXPECT_EQ(TZUtils::deleteFile(m_dir.file("*")), -1);
    EXPECT_EQ(TZUtils::deleteFile(odd), 0);
    EXPECT_FALSE(exists(m_dir.file("pwned")));
}

TEST_F(FilesTest, ExistenceCoversDeviceFilesAndPackagedResources) {
    hltest::writeFile(res() + "/pack.png", "x");
    // A relative name is looked up under the resource root, while an absolute path is checked as
    // it stands; both reach the same file here.
    EXPECT_TRUE(TZUtils::fileExists("pack.png"));
    EXPECT_TRUE(TZUtils::fileExists(res() + "/pack.png"));
    EXPECT_FALSE(TZUtils::fileExists("none.png"));
    EXPECT_FALSE(TZUtils::fileExists(m_dir.file("none.png")));
}

TEST_F(FilesTest, CopyFailuresLogTheirLines) {
    hltest::writeFile(res() + "/empty.png", "");
    hltest::writeFile(res() + "/pack.png", "bytes");
    struct Case {
        std::string source;
        std::string destination;
        std::string line;
    };
    // The rows fail at successive stages: finding the source, getting its contents, and opening
    // the destination. A packaged file of zero bytes is reported as a source that could not be
    // opened. The folder "no" is never created, which makes the last destination impossible to
    // open.
    const Case cases[] = {
        {"none.png", m_dir.file("out"), "copyfile error, srcfile not exists: none.png"},
        {"empty.png", m_dir.file("out"), "copyfile error, open srcfile error. empty.png"},
        {"pack.png", m_dir.file("no/out"),
         "copyfile error, open dstfile error. " + m_dir.file("no/out")},
    };
    for (const Case& c : cases) {
        m_log.clear();
        EXPECT_FALSE(TZUtils::copyFile(c.source, c.destination)) << c.source;
        // The whole list is compared, so a second line for the same failure would also fail the
        // test.
        EXPECT_EQ(m_log.lines(), std::vector<std::string>{c.line});
        EXPECT_FALSE(exists(c.destination));
    }
    // A device source whose destination cannot be opened fails without a line.
    m_log.clear();
    EXPECT_FALSE(TZUtils::copyFile(res() + "/pack.png", m_dir.file("no/out")));
    EXPECT_TRUE(m_log.lines().empty());
}

TEST_F(FilesTest, CopiesAreByteIdentical) {
    std::string bytes;
    // 7919 is odd, so the low byte takes all 256 values in each run of 256 steps, including zero
    // and bytes above 127. The largest product, 199999 * 7919, still fits in a 32-bit int.
    for (int i = 0; i < 200000; ++i) {
        bytes.push_back(static_cast<char>((i * 7919) & 0xFF));
    }
    hltest::writeFile(res() + "/big.bin", bytes);
    const std::string absolute = m_dir.file("copy-abs.bin");
    const std::string packaged = m_dir.file("copy-pack.bin");
    // An absolute source and a packaged one are handled differently, as their failure logging
    // shows, so both are copied and checked.
    EXPECT_TRUE(TZUtils::copyFile(res() + "/big.bin", absolute));
    EXPECT_TRUE(TZUtils::copyFile("big.bin", packaged));
    for (const std::string& copy : {absolute, packaged}) {
        // cmp reads both files from disk independently of the engine's own file code. The paths
        // are quoted because they pass through a shell.
        const hltest::CommandResult cmp = hltest::runCommand(
            "cmp " + hltest::shellQuote(res() + "/big.bin") + " " + hltest::shellQuote(copy));
        EXPECT_EQ(cmp.exitCode, 0) << cmp.output;
    }
    // The destination is truncated, not appended to.
    hltest::writeFile(res() + "/small.bin", "ab");
    // Two bytes replace 200000; any leftover tail would show up when the file is read back.
    EXPECT_TRUE(TZUtils::copyFile(res() + "/small.bin", absolute));
    EXPECT_EQ(hltest::readFile(absolute), "ab");
}

// A copy that hits the file-size limit in a child: exit 0 when it answered false and left no
// destination behind.
TEST_F(FilesTest, WriteFailureIsNotReportedAsACopy) {
    // 256 KiB is far above the 4096-byte limit set below, so the copy has to fail partway through
    // writing.
    hltest::writeFile(res() + "/big.bin", std::string(256 * 1024, 'z'));
    for (const std::string& source : {res() + "/big.bin", std::string("big.bin")}) {
        const std::string destination = m_dir.file("limited.bin");
        // The limit applies to a whole process, and an unprivileged process cannot raise a lowered
        // hard limit again. Setting it in a child leaves the test process unaffected.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // By default this signal kills the process when the limit is exceeded. Ignoring it
            // makes the write return an error, which is the path being tested.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // The outcome leaves the child as an exit code, since a test failure recorded there
            // would not reach the parent. Ending with _exit skips the fixture's destructors, which
            // belong to the parent.
            const bool copied = TZUtils::copyFile(source, destination);
            ::_exit(!copied && !exists(destination) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The exit code has meaning only after a normal exit, so a child killed by a signal is
        // caught here first.
        ASSERT_TRUE(WIFEXITED(status)) << source;
        EXPECT_EQ(WEXITSTATUS(status), 0) << source;
        EXPECT_FALSE(exists(destination)) << source;
    }
}

// A device source that opens but fails when read (the process's own memory, read from the
// unmapped address 0) is no copy either.
TEST_F(FilesTest, ReadFailureIsNotReportedAsACopy) {
    const std::string source = "/proc/self/mem";
    // Confirms that the source passes the existence check, so the failure below cannot come from a
    // missing file.
    ASSERT_TRUE(TZUtils::fileExists(source));
    const std::string destination = m_dir.file("from-mem.bin");
    m_log.clear();
    EXPECT_FALSE(TZUtils::copyFile(source, destination));
    EXPECT_FALSE(exists(destination));
    EXPECT_EQ(m_log.lines(),
              std::vector<std::string>{"copyfile error, read srcfile error. " + source});
}

TEST_F(FilesTest, FileListBuffersFitLongNames) {
    // The 300-character folder name pushes each path well beyond the 100 bytes that short names
    // get, so a fixed buffer of that size would overflow.
    const std::string prefix =
        eng::FileUtils::getInstance()->getWritablePath() + std::string(300, 'p') + "/saved/";
    // The arguments after the prefix are the count, the first number and the digit count: 3, 9, 3
    // gives 009, 010 and 011.
    char** list = TZUtils::createFileList(prefix, 3, 9, 3);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(list[0]), prefix + "009.png");
    EXPECT_EQ(std::string(list[2]), prefix + "011.png");
    // The list does not carry its own length, so the count given here must match the one it was
    // created with.
    TZUtils::deleteFileList(list, 3);

    char** shortList = TZUtils::createFileList("s/", 2, 1, 2);
    ASSERT_NE(shortList, nullptr);
    EXPECT_EQ(std::string(shortList[1]), "s/02.png");
    // Short names still get their zero-filled 100 bytes.
    EXPECT_EQ(shortList[1][99], '\0');
    TZUtils::deleteFileList(shortList, 2);

    // A count of zero is valid and its result is passed on for deletion, whereas a negative count
    // gives null and a log line.
    char** empty = TZUtils::createFileList("s/", 0, 1, 2);
    TZUtils::deleteFileList(empty, 0);
    EXPECT_EQ(TZUtils::createFileList("s/", -1, 1, 2), nullptr);
    EXPECT_TRUE(m_log.contains("createFileList: negative count -1"));
}

TEST_F(FilesTest, ListConversions) {
    std::vector<std::string> destination{"x"};
    // With true the new entries go behind the old ones. With false they go in front and keep their
    // own order, so c stays before d.
    TZUtils::vectorCopy({"a", "b"}, destination, true);
    EXPECT_EQ(destination, (std::vector<std::string>{"x", "a", "b"}));
    TZUtils::vectorCopy({"c", "d"}, destination, false);
    EXPECT_EQ(destination, (std::vector<std::string>{"c", "d", "x", "a", "b"}));

    // The array has to hold one pointer for each string in the vector, which has grown to five by
    // now. vectorToArray is given no size to check against.
    const char* pointers[5] = {};
    TZUtils::vectorToArray(destination, pointers);
    // The pointers refer to the vector's own strings, not to copies, so they become invalid once
    // the vector is changed or destroyed.
    EXPECT_EQ(pointers[2], destination[2].c_str());

    std::vector<std::string> back;
    // The count limits how much is read: two of the five pointers are used, and the strings built
    // from them are independent of the source vector.
    TZUtils::arrayToVector(pointers, 2, back);
    EXPECT_EQ(back, (std::vector<std::string>{"c", "d"}));
}

} // namespace
