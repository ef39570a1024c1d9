/*
 * Parses JSON text into a tree of linked nodes and reads values back out of it. Json_create makes
 * the root and calls parseValue, which recurses through parseArray and parseObject; a parse
 * function takes a position and returns the one after what it read, or null on failure. Nodes and
 * texts come from the replaceable allocator behind _malloc and _calloc and go back through _free
 * in Json_dispose.
 */
#include "app/codecs/json.h"

#include "engine/core/locale.h"
#include "engine/core/log.h"
#include "engine/io/file_utils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace rq {

namespace {

void* (*s_malloc)(size_t) = std::malloc;
void (*s_free)(void*) = std::free;
// Per thread, so a parse on a loader thread cannot move another thread's error.
thread_local const char* t_error = nullptr;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Treats every byte from 1 to 32 as white space, more than JSON names. The unsigned cast keeps
// UTF-8 bytes above 127 from comparing as negative.
const char* skip(const char* p) {
    while (*p && static_cast<unsigned char>(*p) <= 32) {
        ++p;
    }
    return p;
}

// The zeroed memory matters: Json_dispose and the list walks rely on links and texts that were
// never set being null.
Json* newNode() {
    return static_cast<Json*>(_calloc(1, sizeof(Json)));
}

// Expects p at '-' or a digit. One leading zero is stepped over, so "012" reads as 12, while "007"
// ends after its first zero and leaves "07" to the caller.
const char* parseNumber(Json* item, const char* p) {
    const char* start = p;
    if (*p == '-') {
        ++p;
    }
    if (*p == '0') {
        ++p;
    }
    if (*p >= '1' && *p <= '9') {
        while (isDigit(*p)) {
            ++p;
        }
    }
    // A point counts only with a digit behind it; in "5." it stays unread.
    if (*p == '.' && isDigit(p[1])) {
        ++p;
        while (isDigit(*p)) {
            ++p;
        }
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') {
            ++p;
        }
        while (isDigit(*p)) {
            ++p;
        }
    }
    // The span the lenient grammar accepted, in the C locale; "-" alone and an exponent without
    // digits read as their digits so far. The float is read from the text itself, so it is
    // rounded once (through double it could round twice, and a double past the largest float
    // would not round down to it).
    const std::string span(start, p);
    item->valueKind = Json_Number;
    item->floatValue = eng::parseFloat(span.c_str());
    const double value = eng::parseDouble(span.c_str());
    // Clamped first, because converting a double outside the integer's range is undefined. Inside
    // the range the cast cuts towards zero, so 3.9 gives 3.
    if (value >= 2147483647.0) {
        item->intValue = std::numeric_limits<int32_t>::max();
    } else if (value <= -2147483648.0) {
        item->intValue = std::numeric_limits<int32_t>::min();
    } else {
        item->intValue = static_cast<int32_t>(value);
    }
    return p;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads up to four hexadecimal digits after "\u" at p. Returns the code, or -1 when fewer than
// four were there; `p` moves past the digits read either way.
long readHex4(const char*& p) {
    long code = 0;
    for (int k = 0; k < 4; ++k) {
        const int digit = hexValue(*p);
        // The terminating zero is no hexadecimal digit either, so a text cut short inside an
        // escape is not read past its end.
        if (digit < 0) {
            return -1;
        }
        code = code * 16 + digit;
        ++p;
    }
    return code;
}

// Writes one to four bytes and returns the position after them; the caller provides the room.
// U+20AC takes the three-byte form and becomes E2 82 AC.
char* appendUtf8(char* out, unsigned long code) {
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// One escape after its backslash at p (p points at the character after '\'). Writes what it
// decodes to and returns the position after it.
const char* decodeEscape(const char* p, char*& out) {
    switch (*p) {
    case 'b':
        *out++ = '\b';
        return p + 1;
    case 'f':
        *out++ = '\f';
        return p + 1;
    case 'n':
        *out++ = '\n';
        return p + 1;
    case 'r':
        *out++ = '\r';
        return p + 1;
    case 't':
        *out++ = '\t';
        return p + 1;
    case 'u':
        break;
    // Quote, backslash and slash stand for themselves; an unknown escape just loses its backslash.
    default:
        *out++ = *p;
        return p + 1;
    }
    ++p;
    const long code = readHex4(p);
    if (code <= 0 || (code >= 0xDC00 && code <= 0xDFFF)) {
        // Short, U+0000 or a lone low surrogate: nothing is written.
        return p;
    }
    if (code < 0xD800 || code > 0xDBFF) {
        out = appendUtf8(out, static_cast<unsigned long>(code));
        return p;
    }
    // A high surrogate counts only with "\u" and a low surrogate right after it. Another escape
    // after it is decoded on its own; a second "\u" that is no low surrogate goes with it.
    if (p[0] != '\\' || p[1] != 'u') {
        return p;
    }
    p += 2;
    const long low = readHex4(p);
    if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        out = appendUtf8(out, 0x10000 + ((static_cast<unsigned long>(code) - 0xD800) << 10) +
                                  (static_cast<unsigned long>(low) - 0xDC00));
    }
    return p;
}

// Works in two passes from the opening quote at p: the first finds the end and so an upper bound
// for the buffer, the second copies and decodes.
const char* parseString(Json* item, const char* p) {
    const char* start = p + 1;
    const char* end = start;
    while (*end && *end != '"') {
        // The character after a backslash is stepped over, so an escaped quote does not end the
        // text. A backslash right before the terminating zero stops the walk, which would
        // otherwise run past the end.
        if (*end == '\\') {
            if (!end[1]) {
                break;
            }
            ++end;
        }
        ++end;
    }
    // Every escape decodes to no more bytes than it is long.
    char* text = static_cast<char*>(_malloc(static_cast<size_t>(end - start) + 1));
    // Null without setting t_error: running out of memory has no position in the text to report.
    if (!text) {
        return nullptr;
    }
    char* out = text;
    const char* q = start;
    while (q < end) {
        if (*q == '\\') {
            q = decodeEscape(q + 1, out);
        } else {
            *out++ = *q++;
        }
    }
    *out = '\0';
    item->textValue = text;
    item->valueKind = Json_String;
    // A text that ends before its closing quote still gives a string; the position returned is
    // then the terminating zero.
    return *end == '"' ? end + 1 : (*end ? end + 1 : end);
}

const char* parseValue(Json* item, const char* p, int depth);

// An array or object from its opening bracket up to `close`: members separated by commas, each
// read by parseMember(child, p) with p at its first character.
template <typename ParseMember>
const char* parseMembers(Json* item, const char* p, int depth, int kind, char close,
                         ParseMember&& parseMember) {
    // The limit bounds the recursion here and later in Json_dispose. The outermost bracket has
    // depth 1.
    if (depth > kJsonMaxDepth) {
        t_error = p;
        return nullptr;
    }
    item->valueKind = kind;
    p = skip(p + 1);
    // Only an empty pair of brackets may close here. After a comma a member must follow, so "[1,]"
    // fails.
    if (*p == close) {
        return p + 1;
    }
    Json* previous = nullptr;
    for (;;) {
        Json* child = newNode();
        if (!child) {
            return nullptr;
        }
        // The child is linked before it is parsed, so when parsing fails, disposing of the root
        // frees the unfinished child as well.
        if (previous) {
            previous->nextItem = child;
            child->prevItem = previous;
        } else {
            item->firstChild = child;
        }
        previous = child;
        p = parseMember(child, skip(p));
        if (!p) {
            return nullptr;
        }
        p = skip(p);
        if (*p != ',') {
            break;
        }
        ++p;
    }
    if (*p == close) {
        return p + 1;
    }
    t_error = p;
    return nullptr;
}

// The depth goes on unchanged; parseValue adds one when an element opens a bracket of its own.
const char* parseArray(Json* item, const char* p, int depth) {
    return parseMembers(item, p, depth, Json_Array, ']', [depth](Json* child, const char* q) {
        return parseValue(child, q, depth);
    });
}

const char* parseObject(Json* item, const char* p, int depth) {
    return parseMembers(item, p, depth, Json_Object, '}', [depth](Json* child, const char* q) {
        if (*q != '"') {
            t_error = q;
            return static_cast<const char*>(nullptr);
        }
        q = parseString(child, q);
        if (!q) {
            return q;
        }
        // parseString leaves the key in textValue. It is moved and the field cleared, because a
        // value that is not a string would leave both fields on the same memory and Json_dispose
        // would free it twice.
        child->itemName = child->textValue;
        child->textValue = nullptr;
        q = skip(q);
        if (*q != ':') {
            t_error = q;
            return static_cast<const char*>(nullptr);
        }
        return parseValue(child, skip(q + 1), depth);
    });
}

// Expects white space to be skipped already. The words are matched as prefixes: "nullx" reads as
// null and leaves "x" for the caller, which inside an array or object is an error.
const char* parseValue(Json* item, const char* p, int depth) {
    if (std::strncmp(p, "null", 4) == 0) {
        item->valueKind = Json_NULL;
        return p + 4;
    }
    if (std::strncmp(p, "false", 5) == 0) {
        item->valueKind = Json_False;
        return p + 5;
    }
    if (std::strncmp(p, "true", 4) == 0) {
        item->valueKind = Json_True;
        item->intValue = 1;
        return p + 4;
    }
    switch (*p) {
    case '"':
        return parseString(item, p);
    case '[':
        return parseArray(item, p, depth + 1);
    case '{':
        return parseObject(item, p, depth + 1);
    default:
        if (*p == '-' || isDigit(*p)) {
            return parseNumber(item, p);
        }
        // Also reached at the end of the text, so an empty text is an error at its terminating
        // zero.
        t_error = p;
        return nullptr;
    }
}

Json* findItem(Json* node, const char* name) {
    return node ? Json_getItem(node, name) : nullptr;
}

// Folds the letters A to Z only; other bytes, UTF-8 included, must match exactly. Names of
// different length part where the shorter one's zero meets a character.
bool sameNameIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<unsigned char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<unsigned char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
        if (!x) {
            return true;
        }
    }
}

} // namespace

// The caller owns the tree and releases it with Json_dispose. Names and strings are copies, so the
// text may go first. What follows the first complete value is not looked at: "[1] x" gives the
// array.
Json* Json_create(const char* text) {
    t_error = nullptr;
    if (!text) {
        return nullptr;
    }
    Json* root = newNode();
    if (!root) {
        return nullptr;
    }
    if (!parseValue(root, skip(text), 0)) {
        Json_dispose(root);
        return nullptr;
    }
    return root;
}

// Loops over siblings and recurses only into children, so a long array does not deepen the stack.
// It also frees the siblings after the node: pass the root, since a child's parent would keep
// pointing at freed memory.
void Json_dispose(Json* node) {
    while (node) {
        Json* next = node->nextItem;
        Json_dispose(node->firstChild);
        _free(const_cast<char*>(node->textValue));
        _free(const_cast<char*>(node->itemName));
        _free(node);
        node = next;
    }
}

// A linear search without regard to case; of duplicate names the first wins.
Json* Json_getItem(Json* node, const char* name) {
    if (!node) {
        return nullptr;
    }
    for (Json* child = node->firstChild; child; child = child->nextItem) {
        // A null name finds the first child without a name, such as an array element.
        if (!name || !child->itemName) {
            if (!name && !child->itemName) {
                return child;
            }
            continue;
        }
        if (sameNameIgnoringCase(child->itemName, name)) {
            return child;
        }
    }
    return nullptr;
}

// An index past the end gives null; a negative one gives the first child, as the loop does not
// run.
Json* Json_getItemAt(Json* node, int index) {
    if (!node) {
        return nullptr;
    }
    Json* child = node->firstChild;
    for (int k = 0; child && k < index; ++k) {
        child = child->nextItem;
    }
    return child;
}

// Counts by walking the list, so following nextItem is the cheaper way to visit every member.
int Json_getSize(Json* node) {
    int count = 0;
    for (Json* child = node ? node->firstChild : nullptr; child; child = child->nextItem) {
        ++count;
    }
    return count;
}

// The text found belongs to the tree and is valid until Json_dispose.
const char* Json_getString(Json* node, const char* name, const char* defaultValue) {
    Json* item = findItem(node, name);
    // A member of another kind gives the default too: callers build texts from the answer.
    return item && item->valueKind == Json_String ? item->textValue : defaultValue;
}

// The default is for a missing member only. One of another kind gives 0: with {"a":"5"}, asking
// for "a" does not return the default.
float Json_getFloat(Json* node, const char* name, float defaultValue) {
    Json* item = findItem(node, name);
    if (!item) {
        return defaultValue;
    }
    return item->valueKind == Json_Number ? item->floatValue : 0.0f;
}

int Json_getInt(Json* node, const char* name, int defaultValue) {
    Json* item = findItem(node, name);
    if (!item) {
        return defaultValue;
    }
    return item->valueKind == Json_Number ? item->intValue : 0;
}

// Only the word true counts; a member holding the number 1 gives false.
bool Json_getBool(Json* node, const char* name, bool defaultValue) {
    Json* item = findItem(node, name);
    if (!item) {
        return defaultValue;
    }
    return item->valueKind == Json_True;
}

// Points into the text given to this thread's last Json_create, so that text must still exist.
// Null after a success, a null text or a failed allocation.
const char* Json_getError() {
    return t_error;
}

// Null restores the standard function. Change this and _setFree together while no tree or text is
// alive, or memory goes back to an allocator it did not come from.
void _setMalloc(void* (*allocate)(size_t size)) {
    s_malloc = allocate ? allocate : std::malloc;
}

void _setFree(void (*release)(void* memory)) {
    s_free = release ? release : std::free;
}

void* _malloc(size_t size) {
    return s_malloc(size);
}

void* _calloc(size_t count, size_t size) {
    // Checked by division, since the product itself would wrap round and give a block that is too
    // small.
    if (size != 0 && count > std::numeric_limits<size_t>::max() / size) {
        return nullptr;
    }
    void* memory = s_malloc(count * size);
    if (memory) {
        std::memset(memory, 0, count * size);
    }
    return memory;
}

// Json_dispose passes unset names and texts here, so a replaced release function is not called
// with null.
void _free(void* memory) {
    if (memory) {
        s_free(memory);
    }
}

// The result ends in a zero byte, so it can go straight to Json_create; the caller releases it
// with _free. An empty file gives an empty text with length 0, not null.
char* _Util_readFile(const char* path, int* length) {
    if (length) {
        *length = 0;
    }
    if (!path) {
        return nullptr;
    }
    const std::string fullPath = eng::FileUtils::getInstance()->fullPathForFilename(path);
    std::FILE* file = std::fopen(fullPath.c_str(), "rb");
    if (!file) {
        eng::log("json: cannot open %s", fullPath.c_str());
        return nullptr;
    }
    char* data = nullptr;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
    }
    // Strictly below the largest int, so the length fits `length` and the added zero byte cannot
    // overflow.
    if (size >= 0 && size < std::numeric_limits<int>::max() && std::fseek(file, 0, SEEK_SET) == 0) {
        data = static_cast<char*>(_malloc(static_cast<size_t>(size) + 1));
        // A short read counts as a failure, so no caller gets a partly filled buffer.
        if (data &&
            std::fread(data, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
            _free(data);
            data = nullptr;
        }
    }
    std::fclose(file);
    if (!data) {
        eng::log("json: cannot read %s", fullPath.c_str());
        return nullptr;
    }
    data[size] = '\0';
    if (length) {
        *length = static_cast<int>(size);
    }
    return data;
}

} // namespace rq
