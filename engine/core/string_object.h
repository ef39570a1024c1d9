#pragma once
// The engine's string value, the scalar of property lists and dictionaries.

#include "engine/core/object.h"

#include <string>

namespace eng {

class String : public Object {
public:
    static String* create(const std::string& text);
    static String* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    bool init(const std::string& text);

    const char* getCString() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    unsigned length() const { return static_cast<unsigned>(m_text.size()); }
    int compare(const char* other) const;
    bool isEqual(const String* other) const { return other && other->m_text == m_text; }

    // The leading decimal number, else 0.
    int intValue() const;
    // Parsed in the C locale whatever the process locale.
    float floatValue() const;
    double doubleValue() const;
    // True for "1", "true" or "yes" in any case, or any non-zero number.
    bool boolValue() const;

private:
    std::string m_text;
};

} // namespace eng
