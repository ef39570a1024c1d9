/*
 * Turns property-list XML into a tree of engine objects. All the entry points reach parse, where
 * pugixml builds a document, the root is checked, and Converter walks the nodes recursively. The
 * first failure sends null back up the recursion, each level releasing its half-built container.
 * An object under construction has one owned reference, which is given up once its parent holds it
 * or, for the root, goes to the autorelease pool.
 */
#include "engine/core/array.h"
#include "engine/core/dictionary.h"
#include "engine/core/log.h"
#include "engine/core/string_object.h"
#include "engine/io/file_utils.h"
#include "engine/io/plist.h"
#include "engine/io/plist_value.h"

#include <pugixml.hpp>

#include <cstdarg>
#include <cstring>
#include <utility>

namespace eng {

namespace {

// Objects are built with one owned reference each and handed to their parent, so a large list
// costs no autorelease-pool entry per node; only the root is autoreleased.
template <class T, class... Args> T* makeOwned(Args&&... args) {
    T* object = new T();
    object->init(std::forward<Args>(args)...);
    return object;
}

// Converts the nodes of one document. convert calls convertDict and convertArray, which call it
// back for their children with a depth one greater, the root being at 1.
class Converter {
public:
    // Failures are logged naming `sourceName`, or only kept in `error` when it is given.
    Converter(const std::string& sourceName, std::string* error)
        : m_sourceName(sourceName), m_error(error) {}

    // An owned object, or null after logging why.
    Object* convert(const pugi::xml_node& node, int depth) {
        const char* name = node.name();
        if (std::strcmp(name, "dict") == 0) {
            return convertDict(node, depth);
        }
        if (std::strcmp(name, "array") == 0) {
            return convertArray(node, depth);
        }
        // Text is gathered before the tag is recognised, so a scalar with an element inside fails
        // here whatever its own name is.
        std::string text;
        if (!collectText(node, text)) {
            return nullptr;
        }
        if (std::strcmp(name, "string") == 0) {
            return makeOwned<String>(text);
        }
        if (std::strcmp(name, "integer") == 0) {
            // The text is not parsed as a number, so its spelling survives a later write: " 007 "
            // is kept as "007".
            return makeOwned<PlistValue>(PlistValue::Kind::Integer, trimmed(text));
        }
        if (std::strcmp(name, "real") == 0) {
            return makeOwned<PlistValue>(PlistValue::Kind::Real, trimmed(text));
        }
        if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
            // The name is one of the two by now, so its first letter decides. Text inside the
            // element is ignored.
            return makeOwned<PlistValue>(PlistValue::Kind::Bool, name[0] == 't' ? "1" : "0");
        }
        if (std::strcmp(name, "date") == 0) {
            return makeOwned<PlistValue>(PlistValue::Kind::Date, trimmed(text));
        }
        if (std::strcmp(name, "data") == 0) {
            return makeOwned<PlistValue>(PlistValue::Kind::Data, withoutWhitespace(text));
        }
        fail("unexpected element <%s>", name);
        return nullptr;
    }

    // The format is argument 2 in the attribute because the hidden `this` counts as argument 1.
    void fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        std::string message = formatStringV(format, args);
        va_end(args);
        if (m_error) {
            *m_error = message;
            return;
        }
        log("plist error, %s: %s", m_sourceName.c_str(), message.c_str());
    }

private:
    // Takes the child elements in pairs, a key and then its value. With a, 1, b as the children,
    // the first pass stores 1 under a and the second fails because b has no value.
    Object* convertDict(const pugi::xml_node& node, int depth) {
        if (!enter(depth)) {
            return nullptr;
        }
        Dictionary* dict = makeOwned<Dictionary>();
        for (pugi::xml_node child = firstElement(node); child; child = nextElement(child)) {
            if (std::strcmp(child.name(), "key") != 0) {
                fail("<%s> where a <key> was expected", child.name());
                dict->release();
                return nullptr;
            }
            std::string key;
            if (!collectText(child, key)) {
                dict->release();
                return nullptr;
            }
            pugi::xml_node valueNode = nextElement(child);
            if (!valueNode) {
                fail("key \"%s\" has no value", key.c_str());
                dict->release();
                return nullptr;
            }
            Object* value = convert(valueNode, depth + 1);
            if (!value) {
                dict->release();
                return nullptr;
            }
            dict->setObject(value, key);
            // The dictionary holds its own reference by now, so the one from convert is given up;
            // keeping it would leak the value.
            value->release();
            // Steps onto the value, so that the loop's own advance lands on the next key.
            child = valueNode;
        }
        return dict;
    }

    Object* convertArray(const pugi::xml_node& node, int depth) {
        if (!enter(depth)) {
            return nullptr;
        }
        Array* array = makeOwned<Array>();
        for (pugi::xml_node child = firstElement(node); child; child = nextElement(child)) {
            Object* value = convert(child, depth + 1);
            if (!value) {
                array->release();
                return nullptr;
            }
            array->addObject(value);
            value->release();
        }
        return array;
    }

    // Called before a container is created, so a refusal leaves nothing to release. Depth 256
    // passes and 257 fails. Scalars are not checked, as they do not recurse.
    bool enter(int depth) {
        if (depth > kPlistMaxDepth) {
            fail("nesting deeper than %d", kPlistMaxDepth);
            return false;
        }
        return true;
    }

    // A scalar's text: its character data and CDATA sections, in order.
    bool collectText(const pugi::xml_node& node, std::string& text) {
        // Text can be split over several nodes: a<![CDATA[<b>]]>c arrives as three pieces and is
        // joined to "a<b>c". An element with no content gives an empty text, which is not an
        // error.
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                text += child.value();
            } else if (child.type() == pugi::node_element) {
                fail("unexpected <%s> inside <%s>", child.name(), node.name());
                return false;
            }
        }
        return true;
    }

    // With nextElement, lets the containers see elements only. Stray text directly inside a dict
    // or an array is passed over, not refused.
    static pugi::xml_node firstElement(const pugi::xml_node& parent) {
        pugi::xml_node child = parent.first_child();
        while (child && child.type() != pugi::node_element) {
            child = child.next_sibling();
        }
        return child;
    }

    static pugi::xml_node nextElement(const pugi::xml_node& node) {
        pugi::xml_node next = node.next_sibling();
        while (next && next.type() != pugi::node_element) {
            next = next.next_sibling();
        }
        return next;
    }

    // The four characters XML counts as white space. Unlike std::isspace, the test does not depend
    // on the locale and leaves out vertical tab and form feed.
    static bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // For " 42\n" begin stops at 1 and end at 3, giving "42". Text that is all white space gives
    // an empty string, since neither loop crosses the other's bound.
    static std::string trimmed(const std::string& text) {
        size_t begin = 0;
        size_t end = text.size();
        while (begin < end && isXmlSpace(text[begin])) {
            ++begin;
        }
        while (end > begin && isXmlSpace(text[end - 1])) {
            --end;
        }
        return text.substr(begin, end - begin);
    }

    // Base64 is often wrapped and indented in a file: "QUJD\n\tREVG" becomes "QUJDREVG".
    static std::string withoutWhitespace(const std::string& text) {
        std::string out;
        out.reserve(text.size());
        for (char c : text) {
            if (!isXmlSpace(c)) {
                out += c;
            }
        }
        return out;
    }

    // A reference, so the string must outlive the converter. The temporary made in
    // parsePlistQuietly does, because it lives until the call to parse has returned.
    const std::string& m_sourceName;
    std::string* m_error;
};

Object* parse(const void* data, size_t size, const std::string& sourceName, std::string* error) {
    Converter converter(sourceName, error);
    if (!data || size == 0) {
        converter.fail("empty input");
        return nullptr;
    }
    // Owns the nodes only until parse returns. That is enough, because the converter copies names
    // and text into strings of its own.
    pugi::xml_document document;
    // No DOCTYPE, processing instruction or comment nodes are kept; a whitespace-only text is
    // kept when it is an element's only content, so <string> </string> reads as " ".
    const unsigned options =
        pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata_single;
    // load_buffer parses a private copy, so the caller's bytes stay unchanged and may be freed
    // afterwards.
    pugi::xml_parse_result result = document.load_buffer(data, size, options);
    if (!result) {
        converter.fail("%s at byte %lld", result.description(),
                       static_cast<long long>(result.offset));
        return nullptr;
    }
    pugi::xml_node root = document.document_element();
    // The <plist> wrapper is optional: a bare <dict> or <array> is accepted as the root. Inside a
    // wrapper the first element is taken and later ones are not looked at.
    if (std::strcmp(root.name(), "plist") == 0) {
        root = root.first_child();
        while (root && root.type() != pugi::node_element) {
            root = root.next_sibling();
        }
        if (!root) {
            converter.fail("the property list is empty");
            return nullptr;
        }
    }
    // Checked before converting, so a scalar root is refused although convert itself could handle
    // it.
    if (std::strcmp(root.name(), "dict") != 0 && std::strcmp(root.name(), "array") != 0) {
        converter.fail("the root is <%s>, not a <dict> or an <array>", root.name());
        return nullptr;
    }
    Object* object = converter.convert(root, 1);
    return object ? object->autorelease() : nullptr;
}

} // namespace

Object* parsePlist(const void* data, size_t size, const std::string& sourceName) {
    return parse(data, size, sourceName, nullptr);
}

Object* parsePlistQuietly(const void* data, size_t size, std::string& error) {
    return parse(data, size, "", &error);
}

Object* readPlistFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(path);
    unsigned long size = 0;
    unsigned char* bytes = files->getFileData(fullPath.c_str(), "rb", &size);
    if (!bytes) {
        log("plist error, %s: cannot read the file", fullPath.c_str());
        return nullptr;
    }
    Object* root = parsePlist(bytes, size, fullPath);
    // The buffer belongs to this function and is freed whether or not the parse succeeded.
    delete[] bytes;
    return root;
}

Dictionary* Dictionary::createWithContentsOfFile(const std::string& path) {
    Object* root = readPlistFile(path);
    if (!root) {
        return nullptr;
    }
    // The cast gives null for a root of the other kind. The tree needs no release here, since the
    // autorelease pool already holds it.
    auto* dict = dynamic_cast<Dictionary*>(root);
    if (!dict) {
        log("plist error, %s: the root is an array where a dictionary was expected", path.c_str());
    }
    return dict;
}

Array* Array::createWithContentsOfFile(const std::string& path) {
    Object* root = readPlistFile(path);
    if (!root) {
        return nullptr;
    }
    auto* array = dynamic_cast<Array*>(root);
    if (!array) {
        log("plist error, %s: the root is a dictionary where an array was expected", path.c_str());
    }
    return array;
}

} // namespace eng
