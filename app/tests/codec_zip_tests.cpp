// The zip facade against Python's zipfile, unzip and zipinfo: writing, reading, every failure as
// false, and extraction that never leaves its target folder.

#include "app/codecs/zip_file.h"

#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using miniz_cpp::ZipFile;

// Every path under `folder`, relative to it, sorted.
std::vector<std::string> listing(const std::string& folder, const std::string& prefix = "") {
    std::vector<std::string> names;
    DIR* dir = opendir((folder + "/" + prefix).c_str());
    // A folder that cannot be opened gives an empty list, the same as a folder with nothing in it.
    if (!dir) {
        return names;
    }
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        names.push_back(prefix + name);
        struct stat info;
        // lstat does not follow links, so a symbolic link is listed by name but never entered,
        // even when it points to a folder.
        if (lstat((folder + "/" + prefix + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            for (const std::string& inner : listing(folder, prefix + name + "/")) {
                names.push_back(inner);
            }
        }
    }
    closedir(dir);
    // readdir promises no order. The outermost call sorts the complete list, which lets tests
    // compare it with a fixed one.
    std::sort(names.begin(), names.end());
    return names;
}

class ZipTest : public hltest::EngineTest {
protected:
    ~ZipTest() override {
        // The caps are static and outlive each ZipFile. Restoring them in the destructor also
        // covers a test that left early through a failed ASSERT.
        ZipFile::setSizeCaps(ZipFile::kDefaultEntrySizeCap, ZipFile::kDefaultTotalSizeCap);
    }

    std::string folder(const std::string& name) {
        const std::string path = m_dir.file(name);
        mkdir(path.c_str(), 0755);
        return path;
    }

    // Runs Python with the temp folder as argv[1]; the script makes its fixtures there.
    void python(const std::string& script) {
        // The script changes into the temp folder first, so the fixtures below can use bare file
        // names.
        const hltest::CommandResult result = hltest::runPython(
            "import os, sys, zipfile\nos.chdir(sys.argv[1])\n" + script, {m_dir.path()});
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }
};

TEST_F(ZipTest, WrittenArchiveOpensInStandardToolsAndExtractsAfterSave) {
    std::mt19937 random(5);
    std::string layer(200000, '\0');
    for (size_t i = 0; i < layer.size(); ++i) {
        // Every seventh byte is random and the others change only once per hundred, so deflate has
        // something to shrink but cannot reduce the data to almost nothing.
        layer[i] = static_cast<char>(i % 7 == 0 ? random() : i / 100);
    }
    hltest::writeFile(m_dir.file("layer.png"), layer);
    hltest::writeFile(m_dir.file("info.plist"), "<plist>text</plist>\n");
    hltest::writeFile(m_dir.file("empty.dat"), "");
    const std::string archive = m_dir.file("out.zip");
    {
        ZipFile zip;
        ASSERT_TRUE(zip.write(m_dir.file("layer.png"), "1-1.png"));
        ASSERT_TRUE(zip.write(m_dir.file("info.plist"), "1.plist"));
        ASSERT_TRUE(zip.write(m_dir.file("empty.dat"), "empty.dat"));
        // The refused second write leaves the archive usable, and the Python check at the end
        // finds "1.plist" only once.
        EXPECT_FALSE(zip.write(m_dir.file("info.plist"), "1.plist")) << "a taken name";
        ASSERT_TRUE(zip.save(archive));
        EXPECT_FALSE(zip.write(m_dir.file("info.plist"), "late.plist")) << "read-only now";

        const std::string out = folder("after_save");
        // The same object that wrote the archive can read it back after save, without a load in
        // between.
        ASSERT_TRUE(zip.extractall(out));
        EXPECT_EQ(hltest::readFile(out + "/1-1.png"), layer);
        EXPECT_EQ(hltest::readFile(out + "/1.plist"), "<plist>text</plist>\n");
        EXPECT_EQ(hltest::readFile(out + "/empty.dat"), "");
    }
    const hltest::CommandResult test =
        hltest::runCommand("unzip -t " + hltest::shellQuote(archive));
    EXPECT_EQ(test.exitCode, 0) << test.output;
    const hltest::CommandResult info = hltest::runCommand("zipinfo " + hltest::shellQuote(archive));
    ASSERT_EQ(info.exitCode, 0) << info.output;
    // One line per entry, "defX" naming deflate at the best level.
    for (const char* name : {" 1-1.png\n", " 1.plist\n"}) {
        // The leading blank and the line break in the search text tie the match to the name column
        // at the end of a line.
        const size_t at = info.output.find(name);
        ASSERT_NE(at, std::string::npos) << name << info.output;
        // If the match is on the first line, rfind gives npos, and adding 1 wraps that to 0, the
        // start of the output.
        const size_t lineStart = info.output.rfind('\n', at) + 1;
        EXPECT_NE(info.output.substr(lineStart, at - lineStart).find(" defX "), std::string::npos)
            << info.output;
    }
    python("z = zipfile.ZipFile('out.zip')\n"
           "assert [i.filename for i in z.infolist()] == ['1-1.png', '1.plist', 'empty.dat']\n"
           "assert all(i.compress_type == zipfile.ZIP_DEFLATED for i in z.infolist()[:2])\n"
           "assert z.read('1-1.png') == open('layer.png', 'rb').read()\n"
           "assert z.read('1.plist') == open('info.plist', 'rb').read()\n"
           "assert z.testzip() is None\n");
}

TEST_F(ZipTest, EmptyArchiveSavesAsAValidZip) {
    ZipFile zip;
    // No entry was ever written, yet save still has to produce a file that other tools accept, and
    // extracting it succeeds with nothing to do.
    ASSERT_TRUE(zip.save(m_dir.file("empty.zip")));
    EXPECT_TRUE(zip.extractall(folder("out")));
    python("assert zipfile.ZipFile('empty.zip').namelist() == []\n");
}

TEST_F(ZipTest, LoadAndExtractFailuresAreFalse) {
    // A zip keeps its directory at the end, so the half-length file cannot even be loaded. The
    // flipped bit in crc.zip lies in stored data and leaves the directory intact, so that archive
    // loads and fails only when its bytes are checked on extraction.
    python("with zipfile.ZipFile('good.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
           "    z.writestr('a.txt', 'alpha' * 1000)\n"
           "    z.writestr('b.txt', 'beta' * 1000)\n"
           "data = open('good.zip', 'rb').read()\n"
           "open('truncated.zip', 'wb').write(data[:len(data) // 2])\n"
           "with zipfile.ZipFile('crc.zip', 'w', zipfile.ZIP_STORED) as z:\n"
           "    z.writestr('c.txt', 'the stored bytes of c')\n"
           "data = bytearray(open('crc.zip', 'rb').read())\n"
           "at = data.index(b'the stored')\n"
           "data[at] ^= 1\n"
           "open('crc.zip', 'wb').write(bytes(data))\n"
           "open('text.zip', 'w').write('not an archive at all\\n' * 10)\n");
    const std::string out = folder("out");
    {
        // One object goes through three failed loads. After a failure it holds no archive, so
        // extraction is false too, and another load may still be tried.
        ZipFile zip;
        EXPECT_FALSE(zip.load(m_dir.file("text.zip")));
        EXPECT_FALSE(zip.extractall(out));
        EXPECT_FALSE(zip.load(m_dir.file("missing.zip")));
        EXPECT_FALSE(zip.load(m_dir.file("truncated.zip")));
        EXPECT_FALSE(zip.extract("a.txt", out));
    }
    {
        ZipFile zip;
        ASSERT_TRUE(zip.load(m_dir.file("crc.zip")));
        EXPECT_FALSE(zip.extractall(out));
    }
    {
        ZipFile zip;
        ASSERT_TRUE(zip.load(m_dir.file("good.zip")));
        EXPECT_FALSE(zip.extract("missing.txt", out));
        // The target folder itself has to exist beforehand; extractall does not create it.
        EXPECT_FALSE(zip.extractall(m_dir.file("no-such-folder")));
        EXPECT_TRUE(zip.extract("b.txt", out));
    }
    // Only the one successful extract left a file. The entry with the bad checksum did not leave a
    // partial c.txt behind.
    EXPECT_EQ(listing(out), std::vector<std::string>{"b.txt"});
}

TEST_F(ZipTest, MissingSourceUnwritableDestinationAndUnsavedArchiveLeaveNothing) {
    hltest::writeFile(m_dir.file("real.txt"), "real");
    {
        ZipFile zip;
        // A missing source makes only this write fail. The object accepts the next file, and the
        // name that failed does not appear in the saved archive.
        EXPECT_FALSE(zip.write(m_dir.file("missing.png"), "missing.png"));
        ASSERT_TRUE(zip.write(m_dir.file("real.txt"), "real.txt"));
        EXPECT_FALSE(zip.save(m_dir.file("no-such-folder/out.zip")));
    }
    EXPECT_EQ(listing(m_dir.path()), std::vector<std::string>{"real.txt"});
    {
        ZipFile zip;
        EXPECT_FALSE(zip.write(m_dir.file("missing.png"), "missing.png"));
        ASSERT_TRUE(zip.write(m_dir.file("real.txt"), "real.txt"));
        ASSERT_TRUE(zip.save(m_dir.file("out.zip")));
    }
    python("assert zipfile.ZipFile('out.zip').namelist() == ['real.txt']\n");
    {
        // Destroying an archive that was never saved must not write anything, neither an output
        // file nor a temporary one beside the source.
        ZipFile unsaved;
        ASSERT_TRUE(unsaved.write(m_dir.file("real.txt"), "real.txt"));
    }
    EXPECT_EQ(listing(m_dir.path()), (std::vector<std::string>{"out.zip", "real.txt"}));
}

TEST_F(ZipTest, UnsafeEntriesAreRefusedBeforeAnythingIsWritten) {
    // Each archive holds the harmless ok.txt before the bad entry. An extractor that checked names
    // one at a time would already have written ok.txt, so the empty target proves that all entries
    // are checked first. The mode 0o120777, shifted into the upper 16 bits, marks a Unix symbolic
    // link.
    python("def make(path, name, link=False):\n"
           "    with zipfile.ZipFile(path, 'w') as z:\n"
           "        z.writestr('ok.txt', 'harmless')\n"
           "        info = zipfile.ZipInfo(name)\n"
           "        if link:\n"
           "            info.create_system = 3\n"
           "            info.external_attr = 0o120777 << 16\n"
           "        z.writestr(info, '../../outside' if link else 'payload')\n"
           "make('dotdot.zip', '../evil')\n"
           "make('deep.zip', 'saved/../../evil')\n"
           "make('abs.zip', '/abs')\n"
           "make('backslash.zip', 'a\\\\b')\n"
           "make('colon.zip', 'c:evil')\n"
           "make('link.zip', 'link', link=True)\n");
    for (const char* archive :
         {"dotdot.zip", "deep.zip", "abs.zip", "backslash.zip", "colon.zip", "link.zip"}) {
        SCOPED_TRACE(archive);
        // The target sits inside a second temp folder, so an entry that climbed out, such as
        // ../evil or saved/../../evil, would land in outer and show up in its listing.
        hltest::TempDir outer;
        const std::string target = outer.file("target");
        mkdir(target.c_str(), 0755);
        ZipFile zip;
        ASSERT_TRUE(zip.load(m_dir.file(archive)));
        hltest::LogCapture log;
        EXPECT_FALSE(zip.extractall(target));
        // One refused archive gives exactly one line in the log.
        EXPECT_EQ(log.lines().size(), 1u);
        // Only link.zip has an entry of this name, and there it is refused as a link. For the
        // other archives the call fails because the name is missing.
        EXPECT_FALSE(zip.extract("link", target));
        EXPECT_TRUE(listing(target).empty());
        EXPECT_EQ(listing(outer.path()), std::vector<std::string>{"target"});
        // A bad neighbour does not block a good entry that is asked for by name. This comes last
        // because it writes into the target that must be empty above.
        EXPECT_TRUE(zip.extract("ok.txt", target));
    }
}

TEST_F(ZipTest, FolderPartsBecomeSubFoldersOfTheTarget) {
    python("with zipfile.ZipFile('parts.zip', 'w') as z:\n"
           "    z.writestr('saved/x.png', 'x')\n"
           "    z.writestr('import/y.png', 'y')\n"
           "    z.writestr('import/deeper/', '')\n");
    const std::string target = folder("target");
    // "saved" exists already and "import" does not, so extraction has to accept a present folder
    // as well as create a missing one.
    mkdir((target + "/saved").c_str(), 0755);
    ZipFile zip;
    ASSERT_TRUE(zip.load(m_dir.file("parts.zip")));
    // The entry import/deeper/ ends in a slash and has no content, so it becomes an empty folder,
    // not a file.
    ASSERT_TRUE(zip.extractall(target));
    EXPECT_EQ(listing(target), (std::vector<std::string>{"import", "import/deeper", "import/y.png",
                                                         "saved", "saved/x.png"}));
    EXPECT_EQ(hltest::readFile(target + "/import/y.png"), "y");
}

TEST_F(ZipTest, EntriesPastTheCapsAreRefusedWithoutPartialFiles) {
    python("with zipfile.ZipFile('big.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
           "    z.writestr('small.txt', 's' * 500)\n"
           "    z.writestr('big.txt', 'b' * 5000)\n");
    const std::string target = folder("target");
    // An older file under the same name shows whether a refused entry truncates or replaces what
    // was there.
    hltest::writeFile(target + "/big.txt", "kept");
    ZipFile zip;
    ASSERT_TRUE(zip.load(m_dir.file("big.zip")));
    // The first cap applies to one entry and the second to the whole archive. Here the 5000 bytes
    // of big.txt exceed 4096, although the total is well within 1048576. The caps take effect on
    // an archive that is already loaded.
    ZipFile::setSizeCaps(4096, 1 << 20);
    EXPECT_FALSE(zip.extractall(target));
    EXPECT_FALSE(zip.extract("big.txt", target));
    // Now each entry fits by itself, but 500 + 5000 = 5500 bytes exceed the total of 5000.
    // small.txt must not appear either, so the sum is checked before the first file is written.
    ZipFile::setSizeCaps(1 << 20, 5000);
    EXPECT_FALSE(zip.extractall(target));
    EXPECT_EQ(listing(target), std::vector<std::string>{"big.txt"});
    EXPECT_EQ(hltest::readFile(target + "/big.txt"), "kept");
    // A total of 6000 covers the 5500 bytes, so the same object extracts normally after its
    // refusals and replaces the old big.txt.
    ZipFile::setSizeCaps(1 << 20, 6000);
    EXPECT_TRUE(zip.extractall(target));
    EXPECT_EQ(hltest::readFile(target + "/big.txt"), std::string(5000, 'b'));
}

TEST_F(ZipTest, PublishingPairReadsBackInPython) {
    // The length of 10 is given explicitly, four control bytes and the six letters of "replay",
    // because the zero byte at index 2 would otherwise end the string.
    hltest::writeFile(m_dir.file("replay.data"), std::string("\x01\x02\x00\x03replay", 10));
    hltest::writeFile(m_dir.file("publish.plist"), "<plist version=\"1.0\"><dict/></plist>\n");
    {
        ZipFile zip;
        // Entries keep the order in which they were written, and the Python check compares the
        // name list in that order.
        ASSERT_TRUE(zip.write(m_dir.file("replay.data"), "publish_replay.data"));
        ASSERT_TRUE(zip.write(m_dir.file("publish.plist"), "publish.plist"));
        ASSERT_TRUE(zip.save(m_dir.file("publish.zip")));
    }
    python("z = zipfile.ZipFile('publish.zip')\n"
           "assert z.namelist() == ['publish_replay.data', 'publish.plist']\n"
           "assert z.read('publish_replay.data') == b'\\x01\\x02\\x00\\x03replay'\n"
           "import plistlib\n"
           "assert plistlib.loads(z.read('publish.plist')) == {}\n");
}

} // namespace
