/*
 * Reads property lists into Dictionary and Array trees and writes such trees back, with Python's
 * plistlib and xmllint as outside judges of the format. Typically a script writes a file,
 * createWithContentsOfFile loads it, and the test checks values or passes the tree to
 * writePlistToFile for Python to load again. Bad input and unwritable trees are checked by a null
 * or false result together with the captured log line. The tests release no objects themselves,
 * because IoTest keeps an autorelease pool open around each test.
 */
#include "engine/core/array.h"
#include "engine/core/atomic_file.h"
#include "engine/core/dictionary.h"
#include "engine/core/string_object.h"
#include "engine/io/plist.h"
#include "engine/io/plist_value.h"
#include "engine/io/tests/io_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using iotest::IoTest;

// Every scalar kind, nesting, Unicode in keys and values (CJK, a check mark, a character outside
// the BMP), whitespace that must survive, and keys deliberately out of alphabetical order.
const char* kFixtureTree = R"PY(
import datetime, plistlib
tree = {
    "zebra": "first key, not sorted",
    "string": "hello",
    "empty": "",
    "padded": "  two spaces each side  ",
    "blank": "   ",
    "markup": "a<b>&c\"d'e",
    "lines": "one\ntwo\tthree",
    "cjk": "涂色本",
    "check": "\u2713",
    "astral": "\U0001F3A8 palette",
    "\u952e": "a CJK key",
    "int": 42,
    "negative": -7,
    "big": 1 << 40,
    "real": 3.25,
    "tiny": 1e-300,
    "yes": True,
    "no": False,
    "when": datetime.datetime(2024, 5, 17, 8, 30, 0),
    "blob": bytes(range(256)) * 2,
    "list": [1, "two", 2.5, [True, {"inner": "deep", "alpha": 0}], {}, []],
    "nested": {"m": {"z": 1, "a": [{"y": "x"}]}, "b": 2},
}
)PY";

// Runs appended to kFixtureTree, which defines the tree it compares with. Types are compared first
// because Python holds True equal to 1, and key lists are compared because dict equality ignores
// order. A mismatch ends in sys.exit with a message, which gives a non-zero exit code and so fails
// the test with the place of the difference.
const char* kCompareTrees = R"PY(
import plistlib, sys
def same(a, b, where):
    if type(a) is not type(b):
        sys.exit(f"{where}: {type(a).__name__} vs {type(b).__name__}")
    if isinstance(a, dict):
        if list(a.keys()) != list(b.keys()):
            sys.exit(f"{where}: key order {list(a.keys())} vs {list(b.keys())}")
        for k in a:
            same(a[k], b[k], where + "/" + k)
    elif isinstance(a, list):
        if len(a) != len(b):
            sys.exit(f"{where}: {len(a)} vs {len(b)} items")
        for i, (x, y) in enumerate(zip(a, b)):
            same(x, y, f"{where}[{i}]")
    elif a != b:
        sys.exit(f"{where}: {a!r} vs {b!r}")
with open(sys.argv[1], "rb") as f:
    written = plistlib.load(f)
same(tree, written, "")
print("equal")
)PY";

class PlistTest : public IoTest {
protected:
    std::string writeFixture(const std::string& name) {
        std::string path = m_dir.file(name);
        // plistlib sorts keys unless told not to, and that would destroy the order under test. sys
        // is imported inline because kFixtureTree imports just datetime and plistlib.
        python(std::string(kFixtureTree) + "with open(__import__('sys').argv[1], 'wb') as f:\n"
                                           "    plistlib.dump(tree, f, sort_keys=False)\n",
               {path});
        return path;
    }

    // A file with `body` inside <plist>.
    std::string writePlistBody(const std::string& name, const std::string& body) {
        std::string path = m_dir.file(name);
        hltest::writeFile(path,
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" +
                              body + "</plist>\n");
        return path;
    }

    static std::string text(eng::Dictionary* dict, const std::string& key) {
        return dict->valueForKey(key)->str();
    }
};

TEST_F(PlistTest, ReadsEveryKindInFileOrder) {
    eng::Dictionary* dict = eng::Dictionary::createWithContentsOfFile(writeFixture("in.plist"));
    ASSERT_NE(dict, nullptr);
    std::vector<std::string> expectedOrder = {
        "zebra", "string", "empty",        "padded", "blank",    "markup", "lines", "cjk",
        "check", "astral", "\xE9\x94\xAE", "int",    "negative", "big",    "real",  "tiny",
        "yes",   "no",     "when",         "blob",   "list",     "nested"};
    // File order starts with "zebra"; a reader that sorted its keys would put "astral" first.
    EXPECT_EQ(dict->keys(), expectedOrder);

    EXPECT_EQ(text(dict, "padded"), "  two spaces each side  ");
    // A string made of nothing but spaces must survive too, so the reader cannot drop blank text
    // inside a string element.
    EXPECT_EQ(text(dict, "blank"), "   ");
    EXPECT_EQ(text(dict, "markup"), "a<b>&c\"d'e");
    EXPECT_EQ(text(dict, "lines"), "one\ntwo\tthree");
    EXPECT_EQ(text(dict, "cjk"), "\xE6\xB6\x82\xE8\x89\xB2\xE6\x9C\xAC");
    EXPECT_EQ(text(dict, "check"), "\xE2\x9C\x93");
    EXPECT_EQ(text(dict, "astral"), "\xF0\x9F\x8E\xA8 palette");
    EXPECT_EQ(text(dict, "\xE9\x94\xAE"), "a CJK key");
    EXPECT_EQ(text(dict, "empty"), "");
    // Checks presence separately from the value, so the empty string counts as a stored entry.
    EXPECT_TRUE(dict->hasKey("empty"));

    EXPECT_EQ(dict->valueForKey("int")->intValue(), 42);
    EXPECT_EQ(dict->valueForKey("negative")->intValue(), -7);
    // 1 << 40 does not fit in 32 bits, so the value is compared as text instead of through
    // intValue.
    EXPECT_EQ(text(dict, "big"), "1099511627776");
    EXPECT_FLOAT_EQ(dict->valueForKey("real")->floatValue(), 3.25f);
    // 1e-300 is below the range of a float and would become 0 if it passed through one.
    EXPECT_EQ(dict->valueForKey("tiny")->doubleValue(), 1e-300);
    EXPECT_EQ(text(dict, "yes"), "1");
    EXPECT_EQ(text(dict, "no"), "0");
    EXPECT_TRUE(dict->valueForKey("yes")->boolValue());
    EXPECT_FALSE(dict->valueForKey("no")->boolValue());
    EXPECT_EQ(dict->valueForKey("no")->intValue(), 0);
    EXPECT_EQ(text(dict, "when"), "2024-05-17T08:30:00Z");

    // The blob is 512 bytes, and plistlib breaks its base64 into lines in the file. The text
    // expected here has no line breaks, so the reader has to remove that white space.
    std::string base64 = python("import base64; print(base64.b64encode(bytes(range(256)) * 2)"
                                ".decode(), end='')");
    EXPECT_EQ(text(dict, "blob"), base64);

    auto* list = dynamic_cast<eng::Array*>(dict->objectForKey("list"));
    ASSERT_NE(list, nullptr);
    // The six items are 1, "two", 2.5, the inner array, an empty dictionary and an empty array.
    // The last two must keep their kinds although they hold nothing.
    ASSERT_EQ(list->count(), 6u);
    EXPECT_EQ(static_cast<eng::String*>(list->objectAtIndex(1))->str(), "two");
    auto* inner = dynamic_cast<eng::Array*>(list->objectAtIndex(3));
    ASSERT_NE(inner, nullptr);
    auto* innerDict = dynamic_cast<eng::Dictionary*>(inner->objectAtIndex(1));
    ASSERT_NE(innerDict, nullptr);
    EXPECT_EQ(innerDict->keys(), (std::vector<std::string>{"inner", "alpha"}));
    EXPECT_EQ(dynamic_cast<eng::Dictionary*>(list->objectAtIndex(4))->count(), 0u);
    EXPECT_EQ(dynamic_cast<eng::Array*>(list->objectAtIndex(5))->count(), 0u);
}

TEST_F(PlistTest, WritesBackATreePlistlibReadsAsEqualInTheSameOrder) {
    eng::Dictionary* dict = eng::Dictionary::createWithContentsOfFile(writeFixture("in.plist"));
    ASSERT_NE(dict, nullptr);
    std::string out = m_dir.file("out.plist");
    ASSERT_TRUE(eng::writePlistToFile(dict, out));

    // The two script parts are joined into one, so the expected tree is the same literal that
    // produced the input file.
    EXPECT_EQ(python(std::string(kFixtureTree) + kCompareTrees, {out}), "equal\n");
    hltest::CommandResult lint = hltest::runCommand("xmllint --noout " + hltest::shellQuote(out));
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    // xmllint can print a warning and still exit with 0, so the output has to be empty as well.
    EXPECT_EQ(lint.output, "");
}

TEST_F(PlistTest, WritesAppStringsInInsertionOrderEscapedAndKeepsCarriageReturns) {
    eng::Dictionary* dict = eng::Dictionary::create();
    // An XML parser turns a raw CR LF into LF, so "cr\r\nlf" survives only if the writer escapes
    // the carriage return. "12" must stay a string and not turn into an integer, and the empty key
    // must be kept.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"z<&>", "tags <b> & \"quotes\""},
        {"a", "cr\r\nlf"},
        {"m", "\xE2\x9C\x93 \xF0\x9F\x8E\xA8"},
        {"number", "12"},
        {"", "empty key"},
    };
    for (const auto& [key, value] : entries) {
        dict->setObject(eng::String::create(value), key);
    }
    eng::Array* array = eng::Array::create();
    array->addObject(eng::String::create("x"));
    dict->setObject(array, "array");
    std::string out = m_dir.file("app.plist");
    ASSERT_TRUE(eng::writePlistToFile(dict, out));

    std::string script = R"PY(
import plistlib, sys
with open(sys.argv[1], "rb") as f:
    d = plistlib.load(f)
for k, v in d.items():
    print(repr(k), repr(v))
)PY";
    // Python prints reprs, so the carriage return and line feed show up as backslash escapes, and
    // '12' in quotes proves that it is a string.
    EXPECT_EQ(python(script, {out}), "'z<&>' 'tags <b> & \"quotes\"'\n"
                                     "'a' 'cr\\r\\nlf'\n"
                                     "'m' '\xE2\x9C\x93 \xF0\x9F\x8E\xA8'\n"
                                     "'number' '12'\n"
                                     "'' 'empty key'\n"
                                     "'array' ['x']\n");
    EXPECT_EQ(hltest::runCommand("xmllint --noout " + hltest::shellQuote(out)).exitCode, 0);

    eng::Dictionary* back = eng::Dictionary::createWithContentsOfFile(out);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->valueForKey("a")->str(), "cr\r\nlf");
    EXPECT_EQ(back->keys(), dict->keys());
}

TEST_F(PlistTest, ReadModifyWriteKeepsUnknownKeys) {
    std::string path = m_dir.file("export.plist");
    python("import plistlib, sys\n"
           "plistlib.dump({'unknown': {'deep': [1, 2.5, True]}, 'count': 3, 'title': 'x'},"
           " open(sys.argv[1], 'wb'), sort_keys=False)",
           {path});
    eng::Dictionary* dict = eng::Dictionary::createWithContentsOfFile(path);
    ASSERT_NE(dict, nullptr);
    // Replacing a value keeps the key's position, while a new key goes to the end. The count
    // changes from the integer 3 to the string '4', because a String object is stored; the
    // untouched entries keep their integer, real and boolean types.
    dict->setObject(eng::String::create("4"), "count");
    dict->setObject(eng::String::create("new"), "added");
    ASSERT_TRUE(eng::writePlistToFile(dict, path));
    EXPECT_EQ(
        python("import plistlib, sys\nprint(plistlib.load(open(sys.argv[1], 'rb')))", {path}),
        "{'unknown': {'deep': [1, 2.5, True]}, 'count': '4', 'title': 'x', 'added': 'new'}\n");
}

TEST_F(PlistTest, ArraysReadAndWriteAsRoots) {
    std::string path = m_dir.file("list.plist");
    python("import plistlib, sys\nplistlib.dump([3, 'b', {'k': 'v'}], open(sys.argv[1], 'wb'))",
           {path});
    eng::Array* array = eng::Array::createWithContentsOfFile(path);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->count(), 3u);
    std::string out = m_dir.file("list-out.plist");
    ASSERT_TRUE(eng::writePlistToFile(array, out));
    // The 3 comes back without quotes, so a number that was read keeps its type when it is
    // written.
    EXPECT_EQ(python("import plistlib, sys\nprint(plistlib.load(open(sys.argv[1], 'rb')))", {out}),
              "[3, 'b', {'k': 'v'}]\n");
}

TEST_F(PlistTest, ExternalEntitiesAreNeverLoaded) {
    std::string marker = m_dir.file("marker.txt");
    const std::string secret = "SECRET-MARKER-7f3a";
    hltest::writeFile(marker, secret);
    std::string path = m_dir.file("xxe.plist");
    // The entity stands once as the whole of a string and once in the middle of text, since a
    // parser may treat the two differently. The parameter entity is declared but not used.
    hltest::writeFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!DOCTYPE plist [\n"
                            "  <!ENTITY xxe SYSTEM \"file://" +
                                marker +
                                "\">\n"
                                "  <!ENTITY % remote SYSTEM \"file://" +
                                marker +
                                "\">\n"
                                "]>\n"
                                "<plist version=\"1.0\"><dict>\n"
                                "<key>a</key><string>&xxe;</string>\n"
                                "<key>b</key><array><string>before &xxe; after</string></array>\n"
                                "</dict></plist>\n");
    // The fixture does leak the marker through a parser that expands entities.
    ASSERT_NE(hltest::runCommand("xmllint --noent " + hltest::shellQuote(path)).output.find(secret),
              std::string::npos);

    hltest::LogCapture logs;
    eng::Dictionary* dict = eng::Dictionary::createWithContentsOfFile(path);
    // Two outcomes are accepted: the file is refused with a log line naming it, or it loads and
    // the marker appears nowhere in the tree.
    if (!dict) {
        EXPECT_TRUE(logs.containsFragment(path));
        return;
    }
    // A std::function, because the lambda calls itself by name to go down into dictionaries and
    // arrays.
    std::function<void(eng::Object*)> check = [&](eng::Object* object) {
        if (auto* d = dynamic_cast<eng::Dictionary*>(object)) {
            for (const auto& key : d->keys()) {
                EXPECT_EQ(key.find(secret), std::string::npos);
                check(d->objectForKey(key));
            }
        } else if (auto* a = dynamic_cast<eng::Array*>(object)) {
            for (eng::Object* item : a->snapshot()) {
                check(item);
            }
        } else if (auto* s = dynamic_cast<eng::String*>(object)) {
            EXPECT_EQ(s->str().find(secret), std::string::npos) << s->str();
        }
    };
    check(dict);
}

struct DepthCase {
    int depth;
    bool accepted;
};
// Google Test finds this through argument-dependent lookup and shows the depth in failure messages
// instead of the struct's bytes.
void PrintTo(const DepthCase& c, std::ostream* out) {
    *out << c.depth;
}

class PlistDepth : public PlistTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(PlistDepth, NestingPastTheLimitIsALoggedFailure) {
    const DepthCase& c = GetParam();
    std::string path = m_dir.file("deep.plist");
    // The depth counts the nested arrays alone. At 256 the string at the bottom sits inside the
    // 256th array and the file is still accepted.
    python("import sys\nn = int(sys.argv[2])\n"
           "open(sys.argv[1], 'w').write('<plist version=\"1.0\">' + '<array>' * n +"
           " '<string>bottom</string>' + '</array>' * n + '</plist>')",
           {path, std::to_string(c.depth)});
    hltest::LogCapture logs;
    eng::Array* array = eng::Array::createWithContentsOfFile(path);
    EXPECT_EQ(array != nullptr, c.accepted);
    // The message must be there exactly when the file is refused, so an accepted file may not log
    // it.
    EXPECT_EQ(logs.containsFragment(path + ": nesting deeper than 256"), !c.accepted);
}

// 256 and 257 lie on either side of the limit. 10000 shows that the reader gives up at the limit
// instead of following the nesting all the way down.
INSTANTIATE_TEST_SUITE_P(PlistDepths, PlistDepth,
                         ::testing::Values(DepthCase{256, true}, DepthCase{257, false},
                                           DepthCase{10000, false}),
                         [](const ::testing::TestParamInfo<DepthCase>& info) {
                             // Test names may hold letters, digits and underscores, so the number
                             // gets a word in front, as in "depth256".
                             return "depth" + std::to_string(info.param.depth);
                         });

// A case sets either logFragment or damaged. When logFragment is null, damaged must be set,
// because the test searches the content for it.
struct MalformedCase {
    const char* name;
    const char* content;
    // The reader's own words for what is wrong, or null for damage the XML parser finds.
    const char* logFragment;
    // For damage the XML parser finds: the element it is in. The parser's words are its own,
    // but the line must place it: "at byte N" with N inside that element.
    const char* damaged = nullptr;
};
void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << c.name;
}

class PlistMalformed : public PlistTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(PlistMalformed, GivesNullAndALogLineNamingTheFile) {
    const MalformedCase& c = GetParam();
    std::string path = m_dir.file(std::string(c.name) + ".plist");
    hltest::writeFile(path, c.content);
    hltest::LogCapture logs;
    EXPECT_EQ(eng::Dictionary::createWithContentsOfFile(path), nullptr);
    const std::string prefix = "plist error, " + path + ": ";
    if (c.logFragment) {
        EXPECT_TRUE(logs.containsFragment(prefix + c.logFragment))
            << (logs.lines().empty() ? "no log line" : logs.lines().front());
        return;
    }
    const std::vector<std::string> lines = logs.lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines.front();
    // rfind from position 0 can match just at the start, so this tests that the line begins with
    // the prefix.
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    // Takes the last match, so similar words earlier in the line cannot be mistaken for the
    // position.
    const size_t at = line.rfind(" at byte ");
    ASSERT_NE(at, std::string::npos) << line;
    // " at byte " is 9 characters long, which puts the pointer on the first digit; atoll stops at
    // whatever follows the number.
    const long long offset = std::atoll(line.c_str() + at + 9);
    const std::string content = c.content;
    const size_t start = content.find(c.damaged);
    ASSERT_NE(start, std::string::npos);
    EXPECT_GE(offset, static_cast<long long>(start)) << line;
    // The end is included, because a parser may report the place just after the damage. In
    // "truncated" the piece "<str" starts at byte 25 and is 4 long, so offsets 25 to 29 pass, and
    // 29 is the end of the input.
    EXPECT_LE(offset, static_cast<long long>(start + std::strlen(c.damaged))) << line;
}

// The name serves both as the test name and as the file name, so it has to be unique and free of
// punctuation. The last cases are well-formed XML that is not a usable property list for a
// Dictionary.
INSTANTIATE_TEST_SUITE_P(
    PlistMalformedCases, PlistMalformed,
    ::testing::Values(
        MalformedCase{"unclosed", "<plist><dict><key>a</key><string>x</dict></plist>", nullptr,
                      "<string>x</dict>"},
        MalformedCase{"truncated", "<plist><dict><key>a</key><str", nullptr, "<str"},
        MalformedCase{"notxml", "just some text", nullptr, "just some text"},
        MalformedCase{"empty", "", "empty input"},
        MalformedCase{"novalue", "<plist><dict><key>a</key></dict></plist>",
                      "key \"a\" has no value"},
        MalformedCase{"nokey", "<plist><dict><string>x</string></dict></plist>",
                      "<string> where a <key> was expected"},
        MalformedCase{"unknown", "<plist><dict><key>a</key><foo/></dict></plist>",
                      "unexpected element <foo>"},
        MalformedCase{"nested", "<plist><dict><key>a</key><string>x<b/></string></dict></plist>",
                      "unexpected <b> inside <string>"},
        MalformedCase{"scalarroot", "<plist><string>x</string></plist>", "the root is <string>"},
        MalformedCase{"emptyplist", "<plist version=\"1.0\"/>", "the property list is empty"},
        MalformedCase{"arrayroot", "<plist><array/></plist>",
                      "the root is an array where a dictionary was expected"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST_F(PlistTest, ADictionaryRootIsAFailureWhereAnArrayIsAskedAndAMissingFileToo) {
    std::string path = writePlistBody("dict.plist", "<dict/>");
    hltest::LogCapture logs;
    // The file is valid, so the failure comes purely from its root being of the wrong kind for the
    // caller.
    EXPECT_EQ(eng::Array::createWithContentsOfFile(path), nullptr);
    EXPECT_TRUE(logs.containsFragment("a dictionary where an array was expected"));
    EXPECT_EQ(eng::Dictionary::createWithContentsOfFile(m_dir.file("missing.plist")), nullptr);
    EXPECT_TRUE(logs.containsFragment("missing.plist: cannot read the file"));
}

TEST_F(PlistTest, ReadsThroughTheSearchPaths) {
    // The file lies directly in m_dir, so making that the resource root lets the bare name be
    // found by lookup instead of by its full path.
    eng::FileUtils::getInstance()->setResourceRoot(m_dir.path());
    writePlistBody("layout.plist", "<dict><key>k</key><string>v</string></dict>");
    eng::Dictionary* dict = eng::Dictionary::createWithContentsOfFile("layout.plist");
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->valueForKey("k")->str(), "v");
}

// An Object that is none of the kinds a property list can hold, used to make the writer refuse a
// tree.
class Opaque : public eng::Object {
public:
    bool init() { return true; }
};

TEST_F(PlistTest, UnwritableTreesFailAndLeaveTheOldFile) {
    std::string path = m_dir.file("keep.plist");
    hltest::writeFile(path, "old contents");
    struct Case {
        const char* what;
        std::function<eng::Object*()> make;
        const char* logFragment;
    };
    // XML 1.0 has no way to write byte 0x07, even escaped. C3 needs a continuation byte but is
    // followed by "(", C0 AF is a two-byte form of "/", and ED A0 80 encodes the surrogate U+D800.
    // In each of these the log names the first offending byte.
    const Case cases[] = {
        {"control character", [] { return eng::String::create("bell\x07"); }, "byte 0x07"},
        {"invalid UTF-8", [] { return eng::String::create("bad \xC3("); }, "byte 0xc3"},
        {"overlong UTF-8", [] { return eng::String::create("\xC0\xAF"); }, "byte 0xc0"},
        {"surrogate", [] { return eng::String::create("\xED\xA0\x80"); }, "byte 0xed"},
        {"other object", [] { return eng::create<Opaque>(); }, "neither a dictionary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Dictionary* dict = eng::Dictionary::create();
        dict->setObject(c.make(), "key");
        hltest::LogCapture logs;
        EXPECT_FALSE(eng::writePlistToFile(dict, path));
        EXPECT_TRUE(logs.containsFragment(c.logFragment));
        EXPECT_TRUE(logs.containsFragment(path + " not written"));
        // The old file is untouched, so a tree that cannot be written must fail before the target
        // is replaced.
        EXPECT_EQ(hltest::readFile(path), "old contents");
    }
}

TEST_F(PlistTest, ADictionaryHoldingItselfFailsInsteadOfRecursingForever) {
    eng::Dictionary* dict = eng::Dictionary::create();
    dict->setObject(dict, "self");
    std::string xml;
    hltest::LogCapture logs;
    EXPECT_FALSE(eng::plistToXml(dict, xml));
    // The writer does not look for cycles as such: the same limit of 256 levels ends the descent
    // into the dictionary.
    EXPECT_TRUE(logs.containsFragment("nests deeper than 256"));
    // Takes the dictionary out of itself again, so that the cycle does not outlast the test.
    dict->removeObjectForKey("self");
}

TEST_F(PlistTest, AFailedWriteLeavesThePreviousFile) {
    std::string path = m_dir.file("saved.plist");
    eng::Dictionary* dict = eng::Dictionary::create();
    dict->setObject(eng::String::create("first"), "v");
    ASSERT_TRUE(eng::writePlistToFile(dict, path));
    std::string before = hltest::readFile(path);
    dict->setObject(eng::String::create("second"), "v");
    eng::setAtomicWriteFailure(1);
    // EXPECT and not ASSERT, so the next line still runs when this check fails. The failure
    // setting is global and would otherwise spoil later writes.
    EXPECT_FALSE(eng::writePlistToFile(dict, path));
    eng::setAtomicWriteFailure(0);
    EXPECT_EQ(hltest::readFile(path), before);
}

TEST_F(PlistTest, TypedValuesWriteTheirElements) {
    eng::Dictionary* dict = eng::Dictionary::create();
    dict->setObject(eng::PlistValue::createInteger(-3), "i");
    // The float has to be written with the digits that identify it as a float. Widened to double
    // first, 0.1f would print as 0.10000000149011612 and not match the expected 0.1.
    dict->setObject(eng::PlistValue::createFloat(0.1f), "f");
    dict->setObject(eng::PlistValue::createDouble(0.1), "d");
    dict->setObject(eng::PlistValue::createBool(true), "t");
    // A bool must come back as False and not 0, so it needs its own element instead of an integer.
    dict->setObject(eng::PlistValue::createBool(false), "n");
    std::string path = m_dir.file("typed.plist");
    ASSERT_TRUE(eng::writePlistToFile(dict, path));
    EXPECT_EQ(python("import plistlib, sys\nprint(plistlib.load(open(sys.argv[1], 'rb')))", {path}),
              "{'i': -3, 'f': 0.1, 'd': 0.1, 't': True, 'n': False}\n");
}

} // namespace
