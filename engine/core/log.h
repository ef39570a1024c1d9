#pragma once
// The engine's log: one printf-style line at a time, to stderr unless a sink is installed.
// Tests install a capturing sink to assert exact lines.

#include <cstdarg>
#include <functional>
#include <string>

namespace eng {

using LogSink = std::function<void(const std::string& line)>;

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Installs a sink and returns the previous one; an empty sink restores stderr. Any thread.
LogSink setLogSink(LogSink sink);

// printf into a std::string of whatever length the result needs.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatStringV(const char* format, va_list args);

} // namespace eng
