#pragma once
// XML property lists, read with pugixml (which loads no DTD and expands no external entity) and
// written by our own serialiser.
//
// Reading: <dict> becomes an ordered Dictionary (keys in file order), <array> an Array,
// <string> a String; <integer>, <real>, <date>, <true/>, <false/> and <data> become PlistValue
// strings holding the element's text ("1" and "0" for the bools, Base64 without whitespace for
// data). Nesting deeper than kPlistMaxDepth containers is refused rather than recursed into.
//
// Writing: dictionaries, arrays and strings, keys in insertion order, UTF-8, escaped, through a
// temporary file and a rename. A PlistValue is written as the element it came from; any other
// String as <string>.
//
// Read and write on the main thread: the objects made are autoreleased.

#include <cstddef>
#include <string>

namespace eng {

class Array;
class Dictionary;
class Object;

inline constexpr int kPlistMaxDepth = 256;

// Parses a property list held in memory. The root Dictionary or Array, autoreleased, or null
// with a log line naming `sourceName` and the parser's message.
Object* parsePlist(const void* data, size_t size, const std::string& sourceName);
// The same without a log line: null with `error` saying what is wrong.
Object* parsePlistQuietly(const void* data, size_t size, std::string& error);
// Reads a file found through FileUtils and parses it.
Object* readPlistFile(const std::string& path);

// The XML text of a Dictionary or an Array. False with a log line when the tree holds something
// a property list cannot (another object type, text XML cannot carry, a cycle or nesting past
// kPlistMaxDepth).
bool plistToXml(const Object* root, std::string& xml);

bool writePlistToFile(const Dictionary* dict, const std::string& path);
bool writePlistToFile(const Array* array, const std::string& path);

} // namespace eng
