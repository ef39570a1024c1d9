/*
 * Each message is formatted into a string first, and only then is the mutex taken to hand it to
 * the sink or stderr. The same mutex guards replacing the sink.
 */
#include "engine/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace eng {

namespace {
std::mutex s_sinkMutex;
LogSink s_sink;
} // namespace

std::string formatStringV(const char* format, va_list args) {
    va_list copy;
    // The measuring pass uses up an argument list, so it works on a copy and leaves args for the
    // second pass.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<size_t>(length), '\0');
    // For 5 characters the limit is 6; the terminator lands on the string's own.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

std::string formatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatStringV(format, args);
    va_end(args);
    return text;
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = formatStringV(format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(s_sinkMutex);
    if (s_sink) {
        // Runs with the mutex held, so a sink must not call log() or setLogSink().
        s_sink(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(s_sinkMutex);
    LogSink previous = std::move(s_sink);
    s_sink = std::move(sink);
    return previous;
}

} // namespace eng
