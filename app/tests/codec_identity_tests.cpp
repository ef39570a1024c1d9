// The stored-string cipher and the user identifier: round trips, a Python model of the cipher,
// the identifier's exact form, persistence across processes, and a value from another device.

#include "app/base/app_config.h"
#include "app/tests/scripted_platform_host.h"
#include "app/utils/tz_utils.h"

#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

// Used in place of the device id when the host answers with an empty one. The second Python model
// below asserts its length of 12.
constexpr const char* kFallback = "qmvrtzkhwbex";
// Written to the configuration as identifierKey, and used by the tests to read the stored
// identifier back.
constexpr const char* kIdentifierKey = "jplfsodgyak";

// Gives each test its own configuration file and preference store in a temporary folder, so an
// identifier stored by one test is not found by the next.
class IdentityTest : public hltest::EngineTest {
protected:
    IdentityTest() {
        // The identifier starts with a local time, so the zone is fixed to make its digits
        // predictable. tzset makes the C library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        TZUtils::resetBridgeForTests();
        TZUtils::resetPlatformForTests();
        hltest::writeFile(m_dir.file("config.plist"),
                          std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<plist version=\"1.0\"><dict>"
                                      "<key>fallbackDeviceId</key><string>") +
                              kFallback + "</string><key>identifierKey</key><string>" +
                              kIdentifierKey + "</string></dict></plist>\n");
        AppConfig::setFile(m_dir.file("config.plist"));
        eng::FileUtils::getInstance()->setWritablePath(m_dir.path() + "/store/");
        // The reload follows the change of the writable path, so the preferences in memory come
        // from this test's store and not from the one used before.
        eng::UserDefault::getInstance()->reload();
    }
    ~IdentityTest() override {
        // The tests install entropy lambdas that capture their locals by reference, so the source
        // must not stay in place after a test.
        TZUtils::setEntropySource(nullptr);
        AppConfig::setFile("");
        // The path is reset before the reload, so that the preferences are no longer read from the
        // temporary folder.
        eng::FileUtils::resetForTests();
        eng::UserDefault::getInstance()->reload();
        TZUtils::resetBridgeForTests();
        TZUtils::resetPlatformForTests();
    }

    std::string storeFile() const { return m_dir.path() + "/store/UserDefault.plist"; }

    apptest::ScriptedPlatformHost host;
};

TEST_F(IdentityTest, CipherRoundTripsTextsWithoutZeroBytes) {
    std::mt19937 random(77);
    std::vector<std::string> texts = {"a", "hello world", "caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87",
                                      std::string(4096, 'q')};
    std::string binary(4096, '\0');
    for (char& c : binary) {
        // Gives values from 1 to 255. Zero is left out because the round trip is claimed only for
        // texts without zero bytes.
        c = static_cast<char>(1 + random() % 255);
    }
    texts.push_back(binary);
    // The empty device id sends the cipher to the fallback, so both sources of the stream are
    // covered, each with a short, a long and an empty key.
    for (const char* device : {"8a3f9c2e-device", ""}) {
        host.setAnswer(TZUtils::kActionDeviceId, device);
        for (const std::string& key :
             {std::string("k"), std::string(kIdentifierKey), std::string()}) {
            for (const std::string& text : texts) {
                const std::string enciphered = TZUtils::getEStr(text, key);
                // Padded base64 comes in groups of four, and swapping neighbours does not change
                // the length.
                EXPECT_EQ(enciphered.size() % 4, 0u);
                EXPECT_EQ(TZUtils::getDStr(enciphered, key), text)
                    << "device '" << device << "' key '" << key << "'";
            }
        }
    }
    EXPECT_EQ(TZUtils::getEStr("", "key"), "");
    EXPECT_EQ(TZUtils::getDStr("", "key"), "");
}

TEST_F(IdentityTest, CipherMatchesAPythonModelOfItsSteps) {
    const std::string plain = "20231114221320-123456789 and more text";
    // The model repeats the key over the device id with XOR, repeats that result over the text
    // with XOR, encodes to base64 and swaps each pair of neighbours, so "YWJj" would become
    // "WYjJ".
    const hltest::CommandResult python =
        hltest::runPython("import base64, sys\n"
                          "plain, key, device, fallback = (a.encode() for a in sys.argv[1:5])\n"
                          "stream = device or fallback\n"
                          "stream = bytes(c ^ key[i % len(key)] for i, c in enumerate(stream))\n"
                          "c = bytes(b ^ stream[i % len(stream)] for i, b in enumerate(plain))\n"
                          "t = list(base64.b64encode(c).decode())\n"
                          "for i in range(0, len(t) - 1, 2): t[i], t[i + 1] = t[i + 1], t[i]\n"
                          "print(''.join(t))\n",
                          {plain, kIdentifierKey, "8a3f9c2e-device", kFallback});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    host.setAnswer(TZUtils::kActionDeviceId, "8a3f9c2e-device");
    // Python's print ends its output with a newline, so one is added to our side.
    EXPECT_EQ(TZUtils::getEStr(plain, kIdentifierKey) + "\n", python.output);

    // The same steps without a device id: the stream is built from the fallback alone, at its full
    // length.
    const hltest::CommandResult fallback =
        hltest::runPython("import base64, sys\n"
                          "plain, key, fallback = (a.encode() for a in sys.argv[1:4])\n"
                          "assert len(fallback) == 12\n"
                          "stream = bytes(c ^ key[i % len(key)] for i, c in enumerate(fallback))\n"
                          "c = bytes(b ^ stream[i % len(stream)] for i, b in enumerate(plain))\n"
                          "t = list(base64.b64encode(c).decode())\n"
                          "for i in range(0, len(t) - 1, 2): t[i], t[i + 1] = t[i + 1], t[i]\n"
                          "print(''.join(t))\n",
                          {plain, kIdentifierKey, kFallback});
    ASSERT_EQ(fallback.exitCode, 0) << fallback.output;
    host.setAnswer(TZUtils::kActionDeviceId, "");
    EXPECT_EQ(TZUtils::getEStr(plain, kIdentifierKey) + "\n", fallback.output);
}

TEST_F(IdentityTest, OddLengthTextKeepsItsLastCharacter) {
    host.setAnswer(TZUtils::kActionDeviceId, "device");
    // Four bytes encipher to eight characters. The space added below makes nine, so it has no
    // partner in the pair swap, and the base64 decoder then skips it.
    const std::string enciphered = TZUtils::getEStr("abcd", "k");
    // The fifth character is outside the alphabet's pairs and stays where it is.
    EXPECT_EQ(TZUtils::getDStr(enciphered + " ", "k"), "abcd");
}

TEST_F(IdentityTest, IdentifierIsTheTimeAndAnEntropyNumber) {
    host.setAnswer(TZUtils::kActionDeviceId, "device-1");
    // The first two draws are refused; 4,000,000,000 is the smallest value that is. The third
    // becomes the number after the dash.
    std::vector<uint32_t> draws = {4000000000u, 4294967295u, 123456789u};
    TZUtils::setEntropySource([&draws] {
        // Calling front() on an empty vector is undefined, so the source can be asked no more than
        // three times.
        const uint32_t draw = draws.front();
        draws.erase(draws.begin());
        return draw;
    });
    // The ManualClock's wall time, 1,700,000,000 s, in UTC; draws past 3,999,999,999 are redrawn.
    EXPECT_EQ(TZUtils::getMyUUID(), "20231114221320-123456789");
    EXPECT_TRUE(draws.empty());
    const std::string stored = eng::UserDefault::getInstance()->getStringForKey("myuuid");
    // The stored form is enciphered, so it has to go through getDStr before it can be compared.
    EXPECT_EQ(TZUtils::getDStr(stored, kIdentifierKey), "20231114221320-123456789");
    EXPECT_FALSE(hltest::readFile(storeFile()).empty()) << "flushed on first use";
}

TEST_F(IdentityTest, IdentifierFromTheSystemSourceHasItsForm) {
    host.setAnswer(TZUtils::kActionDeviceId, "device-1");
    for (int i = 0; i < 20; ++i) {
        // An empty stored value makes the next call create a new identifier; otherwise all rounds
        // would check the same one.
        eng::UserDefault::getInstance()->setStringForKey("myuuid", "");
        const std::string identifier = TZUtils::getMyUUID();
        EXPECT_TRUE(TZUtils::isUserIdentifier(identifier)) << identifier;
        // Fourteen digits of time, a dash and one to nine digits give 16 to 24 characters.
        EXPECT_GE(identifier.size(), 16u);
        EXPECT_LE(identifier.size(), 24u);
    }
    // In order: nothing at all, a time of 13 digits, no number, a number of ten digits, a wrong
    // separator and a letter in the time.
    for (const char* bad : {"", "2023111422132-1", "20231114221320-", "20231114221320-1234567890",
                            "20231114221320x5", "2023111422132a-5"}) {
        EXPECT_FALSE(TZUtils::isUserIdentifier(bad)) << bad;
    }
}

TEST_F(IdentityTest, SameIdentifierInASecondProcessAndNoSecondWrite) {
    host.setAnswer(TZUtils::kActionDeviceId, "device-77");
    const std::string identifier = TZUtils::getMyUUID();
    const std::string storedFile = hltest::readFile(storeFile());
    ASSERT_FALSE(storedFile.empty());
    EXPECT_EQ(host.queryCount(TZUtils::kActionDeviceId), 1);

    EXPECT_EQ(TZUtils::getMyUUID(), identifier);
    EXPECT_EQ(TZUtils::getMyUUID(), identifier);
    EXPECT_EQ(host.queryCount(TZUtils::kActionDeviceId), 3) << "no cache: every call asks";
    // The file is compared whole, so the repeated calls must not have changed anything in the
    // store.
    EXPECT_EQ(hltest::readFile(storeFile()), storedFile);

    // The probe runs as a separate process with the same store, configuration and device id. It
    // can print the same identifier only by reading and deciphering what this process wrote.
    const hltest::CommandResult probe =
        hltest::runCommand(hltest::shellQuote(APPSHELL_UUID_PROBE) + " " +
                           hltest::shellQuote(m_dir.path() + "/store") + " " +
                           hltest::shellQuote(m_dir.file("config.plist")) + " device-77");
    ASSERT_EQ(probe.exitCode, 0) << probe.output;
    EXPECT_EQ(probe.output, identifier + " 1\n");
    EXPECT_EQ(hltest::readFile(storeFile()), storedFile);
}

TEST_F(IdentityTest, ValueFromAnotherDeviceIsReplacedWithALogLine) {
    host.setAnswer(TZUtils::kActionDeviceId, "first-device-id");
    uint32_t next = 1000;
    // Each draw is one higher, so the number shows how many identifiers were created: 1000 for the
    // first, 1001 for the replacement. The time part stays equal because the clock does not move.
    TZUtils::setEntropySource([&next] { return next++; });
    const std::string first = TZUtils::getMyUUID();
    EXPECT_EQ(first, "20231114221320-1000");

    // The stored text is now deciphered with a different stream, and what comes out is not
    // accepted as an identifier.
    host.setAnswer(TZUtils::kActionDeviceId, "another-device");
    hltest::LogCapture log;
    const std::string second = TZUtils::getMyUUID();
    EXPECT_EQ(second, "20231114221320-1001");
    EXPECT_TRUE(log.containsFragment("getMyUUID"));
    // Cleared so that the next call is judged alone. It must return the replacement without
    // logging, which shows that the new value was stored.
    log.clear();
    EXPECT_EQ(TZUtils::getMyUUID(), second);
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
