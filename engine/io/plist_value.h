#pragma once
// A property-list scalar that remembers the element it came from, so a list read from a file is
// written back with the same kinds (an <integer> stays an <integer>). It is a String, holding the
// element's text, so callers read it like any other value. The user-default store makes its
// typed values with it too.

#include "engine/core/string_object.h"

namespace eng {

class PlistValue : public String {
public:
    enum class Kind { Integer, Real, Bool, Date, Data };

    // The text as the element holds it: "1" or "0" for a bool, Base64 without whitespace for
    // data.
    static PlistValue* create(Kind kind, const std::string& text);
    static PlistValue* createBool(bool value);
    static PlistValue* createInteger(int value);
    // The shortest text that reads back as the same number, whatever the locale.
    static PlistValue* createFloat(float value);
    static PlistValue* createDouble(double value);

    bool init(Kind kind, const std::string& text);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind = Kind::Integer;
};

} // namespace eng
