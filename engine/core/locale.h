#pragma once
// Number parsing and formatting that never depends on the user's locale.

#include <string>

namespace eng {

// Puts the process into the "C" numeric locale; the start-up calls it first.
void forceCNumericLocale();

// strtod and strtof in the C locale whatever the process locale; `end` as for strtod.
double parseDouble(const char* text, const char** end = nullptr);
float parseFloat(const char* text, const char** end = nullptr);
// The leading decimal integer (after blanks and a sign), else 0; saturates at the int range.
int parseLeadingInt(const char* text);

} // namespace eng
