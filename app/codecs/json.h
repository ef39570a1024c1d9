#pragma once
// rq::Json: a small read-only JSON reader. A text is parsed into a tree of nodes, members are
// looked up by name (ASCII case ignored) or position, typed values are read with defaults.
//
// Lenient on purpose: text after the value is ignored, keywords match as prefixes ("nullx" is
// null), a leading zero is skipped ("0123" is 123), an unterminated string ends with the text,
// and escapes that decode to nothing (U+0000, stray surrogates, short "\u") are dropped.
// Containers nest at most kJsonMaxDepth deep. All memory of a tree comes from the allocation
// hook and goes back through the release hook.

#include <cstddef>
#include <cstdint>

namespace rq {

enum JsonKind : int32_t {
    Json_False = 0,
    Json_True = 1,
    Json_NULL = 2,
    Json_Number = 3,
    Json_String = 4,
    Json_Array = 5,
    Json_Object = 6,
};

inline constexpr int kJsonMaxDepth = 512;

struct Json {
    Json* nextItem;
    Json* prevItem;
    Json* firstChild;
    int32_t valueKind;
    // Left 0 by the parser; Json_getSize counts the children.
    int32_t childCount;
    // Zero-terminated UTF-8 of a string node, else null.
    const char* textValue;
    // A number truncated toward zero and saturated to the int range; 1 for true.
    int32_t intValue;
    // A number as the nearest float.
    float floatValue;
    // The member name of an object's child, else null.
    const char* itemName;
};

// The root of the tree, or null on a syntax error (Json_getError then points at the offending
// character) or when memory runs out (Json_getError is then null).
Json* Json_create(const char* text);
// Releases the node, every node after it through nextItem and everything below them.
void Json_dispose(Json* node);

// The first child named `name`, ASCII case ignored; a null name finds the first unnamed child.
Json* Json_getItem(Json* node, const char* name);
// The child at a 0-based index, null past the end; a negative index gives the first child.
Json* Json_getItemAt(Json* node, int index);
int Json_getSize(Json* node);

// The default when there is no such child; for a child of another kind, the string getter
// gives the default too and the others give 0 or false.
const char* Json_getString(Json* node, const char* name, const char* defaultValue);
float Json_getFloat(Json* node, const char* name, float defaultValue);
int Json_getInt(Json* node, const char* name, int defaultValue);
// True only for the literal true.
bool Json_getBool(Json* node, const char* name, bool defaultValue);
// Where the last parse on this thread failed; null after a success or a failed allocation.
const char* Json_getError();

// The memory hooks, malloc and free until replaced.
void _setMalloc(void* (*allocate)(size_t size));
void _setFree(void (*release)(void* memory));
void* _malloc(size_t size);
// count * size zero-filled bytes; null when the product overflows.
void* _calloc(size_t count, size_t size);
void _free(void* memory);

// The whole file, found through the engine's full-path lookup, followed by one zero byte that
// `length` does not count; released with _free. Null (and a log line) when it cannot be read.
char* _Util_readFile(const char* path, int* length);

} // namespace rq
