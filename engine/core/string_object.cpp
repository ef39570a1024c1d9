/*
 * Wraps a std::string as an engine object and hands number parsing to the locale helpers, so the
 * results do not follow the process locale. Both factories end in create.
 */
#include "engine/core/string_object.h"

#include "engine/core/locale.h"
#include "engine/core/log.h"

#include <cstdarg>
#include <cstring>
#include <strings.h>

namespace eng {

String* String::create(const std::string& text) {
    return eng::create<String>(text);
}

String* String::createWithFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatStringV(format, args);
    va_end(args);
    return create(text);
}

bool String::init(const std::string& text) {
    m_text = text;
    return true;
}

int String::compare(const char* other) const {
    return std::strcmp(m_text.c_str(), other);
}

int String::intValue() const {
    return parseLeadingInt(m_text.c_str());
}

float String::floatValue() const {
    return parseFloat(m_text.c_str());
}

double String::doubleValue() const {
    return parseDouble(m_text.c_str());
}

bool String::boolValue() const {
    // Blanks are skipped by hand because strcasecmp compares the whole remaining text: " YES"
    // matches, while "yes please" falls through to the number test and gives false.
    const char* text = m_text.c_str();
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    if (strcasecmp(text, "true") == 0 || strcasecmp(text, "yes") == 0) {
        return true;
    }
    return parseDouble(text) != 0.0;
}

} // namespace eng
