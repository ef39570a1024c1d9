/*
 * Serialises a tree of dictionaries, arrays and strings to property-list XML. One Serializer
 * appends to a single string while value recurses, choosing the form by each object's run-time
 * type. The first failure returns false through the whole recursion and the partial text is
 * dropped. The caller's string and the file on disk are therefore touched only after the whole
 * tree has been converted.
 */
#include "engine/core/array.h"
#include "engine/core/atomic_file.h"
#include "engine/core/dictionary.h"
#include "engine/core/log.h"
#include "engine/core/string_object.h"
#include "engine/io/plist.h"
#include "engine/io/plist_value.h"

#include <cstdint>

namespace eng {

namespace {

// Length of the UTF-8 sequence starting at text[i] when it encodes a character XML 1.0 allows,
// else 0: control characters other than tab, newline and carriage return, surrogates, U+FFFE,
// U+FFFF, overlong forms and truncated sequences are refused.
size_t xmlCharLength(const std::string& text, size_t i) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the
    // comparisons below.
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        return (lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r') ? 1 : 0;
    }
    size_t length;
    uint32_t code;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else {
        // A continuation byte with no lead before it, or a byte from 0xF8 up, cannot start a
        // sequence.
        return 0;
    }
    // Must come before the loop, which reads up to length - 1 bytes past i.
    if (i + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits. For C3 A9 the lead leaves 3, and 3 << 6 | 0x29
        // gives 0xE9, with length 2.
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by length, the least code that needs that many bytes. C0 80 decodes to 0, below
    // 0x80, so it is refused as overlong. Entries 0 and 1 only pad the table.
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
        code == 0xFFFE || code == 0xFFFF) {
        return 0;
    }
    return length;
}

// Holds the text being built. Depth counts from 1 at the root, and an element is indented by depth
// - 1 tabs. `where` describes the current object for the log lines.
class Serializer {
public:
    bool write(const Object* root) {
        m_xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                "<plist version=\"1.0\">\n";
        // A null root fails both casts, so it is refused here too.
        if (!dynamic_cast<const Dictionary*>(root) && !dynamic_cast<const Array*>(root)) {
            log("plist write error: the root must be a dictionary or an array");
            return false;
        }
        if (!value(root, 1, "the root")) {
            return false;
        }
        m_xml += "</plist>\n";
        return true;
    }

    std::string& xml() { return m_xml; }

private:
    bool value(const Object* object, int depth, const std::string& where) {
        if (const auto* dict = dynamic_cast<const Dictionary*>(object)) {
            return dictionary(*dict, depth, where);
        }
        if (const auto* array = dynamic_cast<const Array*>(object)) {
            return arrayValue(*array, depth, where);
        }
        // Must be tested before String, its base class; the other way round, an <integer> would be
        // written as a <string>.
        if (const auto* typed = dynamic_cast<const PlistValue*>(object)) {
            return scalar(*typed, depth, where);
        }
        if (const auto* text = dynamic_cast<const String*>(object)) {
            return element("string", text->str(), depth, where);
        }
        log("plist write error: %s is neither a dictionary, an array nor a string", where.c_str());
        return false;
    }

    bool dictionary(const Dictionary& dict, int depth, const std::string& where) {
        if (!enter(depth, where)) {
            return false;
        }
        if (dict.count() == 0) {
            line(depth - 1, "<dict/>");
            return true;
        }
        line(depth - 1, "<dict>");
        for (const std::string& key : dict.keys()) {
            std::string keyWhere = "key \"" + key + "\"";
            // Keys go through element as well, so they are escaped and checked like any other
            // text.
            if (!element("key", key, depth + 1, keyWhere) ||
                !value(dict.objectForKey(key), depth + 1, keyWhere)) {
                return false;
            }
        }
        line(depth - 1, "</dict>");
        return true;
    }

    bool arrayValue(const Array& array, int depth, const std::string& where) {
        if (!enter(depth, where)) {
            return false;
        }
        if (array.count() == 0) {
            line(depth - 1, "<array/>");
            return true;
        }
        line(depth - 1, "<array>");
        for (unsigned i = 0; i < array.count(); ++i) {
            // Descriptions nest through arrays, as in: item 0 of item 2 of key "list". A
            // dictionary key starts a new one.
            if (!value(array.objectAtIndex(i), depth + 1,
                       formatString("item %u of %s", i, where.c_str()))) {
                return false;
            }
        }
        line(depth - 1, "</array>");
        return true;
    }

    bool scalar(const PlistValue& typed, int depth, const std::string& where) {
        switch (typed.kind()) {
        case PlistValue::Kind::Integer:
            return element("integer", typed.str(), depth, where);
        case PlistValue::Kind::Real:
            return element("real", typed.str(), depth, where);
        case PlistValue::Kind::Date:
            return element("date", typed.str(), depth, where);
        case PlistValue::Kind::Data:
            return element("data", typed.str(), depth, where);
        case PlistValue::Kind::Bool:
            // The element's name carries the value, so a bool has no text to write.
            line(depth - 1, typed.boolValue() ? "<true/>" : "<false/>");
            return true;
        }
        // Reached only by a kind outside the enum. With no default label, compilers can warn when
        // a new kind lacks a case.
        return false;
    }

    // Also what stops a container that holds itself.
    bool enter(int depth, const std::string& where) {
        // The same limit and the same counting as in the reader, so nesting accepted here is also
        // accepted when read back.
        if (depth > kPlistMaxDepth) {
            log("plist write error: %s nests deeper than %d", where.c_str(), kPlistMaxDepth);
            return false;
        }
        return true;
    }

    bool element(const char* tag, const std::string& text, int depth, const std::string& where) {
        indent(depth - 1);
        m_xml += '<';
        m_xml += tag;
        m_xml += '>';
        // Advances by whole characters: "a<é" moves by 1, 1 and 2 bytes and becomes "a&lt;é".
        // Testing only the first byte in the switch is enough, because no byte of a multi-byte
        // sequence equals an ASCII character.
        for (size_t i = 0; i < text.size();) {
            size_t length = xmlCharLength(text, i);
            if (length == 0) {
                log("plist write error: %s holds a byte 0x%02x that XML cannot carry at %zu",
                    where.c_str(), static_cast<unsigned char>(text[i]), i);
                return false;
            }
            switch (text[i]) {
            case '&':
                m_xml += "&amp;";
                break;
            case '<':
                m_xml += "&lt;";
                break;
            // Escaped because "]]>" may not appear literally in XML text. Quotes can stay as they
            // are, since text is never written inside an attribute.
            case '>':
                m_xml += "&gt;";
                break;
            case '\r':
                // A raw carriage return would be read back as a newline.
                m_xml += "&#13;";
                break;
            default:
                m_xml.append(text, i, length);
            }
            i += length;
        }
        // The closing tag follows the text directly; a line break or tab before it would become
        // part of the string when read back.
        m_xml += "</";
        m_xml += tag;
        m_xml += ">\n";
        return true;
    }

    void line(int level, const char* text) {
        indent(level);
        m_xml += text;
        m_xml += '\n';
    }

    void indent(int level) { m_xml.append(static_cast<size_t>(level), '\t'); }

    std::string m_xml;
};

// Adds a second log line with the path, since the serialiser's own message names only the place in
// the tree.
bool writeRoot(const Object* root, const std::string& path) {
    std::string xml;
    if (!plistToXml(root, xml)) {
        log("plist write error: %s not written", path.c_str());
        return false;
    }
    return writeFileAtomically(path, xml);
}

} // namespace

bool plistToXml(const Object* root, std::string& xml) {
    Serializer serializer;
    if (!serializer.write(root)) {
        return false;
    }
    // Swapping avoids copying the text. The caller's old contents go away with the serializer.
    xml.swap(serializer.xml());
    return true;
}

bool writePlistToFile(const Dictionary* dict, const std::string& path) {
    return writeRoot(dict, path);
}

bool writePlistToFile(const Array* array, const std::string& path) {
    return writeRoot(array, path);
}

} // namespace eng
