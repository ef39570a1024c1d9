/*
 * Makes typed property-list scalars: each factory turns its value into text and pairs it with a
 * kind.
 */
#include "engine/io/plist_value.h"

#include <charconv>

namespace eng {

namespace {

// A template, so that a float is not widened first: 0.1f gives "0.1", where the same value as a
// double would give "0.10000000149011612". to_chars writes no terminator, so result.ptr marks the
// end.
template <class Number> std::string shortestText(Number value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

PlistValue* PlistValue::create(Kind kind, const std::string& text) {
    return eng::create<PlistValue>(kind, text);
}

PlistValue* PlistValue::createBool(bool value) {
    return create(Kind::Bool, value ? "1" : "0");
}

PlistValue* PlistValue::createInteger(int value) {
    return create(Kind::Integer, std::to_string(value));
}

PlistValue* PlistValue::createFloat(float value) {
    return create(Kind::Real, shortestText(value));
}

PlistValue* PlistValue::createDouble(double value) {
    return create(Kind::Real, shortestText(value));
}

bool PlistValue::init(Kind kind, const std::string& text) {
    m_kind = kind;
    return String::init(text);
}

} // namespace eng
