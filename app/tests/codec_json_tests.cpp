// The JSON reader: the lenient rules case by case, memory through the hooks, nesting depth,
// and agreement with Python's json on generated documents.

#include "app/codecs/json.h"

#include "engine/io/file_utils.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace rq;

// Parses on construction and disposes on destruction.
struct Parsed {
    // Member order matters: source is declared before root, so the parse runs over this object's
    // own copy of the text. errorOffset subtracts source.c_str() from the error pointer, which is
    // meaningful only because both point into that one buffer.
    explicit Parsed(const std::string& text) : source(text), root(Json_create(source.c_str())) {}
    // A failed parse leaves root null, and several tests below build such objects on purpose, so
    // Json_dispose has to accept null.
    ~Parsed() { Json_dispose(root); }
    std::string source;
    Json* root;
    // Where the parse failed, counted from the start of the text.
    long errorOffset() const { return Json_getError() ? Json_getError() - source.c_str() : -1; }
};

TEST(CodecJson, MembersAreFoundIgnoringCaseWithTextAround) {
    Parsed parsed("   {\"A\" : 1 }  trailing text");
    ASSERT_NE(parsed.root, nullptr);
    // A parse that succeeds reports no error, even with unread text left after the closing brace.
    EXPECT_EQ(Json_getError(), nullptr);
    EXPECT_EQ(Json_getInt(parsed.root, "a", 0), 1);
    EXPECT_EQ(Json_getInt(parsed.root, "A", 0), 1);
    EXPECT_EQ(Json_getInt(parsed.root, "b", 7), 7);
}

// Blanks are skipped before the offset is taken. In {"a" 1} the quote closes at 3, the blank is at
// 4, and the error is the 1 at 5, where a colon belongs. A string cut off inside an array fails at
// the end of the text, offset 5 for the five characters of ["abc.
TEST(CodecJson, SyntaxErrorsFailAtTheOffendingCharacter) {
    const struct {
        const char* text;
        long offset;
    } cases[] = {
        {"[1, 2,]", 6}, {"{\"a\" 1}", 5}, {"{\"a\":1,}", 7}, {"[1 2]", 3},
        {"x", 0},       {"[\"abc", 5},    {"{1:2}", 1},      {"", 0},
    };
    for (const auto& c : cases) {
        Parsed parsed(c.text);
        EXPECT_EQ(parsed.root, nullptr) << c.text;
        EXPECT_EQ(parsed.errorOffset(), c.offset) << c.text;
    }
}

TEST(CodecJson, NumbersReadInDoubleAndSaturate) {
    Parsed parsed("{\"p\":2.75,\"n\":-2.75,\"e\":1e3,\"big\":16777217,\"epoch\":1700000000,"
                  "\"lead\":0123,\"huge\":1e300,\"low\":-3e9,\"tiny\":1e-400,\"m\":-,"
                  "\"exp\":2E+2,\"dot\":5.}");
    ASSERT_EQ(parsed.root, nullptr) << "\"5.\" leaves the '.' where '}' belongs";

    // The same members without the lone minus and the "5." parse, so the values can be read one by
    // one.
    Parsed good("{\"p\":2.75,\"n\":-2.75,\"e\":1e3,\"big\":16777217,\"epoch\":1700000000,"
                "\"lead\":0123,\"huge\":1e300,\"low\":-3e9,\"tiny\":1e-400,\"exp\":2E+2}");
    ASSERT_NE(good.root, nullptr);
    Json* root = good.root;
    EXPECT_FLOAT_EQ(Json_getFloat(root, "p", 0), 2.75f);
    // Json_getInt cuts toward zero: 2.75 gives 2 and -2.75 gives -2, where rounding down would
    // give -3.
    EXPECT_EQ(Json_getInt(root, "p", 0), 2);
    EXPECT_EQ(Json_getInt(root, "n", 0), -2);
    EXPECT_EQ(Json_getInt(root, "e", 0), 1000);
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold. Getting it back exactly
    // shows that the integer is not derived from the float value, which is 16777216 for the same
    // item at the end of this test.
    EXPECT_EQ(Json_getInt(root, "big", 0), 16777217);
    EXPECT_EQ(Json_getInt(root, "epoch", 0), 1700000000);
    EXPECT_EQ(Json_getInt(root, "lead", 0), 123);
    // Values outside the int32 range stop at its nearest end; converting them directly from double
    // would be undefined behaviour.
    EXPECT_EQ(Json_getInt(root, "huge", 0), INT32_MAX);
    EXPECT_EQ(Json_getInt(root, "low", 0), INT32_MIN);
    EXPECT_EQ(Json_getFloat(root, "huge", 0), std::numeric_limits<float>::infinity());
    // The default is 1, so a 0 can only come from the text: 1e-400 is too small even for a double
    // and reads as zero.
    EXPECT_EQ(Json_getFloat(root, "tiny", 1), 0.0f);
    EXPECT_EQ(Json_getInt(root, "exp", 0), 200);
    EXPECT_EQ(Json_getItem(root, "big")->floatValue, 16777216.0f);
}

TEST(CodecJson, StringEscapesAndSurrogates) {
    const struct {
        const char* text;
        std::string decoded;
    } cases[] = {
        {"\"a\\u00e9b\"", "a\xC3\xA9"
                          "b"},
        {"\"x\\u0000y\"", "xy"},
        {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
        {"\"a\\udc00b\"", "ab"},        // a lone low surrogate
        {"\"a\\ud83db\"", "ab"},        // a high surrogate without a second escape
        {"\"a\\ud83d\\nb\"", "a\nb"},   // ... followed by another escape
        {"\"a\\ud83d\\u0041b\"", "ab"}, // ... with a second \u that is no low one
        {"\"\\b\\f\\n\\r\\t\\\"\\\\\\/\\q\"", "\b\f\n\r\t\"\\/q"},
        {"\"\\u20AC\"", "\xE2\x82\xAC"},
        {"\"unterminated", "unterminated"},
        {"\"ends in a backslash\\", "ends in a backslash"},
        {"\"short \\u12", "short "}, // fewer than four digits at the end
        {"\"short \\u1x\"", "short x"},
    };
    for (const auto& c : cases) {
        Parsed parsed(c.text);
        // This one must be an ASSERT, because the next lines read through root.
        ASSERT_NE(parsed.root, nullptr) << c.text;
        EXPECT_EQ(parsed.root->valueKind, Json_String);
        EXPECT_EQ(std::string(parsed.root->textValue), c.decoded) << c.text;
    }
}

TEST(CodecJson, GettersLookupsAndKeywords) {
    Parsed strayInObject("{\"k\":nullx}");
    EXPECT_EQ(strayInObject.root, nullptr) << "the stray x stands where ',' or '}' belongs";
    // Json_getError takes no tree, so it speaks for the latest parse. The offset therefore has to
    // be read before the next Parsed is built.
    EXPECT_EQ(strayInObject.errorOffset(), 9);
    // At the top level the same stray x is merely text after the value, which the reader ignores.
    Parsed lenient("nullx");
    ASSERT_NE(lenient.root, nullptr);
    EXPECT_EQ(lenient.root->valueKind, Json_NULL);

    Parsed doc("{\"n\":5,\"s\":\"text\",\"one\":1,\"t\":true,\"f\":false,\"z\":null,"
               "\"list\":[10,20],\"dup\":1,\"dup\":2}");
    Json* root = doc.root;
    ASSERT_NE(root, nullptr);
    // The getters treat a wrong kind differently. Json_getString falls back to the default for a
    // number, but Json_getBool gives false for the number 1 despite a default of true, and
    // Json_getInt gives 0 for true despite a default of 9. For those two the default stands in for
    // a missing member, not for one of another kind.
    EXPECT_STREQ(Json_getString(root, "n", "default"), "default");
    EXPECT_STREQ(Json_getString(root, "s", "default"), "text");
    EXPECT_STREQ(Json_getString(root, "missing", "default"), "default");
    EXPECT_FALSE(Json_getBool(root, "one", true));
    EXPECT_TRUE(Json_getBool(root, "t", false));
    EXPECT_FALSE(Json_getBool(root, "f", true));
    EXPECT_TRUE(Json_getBool(root, "missing", true));
    EXPECT_EQ(Json_getInt(root, "t", 9), 0);
    EXPECT_EQ(Json_getFloat(root, "s", 9), 0.0f);
    EXPECT_EQ(Json_getItem(root, "z")->valueKind, Json_NULL);
    // Both members named "dup" stay in the tree. Lookup stops at the first, giving 1, while the
    // size of 9 counts the two separately.
    EXPECT_EQ(Json_getInt(root, "dup", 0), 1);
    EXPECT_EQ(Json_getSize(root), 9);

    Json* list = Json_getItem(root, "list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Json_getSize(list), 2);
    EXPECT_EQ(Json_getItemAt(list, 5), nullptr);
    // A negative index gives the first item instead of null; only an index past the end gives
    // null.
    EXPECT_EQ(Json_getItemAt(list, -3), list->firstChild);
    EXPECT_EQ(Json_getItemAt(list, 1)->intValue, 20);
    EXPECT_EQ(Json_getItemAt(list, 1)->prevItem, list->firstChild);
    // A null name matches an item that has no name. Array items have none, so the first one is
    // found, whereas every member of the object has a name and nothing matches.
    EXPECT_EQ(Json_getItem(list, nullptr), list->firstChild);
    EXPECT_EQ(Json_getItem(root, nullptr), nullptr);
    // The parser leaves childCount at 0 although the list holds two items, so code that needs the
    // length must call Json_getSize.
    EXPECT_EQ(list->childCount, 0);
}

TEST(CodecJson, NestingPastTheLimitFailsAtTheFirstBracketTooDeep) {
    // Exactly kJsonMaxDepth open brackets are accepted. With one more, the bracket at index
    // kJsonMaxDepth is the first beyond the limit, and that index is the error offset.
    const std::string deep = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
    Parsed ok(deep);
    EXPECT_NE(ok.root, nullptr);

    Parsed tooDeep(std::string(kJsonMaxDepth + 1, '[') + std::string(kJsonMaxDepth + 1, ']'));
    EXPECT_EQ(tooDeep.root, nullptr);
    EXPECT_EQ(tooDeep.errorOffset(), kJsonMaxDepth);

    // A second '{' stands where a quoted name belongs, so this text fails without nesting deeply.
    // The run of '[' below is the one that would recurse 100000 levels if the limit did not stop
    // it.
    Parsed objects(std::string(100000, '{'));
    EXPECT_EQ(objects.root, nullptr);
    Parsed brackets(std::string(100000, '['));
    EXPECT_EQ(brackets.root, nullptr);
    EXPECT_EQ(brackets.errorOffset(), kJsonMaxDepth);
}

// Blocks handed out and not yet returned. Zero after a document means that mallocs and frees
// balanced.
long s_live = 0;
long s_allocations = 0;
void* countingMalloc(size_t size) {
    ++s_live;
    ++s_allocations;
    return std::malloc(size);
}
// The count drops for a null pointer too, so releasing null through the hook would show up as a
// negative s_live.
void countingFree(void* memory) {
    --s_live;
    std::free(memory);
}

TEST(CodecJson, EveryBlockGoesBackThroughTheReleaseHook) {
    // Both hooks go in before any parse, so each block counted on the way out is also counted on
    // the way back.
    _setMalloc(countingMalloc);
    _setFree(countingFree);
    s_live = s_allocations = 0;
    const char* documents[] = {
        "{\"a\":[1,{\"b\":\"text\",\"c\":[true,null]}],\"d\":\"\\u00e9\"}",
        "{\"a\":[1,{\"b\":\"text\",\"c\":[true,", // fails half-way
        "[\"x\",\"y\",]",
    };
    for (const char* text : documents) {
        // The second and third documents fail, and Json_create then returns null. Dispose has
        // nothing to release for them, so the parser itself must have freed the partly built tree.
        Json_dispose(Json_create(text));
        EXPECT_EQ(s_live, 0) << text;
    }
    // Without this check the zero balances would also hold if the parser never called the hooks at
    // all.
    EXPECT_GT(s_allocations, 10);
    // The hooks are shared by the whole process. The checks above are EXPECTs, so these lines are
    // reached even after a failure and later tests do not run through the counters.
    _setMalloc(nullptr);
    _setFree(nullptr);
}

TEST(CodecJson, CallocHonoursCountAndRefusesOverflow) {
    // Four items of eight bytes make 32 bytes, and each must read as zero.
    auto* block = static_cast<unsigned char*>(_calloc(4, 8));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(block[i], 0);
    }
    _free(block);
    // Three times SIZE_MAX / 2 does not fit in size_t. The call must return null, not allocate
    // whatever the wrapped product happens to be.
    EXPECT_EQ(_calloc(SIZE_MAX / 2, 3), nullptr);
}

TEST(CodecJson, ReadFileFindsPackagedAndAbsoluteFiles) {
    hltest::TempDir dir;
    hltest::writeFile(dir.file("doc.json"), "{\"k\":1}");
    // With the temp folder as resource root, the bare name and the absolute path in the loop reach
    // the same file.
    eng::FileUtils::getInstance()->setResourceRoot(dir.path());
    for (const std::string& path : {std::string("doc.json"), dir.file("doc.json")}) {
        int length = -1;
        char* data = _Util_readFile(path.c_str(), &length);
        ASSERT_NE(data, nullptr) << path;
        EXPECT_EQ(length, 7);
        // The text is seven bytes long. The terminator sits just after them and is not part of the
        // reported length, which lets the buffer go straight to a reader of C strings.
        EXPECT_EQ(data[7], '\0');
        EXPECT_STREQ(data, "{\"k\":1}");
        _free(data);
    }
    hltest::writeFile(dir.file("empty.json"), "");
    int length = -1;
    char* empty = _Util_readFile("empty.json", &length);
    // An empty file gives a real buffer with length 0, while a missing file gives null. Callers
    // tell the two apart by the pointer, not by the length.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(length, 0);
    _free(empty);

    hltest::LogCapture log;
    EXPECT_EQ(_Util_readFile("missing.json", &length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(log.containsFragment("missing.json"));
    // FileUtils is a singleton whose resource root still points into this test's temp folder, so
    // it is reset before another test uses it.
    eng::FileUtils::resetForTests();
}

// One line per node in document order: depth, kind, the name in hex (or "-") and the value.
void flatten(const Json* node, int depth, std::vector<std::string>& lines) {
    static const char digits[] = "0123456789abcdef";
    // Names and strings may hold blanks and line breaks, which would break the line format and the
    // splitting in sameLine; hex has neither. The bytes are read as unsigned, because a negative
    // char would index outside digits.
    auto hex = [](const char* text) {
        std::string out;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
            out += digits[*p >> 4];
            out += digits[*p & 15];
        }
        return out;
    };
    for (; node; node = node->nextItem) {
        // For {"a":1} the lines are "0 6 - " and "1 3 n61 1 1065353216", the last number being the
        // bits of 1.0f. The "n" prefix keeps an empty name distinct from no name, which is "-".
        std::string line = std::to_string(depth) + " " + std::to_string(node->valueKind) + " " +
                           (node->itemName ? "n" + hex(node->itemName) : std::string("-")) + " ";
        if (node->valueKind == Json_String) {
            line += "s" + hex(node->textValue);
        } else if (node->valueKind == Json_Number) {
            uint32_t bits;
            std::memcpy(&bits, &node->floatValue, 4);
            line += std::to_string(node->intValue) + " " + std::to_string(bits);
        }
        lines.push_back(line);
        // A node's line is pushed before its children are visited, the same order in which the
        // Python function flat writes its lines.
        flatten(node->firstChild, depth + 1, lines);
    }
}

// Equal lines, except numbers: Python gives "i <int>" or "f <float32 bits>".
bool sameLine(const std::string& ours, const std::string& python) {
    std::istringstream a(ours), b(python);
    std::string depthA, kindA, nameA, depthB, kindB, nameB;
    a >> depthA >> kindA >> nameA;
    b >> depthB >> kindB >> nameB;
    if (depthA != depthB || kindA != kindB || nameA != nameB) {
        return false;
    }
    // Kinds other than number must match to the last character, including the blank that ends the
    // lines of containers and keywords.
    if (kindA != "3") {
        return ours == python;
    }
    long intValue = 0;
    long long bitsA = 0;
    a >> intValue >> bitsA;
    std::string form;
    long long value = 0;
    b >> form >> value;
    // Python's integers are drawn from the int32 range, so the integer value must match exactly,
    // with no saturation involved.
    if (form == "i") {
        return intValue == value;
    }
    // Neighbouring floats of one sign have bit patterns that differ by one, so this accepts a
    // difference of a single unit in the last place. The truncated integer value on our line is
    // not compared here.
    return std::llabs(bitsA - value) <= 1;
}

TEST(CodecJson, AgreesWithPythonOnGeneratedDocuments) {
    hltest::TempDir dir;
    // The fixed seed makes every run test the same documents. Objects are lists of pairs, not
    // dicts, so that a repeated first name survives into the text. Each string is written either
    // escaped or as raw UTF-8, at random, which exercises both decoding paths. Containers stop at
    // depth 6, far from endless nesting.
    const hltest::CommandResult python = hltest::runPython(R"PY(
import json, random, struct, sys
rng = random.Random(1234)
def text():
    pool = 'abcXYZ 09"\\/\b\f\n\r\t' + '\u00e9\u4e2d\u20ac' + '\U0001F600\U00010348' + '\x01\x1f'
    return ''.join(rng.choice(pool) for _ in range(rng.randint(0, 12)))
def number():
    kind = rng.randint(0, 3)
    if kind == 0: return rng.randint(-2**31, 2**31 - 1)
    if kind == 1: return rng.randint(-1000, 1000)
    if kind == 2: return rng.uniform(-1e6, 1e6)
    return rng.uniform(-1, 1) * 10 ** rng.randint(-20, 20)
def value(depth):
    kind = rng.randint(0, 7 if depth < 6 else 4)
    if kind == 0: return None
    if kind == 1: return rng.random() < 0.5
    if kind in (2, 3): return number()
    if kind == 4: return text()
    if kind in (5, 6): return [value(depth + 1) for _ in range(rng.randint(0, 4))]
    names = [text() for _ in range(rng.randint(0, 4))]
    if names and rng.random() < 0.3: names.append(names[0])
    return ('obj', [(n, value(depth + 1)) for n in names])
def dump(v):
    if isinstance(v, tuple):
        return '{' + ','.join(json.dumps(n, ensure_ascii=rng.random() < 0.5) + ':' + dump(x)
                              for n, x in v[1]) + '}'
    if isinstance(v, list): return '[' + ', '.join(dump(x) for x in v) + ']'
    return json.dumps(v, ensure_ascii=rng.random() < 0.5)
def flat(v, depth, name, out):
    tag = '-' if name is None else 'n' + name.encode().hex()
    if v is None: out.append('%d 2 %s ' % (depth, tag))
    elif v is True: out.append('%d 1 %s ' % (depth, tag))
    elif v is False: out.append('%d 0 %s ' % (depth, tag))
    elif isinstance(v, int): out.append('%d 3 %s i %d' % (depth, tag, v))
    elif isinstance(v, float):
        bits = struct.unpack('<I', struct.pack('<f', v))[0]
        out.append('%d 3 %s f %d' % (depth, tag, bits))
    elif isinstance(v, str): out.append('%d 4 %s s%s' % (depth, tag, v.encode().hex()))
    elif isinstance(v, list):
        out.append('%d 5 %s ' % (depth, tag))
        for x in v: flat(x, depth + 1, None, out)
    else:
        out.append('%d 6 %s ' % (depth, tag))
        for n, x in v[1]: flat(x, depth + 1, n, out)
folder = sys.argv[1]
for k in range(60):
    v = ('obj', [(text(), value(1)) for _ in range(rng.randint(1, 5))]) if k % 2 else value(0)
    doc = dump(v)
    out = []
    flat(v, 0, None, out)
    open('%s/doc%d.json' % (folder, k), 'w', encoding='utf-8').write(doc)
    open('%s/doc%d.txt' % (folder, k), 'w').write('\n'.join(out) + '\n')
)PY",
                                                           {dir.path()});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    // The count must agree with range(60) in the script, which names the files doc0 to doc59.
    for (int k = 0; k < 60; ++k) {
        const std::string doc = hltest::readFile(dir.file("doc" + std::to_string(k) + ".json"));
        std::istringstream expected(hltest::readFile(dir.file("doc" + std::to_string(k) + ".txt")));
        Parsed parsed(doc);
        ASSERT_NE(parsed.root, nullptr) << doc;
        std::vector<std::string> lines;
        flatten(parsed.root, 0, lines);
        std::vector<std::string> pythonLines;
        for (std::string line; std::getline(expected, line);) {
            pythonLines.push_back(line);
        }
        // This has to stop the test, since the loop below uses one index for both lists.
        ASSERT_EQ(lines.size(), pythonLines.size()) << doc;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(sameLine(lines[i], pythonLines[i]))
                << doc << "\nours:   " << lines[i] << "\npython: " << pythonLines[i];
        }
    }
}

} // namespace
