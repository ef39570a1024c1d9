#pragma once
// Writing a file so that a crash, a full disk or any write error leaves the previous file intact:
// the bytes go to a temporary file beside the target, which is renamed over it only once
// everything was written and flushed.

#include <cstddef>
#include <string>

namespace eng {

// Writes `size` bytes to `path` atomically. False (and a log line) on any failure, in which
// case `path` is untouched and no temporary file is left behind.
bool writeFileAtomically(const std::string& path, const void* data, size_t size);
inline bool writeFileAtomically(const std::string& path, const std::string& bytes) {
    return writeFileAtomically(path, bytes.data(), bytes.size());
}

// Test hook: the nth chunk write (1-based, counted across all atomic writes from now on) fails
// as a full disk would. 0 switches the hook off. Writes go in chunks of kAtomicWriteChunk bytes.
void setAtomicWriteFailure(int nthWrite);
inline constexpr size_t kAtomicWriteChunk = 64 * 1024;

} // namespace eng
