#pragma once
// Files named by a path of the local file system as given (no search path, no resource root):
// files a user names on a command line, and stores set aside when they are damaged.

#include <string>

namespace eng {

// The whole file into `bytes`. False with `error` saying why ("it is a folder", the system's
// reason) when it cannot be read.
bool readPlainFile(const std::string& path, std::string& bytes, std::string& error);

// Renames a damaged file out of the way, keeping its bytes for inspection, as
// "<path>.damaged-<wall ms>" (with "-2", "-3"... when that name is taken). The new path, or ""
// with `error` set when the rename fails.
std::string setAsideDamagedFile(const std::string& path, std::string& error);

} // namespace eng
