#pragma once
// The run folder (--root): res/, data/ (the writable folder), tmp/, caches/, album/, shared/
// and host/ (the host's logs and the files of the Java-side stand-in).

#include <string>
#include <vector>

namespace host {

// The folders of a run folder besides res/.
const std::vector<std::string>& runFolderSubfolders();

// Creates `root` and whatever it misses. A missing res/ becomes a symbolic link to
// `resources`; a link of ours that points elsewhere (an older build) is pointed at it again,
// and a real folder placed there is left alone. Returns false with `error` set when a path is
// in the way or `resources` is not a folder.
bool prepareRunFolder(const std::string& root, const std::string& resources, std::string& error);

} // namespace host
