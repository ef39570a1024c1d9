/*
 * Checks the user-default store from both sides of its file: through the singleton in this
 * process, and through a probe process or Python's plistlib that sees only what was flushed. The
 * singleton outlives each test, so the fixture reloads it before the test body runs and the tests
 * reload again whenever the file changes behind its back. The cases cover persistence, value
 * types, conversion between types, damaged files and failed writes.
 */
#include "engine/core/atomic_file.h"
#include "engine/io/tests/io_test.h"
#include "engine/io/user_default.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class UserDefaultTest : public iotest::IoTest {
protected:
    // m_data must be built from m_dir before anything uses it. The reload drops values a previous
    // test left in the shared singleton.
    UserDefaultTest() : m_data(m_dir.file("data") + "/") { store()->reload(); }

    static eng::UserDefault* store() { return eng::UserDefault::getInstance(); }

    // Only the program and the folder are quoted here. The commands go to the shell as written, so
    // a value with spaces or markup characters needs its own quotes. A non-zero exit marks the
    // test failed but still returns the output.
    std::string probe(const std::string& commands) {
        hltest::CommandResult result =
            hltest::runCommand(hltest::shellQuote(ENG_IO_USERDEFAULT_PROBE) + " " +
                               hltest::shellQuote(m_data) + " " + commands);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }

    // Lists the files that reload() renamed out of the way, recognised by the prefix the damaged
    // store's name gets.
    std::vector<std::string> setAside() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_data)) {
            std::string name = entry.path().filename().string();
            if (name.rfind("UserDefault.plist.damaged-", 0) == 0) {
                names.push_back(name);
            }
        }
        return names;
    }

    std::string m_data;
};

TEST_F(UserDefaultTest, ValuesPersistAcrossProcesses) {
    // The trailing flush is what puts these values on disk. 0.1 has no exact binary form, so it
    // tests that enough digits are written, and <&> tests the XML escaping.
    probe("set-bool mute 1 set-int myCount 42 set-float vol 0.75 set-double ratio 0.1 "
          "set-string myuuid 'id-\xE2\x9C\x93 <&>' flush");
    // The constructor already loaded this process's store, so without a reload the probe's values
    // would stay unseen.
    store()->reload();
    EXPECT_EQ(store()->getFilePath(), m_data + "UserDefault.plist");
    EXPECT_TRUE(store()->getBoolForKey("mute"));
    EXPECT_EQ(store()->getIntegerForKey("myCount"), 42);
    EXPECT_EQ(store()->getFloatForKey("vol"), 0.75f);
    EXPECT_EQ(store()->getDoubleForKey("ratio"), 0.1);
    EXPECT_EQ(store()->getStringForKey("myuuid"), "id-\xE2\x9C\x93 <&>");

    store()->setIntegerForKey("myCount", 43);
    store()->setStringForKey("added", "here");
    ASSERT_TRUE(store()->flush());
    // mute was set by the other process and not touched here, yet it is still in the file: flush
    // writes the whole store, not only the changed keys.
    EXPECT_EQ(probe("get-int myCount get-string added get-bool mute get-string absent"),
              "myCount=43\nadded=here\nmute=1\nabsent=<none>\n");
}

TEST_F(UserDefaultTest, PlistlibReadsTheStoreWithItsTypes) {
    store()->setBoolForKey("useHd", true);
    store()->setBoolForKey("muteEffect", false);
    store()->setIntegerForKey("fps", -60);
    store()->setFloatForKey("pen1_size", 1.0f);
    store()->setDoubleForKey("pi", 3.141592653589793);
    store()->setStringForKey("name", "\xE6\xB6\x82 \xF0\x9F\x8E\xA8");
    // Setting fps a second time replaces -60 but keeps its place: the printed dictionary still has
    // it third, after muteEffect.
    store()->setIntegerForKey("fps", 30);
    ASSERT_TRUE(store()->flush());
    // Python prints True, 30 and 1.0 differently, so this comparison fails if a bool, integer or
    // real was written as another type.
    EXPECT_EQ(python("import plistlib, sys\nprint(plistlib.load(open(sys.argv[1], 'rb')))",
                     {m_data + "UserDefault.plist"}),
              "{'useHd': True, 'muteEffect': False, 'fps': 30, 'pen1_size': 1.0, "
              "'pi': 3.141592653589793, 'name': '\xE6\xB6\x82 \xF0\x9F\x8E\xA8'}\n");
}

TEST_F(UserDefaultTest, ReadsOfAnotherTypeParseTheStoredText) {
    // Python writes the file so that it holds kinds the setters cannot produce, such as numbers
    // kept as strings and nested containers.
    python("import plistlib, sys\n"
           "plistlib.dump({'s42': '42', 's25': ' 2.5', 'word': 'abc', 'sTrue': 'true',"
           " 'i7': 7, 'r25': 2.5, 't': True, 'f': False, 'empty': '', 'nested': {'a': 1},"
           " 'list': [1]}, open(sys.argv[1], 'wb'))",
           {m_data + "UserDefault.plist"});
    store()->reload();
    struct Case {
        const char* key;
        bool asBool;
        int asInt;
        double asDouble;
        const char* asString;
    };
    // The defaults passed below are true, -5, -0.5 and "dflt", so a zero shows that the text was
    // parsed and the default was not used. "abc" therefore gives 0 and not -5. " 2.5" skips its
    // leading space and is cut to 2 as an integer, while the string read keeps the space. "true"
    // counts as true for a bool but as 0 for a number.
    const Case cases[] = {
        {"s42", true, 42, 42.0, "42"},
        {"s25", true, 2, 2.5, " 2.5"},
        {"word", false, 0, 0.0, "abc"},
        {"sTrue", true, 0, 0.0, "true"},
        {"i7", true, 7, 7.0, "7"},
        {"r25", true, 2, 2.5, "2.5"},
        {"t", true, 1, 1.0, "1"},
        {"f", false, 0, 0.0, "0"},
        {"empty", false, 0, 0.0, ""},
        // Absent keys and containers give the defaults.
        {"absent", true, -5, -0.5, "dflt"},
        {"nested", true, -5, -0.5, "dflt"},
        {"list", true, -5, -0.5, "dflt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store()->getBoolForKey(c.key, true), c.asBool);
        EXPECT_EQ(store()->getIntegerForKey(c.key, -5), c.asInt);
        EXPECT_EQ(store()->getDoubleForKey(c.key, -0.5), c.asDouble);
        EXPECT_EQ(store()->getFloatForKey(c.key, -0.5f), static_cast<float>(c.asDouble));
        EXPECT_EQ(store()->getStringForKey(c.key, "dflt"), c.asString);
    }

    // Unknown kinds of value survive a flush.
    store()->setIntegerForKey("i7", 8);
    ASSERT_TRUE(store()->flush());
    // The containers gave defaults to the getters, but they stay in the loaded dictionary and are
    // written back. t is still True although it was also read as a number.
    EXPECT_EQ(python("import plistlib, sys\nd = plistlib.load(open(sys.argv[1], 'rb'))\n"
                     "print(d['i7'], d['nested'], d['list'], d['t'])",
                     {m_data + "UserDefault.plist"}),
              "8 {'a': 1} [1] True\n");
}

TEST_F(UserDefaultTest, ADamagedStoreIsSetAsideAndTheStoreStartsEmpty) {
    // Broken markup, bytes that are no XML, a well-formed list whose root is an array and not a
    // dictionary, and an empty file all count as damage.
    const char* damaged[] = {
        "<plist><dict><key>mute</key><integer>1</dict>",
        "\x89PNG not a plist at all",
        "<plist><array><integer>1</integer></array></plist>",
        "",
    };
    for (const char* bytes : damaged) {
        SCOPED_TRACE(bytes);
        std::string path = m_data + "UserDefault.plist";
        hltest::writeFile(path, bytes);
        hltest::LogCapture logs;
        store()->reload();
        // The first sample names mute with 1 before its markup breaks, so -1 shows that nothing
        // from a partial parse is kept.
        EXPECT_EQ(store()->getIntegerForKey("mute", -1), -1);
        EXPECT_FALSE(std::filesystem::exists(path));
        std::vector<std::string> aside = setAside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(hltest::readFile(m_data + aside[0]), bytes);
        EXPECT_TRUE(logs.containsFragment(path + " is damaged, set aside as " + m_data + aside[0]));

        // The path is free again after the rename, so a new store can be saved and read back
        // there.
        store()->setIntegerForKey("mute", 1);
        ASSERT_TRUE(store()->flush());
        store()->reload();
        EXPECT_EQ(store()->getIntegerForKey("mute", -1), 1);
        // Removes this round's renamed file, since the next round expects to find exactly one.
        std::filesystem::remove(m_data + aside[0]);
    }
}

TEST_F(UserDefaultTest, OnlyFlushWritesAndAFailedFlushKeepsThePreviousFile) {
    store()->setIntegerForKey("level", 1);
    ASSERT_TRUE(store()->flush());
    std::string before = hltest::readFile(m_data + "UserDefault.plist");
    store()->setIntegerForKey("level", 2);
    // The new level exists in memory only, so the file must still match the earlier snapshot byte
    // for byte.
    EXPECT_EQ(hltest::readFile(m_data + "UserDefault.plist"), before);

    // The failure switch is shared state outside the fixture. The check on flush is an EXPECT, so
    // the test goes on to reset the switch even when that check fails.
    eng::setAtomicWriteFailure(1);
    hltest::LogCapture logs;
    EXPECT_FALSE(store()->flush());
    eng::setAtomicWriteFailure(0);
    EXPECT_EQ(hltest::readFile(m_data + "UserDefault.plist"), before);
    EXPECT_TRUE(logs.containsFragment("UserDefault error, the store was not saved"));

    // Level 2 was never saved, so reloading falls back to the 1 from the first flush.
    store()->reload();
    EXPECT_EQ(store()->getIntegerForKey("level"), 1);
}

} // namespace
