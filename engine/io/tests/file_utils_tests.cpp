/*
 * Checks how FileUtils turns names into paths, reads loose files whole and reads single zip
 * entries. Both fixtures build on IoTest, so a test starts with the FileUtils singleton reset and
 * a temporary folder of its own. FileUtilsTest fills a small resource tree there, while ZipTest
 * has Python write two archives and keeps the source bytes to compare with. A test then changes
 * search paths, caps or the archive bytes and looks at the returned data, sizes and captured log
 * lines. Search paths and caps live in the singleton, so a changed value stays in force for later
 * reads in the same test.
 */
#include "engine/io/file_utils.h"
#include "engine/io/tests/io_test.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

using iotest::IoTest;

// The tree repeats a.txt at the root and under cn/, so the result shows which search path won.
// b.txt exists just under hd/, and x just under only-cn/cn/.
class FileUtilsTest : public IoTest {
protected:
    // m_root ends in a slash, while setResourceRoot below gets the same folder without one.
    // Expected paths are built from m_root, so the tests also require the slash to be supplied.
    FileUtilsTest() : m_root(m_dir.file("res") + "/") {
        for (const char* file : {"nil.png", "a.txt", "cn/a.txt", "hd/b.txt", "only-cn/cn/x"}) {
            put(file, std::string("contents of ") + file);
        }
        files()->setResourceRoot(m_dir.file("res"));
    }

    static eng::FileUtils* files() { return eng::FileUtils::getInstance(); }

    void put(const std::string& relative, const std::string& bytes) {
        std::string path = m_root + relative;
        // Names such as "only-cn/cn/x" need their folders first, because opening a file for
        // writing does not create them.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        hltest::writeFile(path, bytes);
    }

    std::string m_root;
};

TEST_F(FileUtilsTest, LookupsFollowTheSearchPathsWithTheRootLast) {
    std::string elsewhere = m_dir.file("elsewhere") + "/";
    std::filesystem::create_directories(elsewhere);
    hltest::writeFile(elsewhere + "b.txt", "absolute entry");
    struct Case {
        std::vector<std::string> paths;
        const char* name;
        std::string expected;
    };
    // The first search path holding the file wins: with hd/ before cn/, a.txt is not in hd/ and
    // comes from cn/, while b.txt stops at hd/. An empty entry does not put the root ahead of cn/,
    // and an absolute entry is used without the root in front. A name that is not found, or that
    // is a folder such as "cn", comes back unchanged.
    const Case cases[] = {
        {{}, "a.txt", m_root + "a.txt"},
        {{"cn/"}, "a.txt", m_root + "cn/a.txt"},
        {{"cn"}, "a.txt", m_root + "cn/a.txt"},
        {{"hd/", "cn/"}, "a.txt", m_root + "cn/a.txt"},
        {{"hd/", "cn/"}, "b.txt", m_root + "hd/b.txt"},
        {{elsewhere, "hd/"}, "b.txt", elsewhere + "b.txt"},
        {{"cn/"}, "nil.png", m_root + "nil.png"},
        {{"", "cn/"}, "a.txt", m_root + "cn/a.txt"},
        {{"cn/"}, "missing.txt", "missing.txt"},
        {{"cn/"}, "cn", "cn"},
        {{"cn/"}, "/abs/not/there.txt", "/abs/not/there.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This replaces the whole list. Since a.txt recurs with different answers, a path
        // remembered from an earlier case would fail a later one.
        files()->setSearchPaths(c.paths);
        EXPECT_EQ(files()->fullPathForFilename(c.name), c.expected);
    }
}

TEST_F(FileUtilsTest, TheResourceFolderComesFromNilPngAtTheRoot) {
    files()->setSearchPaths({"cn/"});
    std::string nil = files()->fullPathForFilename("nil.png");
    // "nil.png" has 7 characters, so cutting them off leaves the root with its slash. The file has
    // no copy in cn/, so the search falls through to the root although cn/ comes first.
    EXPECT_EQ(nil.substr(0, nil.size() - 7), m_root);
    EXPECT_EQ(files()->getResourceRoot(), m_root);
}

TEST_F(FileUtilsTest, TheCacheFollowsSearchPathChanges) {
    // This lookup puts the root's a.txt in the cache, so the next one succeeds only if adding a
    // path drops that entry.
    EXPECT_EQ(files()->fullPathForFilename("a.txt"), m_root + "a.txt");
    files()->addSearchPath("cn/", true);
    EXPECT_EQ(files()->fullPathForFilename("a.txt"), m_root + "cn/a.txt");
    std::vector<std::string> paths = files()->getSearchPaths();
    EXPECT_EQ(paths, std::vector<std::string>{"cn/"});
    files()->setSearchPaths({});
    EXPECT_EQ(files()->fullPathForFilename("a.txt"), m_root + "a.txt");

    files()->addSearchPath("hd");
    // Passing true puts the path in front: hd is appended first, then cn/ goes before it. "hd" is
    // listed as "hd/", so the slash is added when the path is stored.
    files()->addSearchPath("cn/", true);
    EXPECT_EQ(files()->getSearchPaths(), (std::vector<std::string>{"cn/", "hd/"}));

    // A miss is not cached: the file is found once it exists.
    EXPECT_EQ(files()->fullPathForFilename("late.txt"), "late.txt");
    put("late.txt", "x");
    EXPECT_EQ(files()->fullPathForFilename("late.txt"), m_root + "late.txt");

    // Relative search paths are resolved against the current root. The list is still cn/, hd/, so
    // x is now found at only-cn/cn/x.
    files()->setResourceRoot(m_root + "only-cn");
    EXPECT_EQ(files()->fullPathForFilename("x"), m_root + "only-cn/cn/x");
}

TEST_F(FileUtilsTest, ExistenceAndAbsolutePaths) {
    files()->setSearchPaths({"hd/"});
    EXPECT_TRUE(files()->isFileExist("b.txt"));
    EXPECT_TRUE(files()->isFileExist(m_root + "a.txt"));
    EXPECT_FALSE(files()->isFileExist("c.txt"));
    // A folder does not count as an existing file, whether it is named absolutely or through the
    // search paths.
    EXPECT_FALSE(files()->isFileExist(m_root + "cn"));
    EXPECT_FALSE(files()->isFileExist("cn"));
    EXPECT_FALSE(files()->isFileExist(""));
    EXPECT_TRUE(files()->isAbsolutePath("/a"));
    EXPECT_FALSE(files()->isAbsolutePath("a/b"));
    EXPECT_FALSE(files()->isAbsolutePath(""));
}

TEST_F(FileUtilsTest, TheWritableFolderEndsInASlashAndExists) {
    std::string writable = files()->getWritablePath();
    EXPECT_EQ(writable, m_dir.file("data") + "/");
    EXPECT_TRUE(std::filesystem::is_directory(writable));

    // Neither "new" nor "new/nested" exists yet, so the call has to create the parent folders too.
    ASSERT_TRUE(files()->setWritablePath(m_dir.file("new/nested")));
    EXPECT_EQ(files()->getWritablePath(), m_dir.file("new/nested") + "/");
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.file("new/nested")));

    // No folder can be created below a plain file, so this makes setWritablePath fail. The
    // previous writable path must stay in force, with exactly one log line.
    hltest::writeFile(m_dir.file("plainfile"), "x");
    hltest::LogCapture logs;
    EXPECT_FALSE(files()->setWritablePath(m_dir.file("plainfile/sub")));
    EXPECT_EQ(files()->getWritablePath(), m_dir.file("new/nested") + "/");
    EXPECT_EQ(logs.lines().size(), 1u);
}

TEST_F(FileUtilsTest, ReadsWholeFilesByteExact) {
    // The length is passed because construction from a bare pointer would stop at the leading zero
    // byte. The 10 bytes are 00 01 FF 0D 0A 00 and "tail"; a reader that stops at zeros or
    // translates line ends would change them.
    std::string binary("\x00\x01\xff\r\n\x00tail", 10);
    put("bin.dat", binary);
    // Starts at a wrong value, so a read that forgets to set the size is noticed.
    unsigned long size = 99;
    unsigned char* data = files()->getFileData("bin.dat", "rb", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), binary);
    delete[] data;

    put("empty.dat", "");
    // An empty file gives a non-null buffer with size 0, which tells it apart from a failed read.
    // The caller still has to free it with delete[].
    data = files()->getFileData("empty.dat", "rb", &size);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    delete[] data;

    std::vector<unsigned char> bytes = files()->getDataFromFile(m_root + "bin.dat");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), binary);
}

TEST_F(FileUtilsTest, AFailedReadGivesNullSizeZeroAndALogLine) {
    // Covers a name that does not exist and one that exists but is a folder; both must fail in the
    // same way.
    for (const char* name : {"missing.bin", "cn"}) {
        SCOPED_TRACE(name);
        hltest::LogCapture logs;
        unsigned long size = 99;
        EXPECT_EQ(files()->getFileData(name, "rb", &size), nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_TRUE(logs.containsFragment(name));
        EXPECT_TRUE(files()->getDataFromFile(name).empty());
    }
}

// Archives made by Python's zipfile (both methods) and by zip -9, which deflates the text and
// stores the incompressible bytes; the script checks that both methods are really present.
const char* kMakeArchives = R"PY(
import os, subprocess, sys, zipfile
folder = sys.argv[1]
src = os.path.join(folder, "src")
os.makedirs(os.path.join(src, "dir"), exist_ok=True)
text = "".join("line %d of some compressible text\n" % i for i in range(5000)).encode()
noise = os.urandom(3000)
open(os.path.join(src, "publish.plist"), "wb").write(text)
open(os.path.join(src, "dir", "noise.bin"), "wb").write(noise)
open(os.path.join(src, "empty"), "wb").write(b"")
with zipfile.ZipFile(os.path.join(folder, "py.zip"), "w") as z:
    z.writestr(zipfile.ZipInfo("stored.txt"), text, zipfile.ZIP_STORED)
    z.writestr(zipfile.ZipInfo("deflated.txt"), text, zipfile.ZIP_DEFLATED)
    z.writestr(zipfile.ZipInfo("dir/noise.bin"), noise, zipfile.ZIP_DEFLATED)
    z.writestr(zipfile.ZipInfo("empty"), b"", zipfile.ZIP_STORED)
subprocess.run(["zip", "-q", "-9", "-r", os.path.join(folder, "cli.zip"),
                "publish.plist", "dir/noise.bin", "empty"], cwd=src, check=True)
methods = {i.filename: i.compress_type for i in zipfile.ZipFile(os.path.join(folder, "cli.zip")).infolist()}
assert methods["publish.plist"] == zipfile.ZIP_DEFLATED and methods["dir/noise.bin"] == zipfile.ZIP_STORED, methods
)PY";

// The constructor builds new archives for each test, so a test can patch py.zip in place without
// affecting another. m_text is the compressible text and m_noise the 3000 random bytes.
class ZipTest : public IoTest {
protected:
    ZipTest() {
        python(kMakeArchives, {m_dir.path()});
        m_text = hltest::readFile(m_dir.file("src/publish.plist"));
        m_noise = hltest::readFile(m_dir.file("src/dir/noise.bin"));
    }

    // Turns a read into one comparable string: a failure becomes "<null>", while an empty entry
    // stays "". On failure it also checks that the size was reset from 12345 to 0. On success the
    // bytes are copied before the buffer, which the caller owns, is freed.
    std::string entry(const std::string& zip, const char* name) {
        unsigned long size = 12345;
        unsigned char* data =
            eng::FileUtils::getInstance()->getFileDataFromZip(m_dir.file(zip).c_str(), name, &size);
        if (!data) {
            EXPECT_EQ(size, 0u);
            return "<null>";
        }
        std::string bytes(reinterpret_cast<char*>(data), size);
        delete[] data;
        return bytes;
    }

    // Rewrites an entry's uncompressed size in its local header and in the central directory.
    void patchStatedSize(const std::string& zip, const std::string& name, uint32_t size) {
        // The compressed data and checksum stay as they were, so the stated size is the one thing
        // that is false. The field lies 22 bytes into the local header and 24 bytes into the
        // central record, whose name starts at byte 46 with its length at byte 28. Comparing that
        // name leaves the other entries alone.
        python(R"PY(
import struct, sys, zipfile
path, name, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
info = zipfile.ZipFile(path).getinfo(name)
data = bytearray(open(path, "rb").read())
struct.pack_into("<I", data, info.header_offset + 22, size)
pos = data.find(b"PK\x01\x02")
while pos >= 0:
    length = struct.unpack_from("<H", data, pos + 28)[0]
    if data[pos + 46:pos + 46 + length].decode() == name:
        struct.pack_into("<I", data, pos + 24, size)
    pos = data.find(b"PK\x01\x02", pos + 4)
open(path, "wb").write(data)
)PY",
               {m_dir.file(zip), name, std::to_string(size)});
    }

    std::string m_text;
    std::string m_noise;
};

TEST_F(ZipTest, EntriesStoredAndDeflatedReadByteExact) {
    // Makes sure there is real text to compare; with an empty m_text the checks below would prove
    // little.
    ASSERT_GT(m_text.size(), 10000u);
    EXPECT_EQ(entry("py.zip", "stored.txt"), m_text);
    EXPECT_EQ(entry("py.zip", "deflated.txt"), m_text);
    EXPECT_EQ(entry("py.zip", "dir/noise.bin"), m_noise);
    EXPECT_EQ(entry("py.zip", "empty"), "");
    EXPECT_EQ(entry("cli.zip", "publish.plist"), m_text);
    EXPECT_EQ(entry("cli.zip", "dir/noise.bin"), m_noise);
    EXPECT_EQ(entry("cli.zip", "empty"), "");

    std::vector<unsigned char> bytes =
        eng::FileUtils::getInstance()->getDataFromZip(m_dir.file("cli.zip"), "publish.plist");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), m_text);
}

TEST_F(ZipTest, MissingOrDamagedGivesNullAndALogLine) {
    std::string cli = hltest::readFile(m_dir.file("cli.zip"));
    // A zip keeps its directory at the end, so the first half alone has lost it and cannot be
    // opened.
    hltest::writeFile(m_dir.file("truncated.zip"), cli.substr(0, cli.size() / 2));
    hltest::writeFile(m_dir.file("garbage.zip"), std::string(4096, 'G'));
    // Flipping bytes inside the deflated data breaks the stream or its checksum.
    std::string corrupt = hltest::readFile(m_dir.file("py.zip"));
    // The first match is the name in the local header, which comes before the directory's copy.
    // Adding its 12 letters reaches the end of the name, and 200 more lands well inside the
    // compressed stream.
    size_t deflated = corrupt.find("deflated.txt") + 12 + 200;
    for (size_t i = 0; i < 16; ++i) {
        corrupt[deflated + i] = static_cast<char>(corrupt[deflated + i] ^ 0x5A);
    }
    hltest::writeFile(m_dir.file("corrupt.zip"), corrupt);
    // A stored entry whose bytes changed fails its checksum.
    std::string badCrc = hltest::readFile(m_dir.file("py.zip"));
    size_t stored = badCrc.find("stored.txt") + 10 + 100;
    // Stored data is the text itself, so flipping one bit leaves the structure and length intact
    // and the checksum is what reveals the change.
    badCrc[stored] = static_cast<char>(badCrc[stored] ^ 1);
    hltest::writeFile(m_dir.file("badcrc.zip"), badCrc);

    struct Case {
        const char* zip;
        const char* name;
        const char* logFragment;
    };
    const Case cases[] = {
        {"py.zip", "nope.txt", "no entry nope.txt in"},
        {"missing.zip", "stored.txt", "cannot open"},
        {"truncated.zip", "publish.plist", "cannot open"},
        {"garbage.zip", "publish.plist", "cannot open"},
        {"corrupt.zip", "deflated.txt", "deflated.txt in"},
        {"badcrc.zip", "stored.txt", "stored.txt in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zip);
        hltest::LogCapture logs;
        EXPECT_EQ(entry(c.zip, c.name), "<null>");
        EXPECT_TRUE(logs.containsFragment(c.logFragment));
        EXPECT_TRUE(logs.containsFragment("getFileDataFromZip error"));
    }
}

TEST_F(ZipTest, AnEntryStatingMoreThanTheCapIsRefused) {
    eng::FileUtils* files = eng::FileUtils::getInstance();
    EXPECT_EQ(files->getZipEntrySizeCap(), 256ull * 1024 * 1024);
    // The cap is inclusive: a size equal to it is read, and one byte less refuses the same entry.
    files->setZipEntrySizeCap(m_text.size());
    EXPECT_EQ(entry("py.zip", "deflated.txt"), m_text);
    files->setZipEntrySizeCap(m_text.size() - 1);
    hltest::LogCapture logs;
    EXPECT_EQ(entry("py.zip", "deflated.txt"), "<null>");
    EXPECT_TRUE(logs.containsFragment("states " + std::to_string(m_text.size()) +
                                      " bytes, over the cap of " +
                                      std::to_string(m_text.size() - 1)));

    // A stated 4 GiB under the default cap is refused before any allocation.
    files->setZipEntrySizeCap(eng::FileUtils::kDefaultZipEntrySizeCap);
    patchStatedSize("py.zip", "deflated.txt", 0xFFFFFFF0u);
    // Clears the refusal logged above, so the next check cannot be met by the old line.
    logs.clear();
    EXPECT_EQ(entry("py.zip", "deflated.txt"), "<null>");
    EXPECT_TRUE(logs.containsFragment("states 4294967280 bytes, over the cap"));
}

TEST_F(ZipTest, ACallersCapHoldsForItsReadAndTheLowerCapWins) {
    eng::FileUtils* files = eng::FileUtils::getInstance();
    const std::string zip = m_dir.file("py.zip");
    struct Case {
        uint64_t setCap;
        uint64_t callerCap;
        bool read;
    };
    // The lower of the two caps decides. In the second row the caller's cap is lower, and in the
    // third the caller's UINT64_MAX cannot raise the one that was set. Both refusals therefore
    // name the same cap, the text size minus 1.
    const Case cases[] = {
        {eng::FileUtils::kDefaultZipEntrySizeCap, m_text.size(), true},
        {eng::FileUtils::kDefaultZipEntrySizeCap, m_text.size() - 1, false},
        {m_text.size() - 1, UINT64_MAX, false},
    };
    for (const Case& c : cases) {
        files->setZipEntrySizeCap(c.setCap);
        unsigned long size = 12345;
        hltest::LogCapture logs;
        // The buffer comes from new[], and the array form of unique_ptr releases it with delete[];
        // a null result needs no special handling.
        std::unique_ptr<unsigned char[]> data(
            files->getFileDataFromZipCapped(zip.c_str(), "deflated.txt", &size, c.callerCap));
        EXPECT_EQ(data != nullptr, c.read) << c.callerCap;
        EXPECT_EQ(size, c.read ? m_text.size() : 0u) << c.callerCap;
        EXPECT_EQ(logs.containsFragment("over the cap of " + std::to_string(m_text.size() - 1)),
                  !c.read)
            << c.callerCap;
    }
    // The last case left the cap one byte below the text size, so without this the final read
    // would be refused.
    files->setZipEntrySizeCap(eng::FileUtils::kDefaultZipEntrySizeCap);
    // The caller's cap is for its read only.
    EXPECT_EQ(files->getZipEntrySizeCap(), eng::FileUtils::kDefaultZipEntrySizeCap);
    EXPECT_EQ(entry("py.zip", "deflated.txt"), m_text);
}

TEST_F(ZipTest, AStreamInflatingPastItsStatedSizeIsStopped) {
    // The stream really yields the whole text, far beyond 100 bytes. Reading has to stop at the
    // stated size, or output would run past a buffer of that length.
    patchStatedSize("py.zip", "deflated.txt", 100);
    hltest::LogCapture logs;
    EXPECT_EQ(entry("py.zip", "deflated.txt"), "<null>");
    EXPECT_TRUE(logs.containsFragment("inflates past its stated size"));
}

TEST_F(ZipTest, AStreamEndingBeforeItsStatedSizeFails) {
    // The stream ends 50 bytes short of the stated size. This must count as a failure, since the
    // last 50 bytes would hold no file content.
    patchStatedSize("py.zip", "deflated.txt", static_cast<uint32_t>(m_text.size() + 50));
    hltest::LogCapture logs;
    EXPECT_EQ(entry("py.zip", "deflated.txt"), "<null>");
    EXPECT_TRUE(logs.containsFragment("getFileDataFromZip error"));
}

// The loader thread reads files and zip entries while the main thread changes the search paths.
TEST_F(ZipTest, ReadsFromSeveralThreadsAtOnce) {
    eng::FileUtils* files = eng::FileUtils::getInstance();
    std::string root = m_dir.file("src") + "/";
    files->setResourceRoot(root);
    std::filesystem::create_directories(root + "hd");
    // The copy under hd/ has the same bytes, so a reader gets m_text whichever search paths are in
    // force at that moment.
    std::filesystem::copy_file(root + "publish.plist", root + "hd/publish.plist");

    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 6; ++t) {
        // t is captured by value because the loop variable changes while the threads start. The
        // rest is captured by reference and outlives the threads, which are joined before the test
        // returns.
        readers.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                std::vector<unsigned char> file = files->getDataFromFile("publish.plist");
                std::vector<unsigned char> zipped =
                    files->getDataFromZip(m_dir.file(t % 2 ? "py.zip" : "cli.zip"),
                                          t % 2 ? "deflated.txt" : "publish.plist");
                if (std::string(file.begin(), file.end()) != m_text ||
                    std::string(zipped.begin(), zipped.end()) != m_text ||
                    !files->isFileExist("dir/noise.bin")) {
                    ++failures;
                }
            }
        });
    }
    std::thread changer([&] {
        while (!stop) {
            files->addSearchPath("hd/", true);
            files->setSearchPaths({});
        }
    });
    for (std::thread& reader : readers) {
        reader.join();
    }
    // Set after the readers have been joined, so the search paths keep changing for as long as
    // reads are running.
    stop = true;
    changer.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
