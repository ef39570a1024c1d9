#pragma once
// What the headless and the windowed run do before their first frame, so that a run that
// cannot do what it was asked says so in one line and fails before anything runs: the
// language, the script, the seed, the run folder and the engine's folders, the shots folder
// and a configuration named on the command line.

#include "host/host_options.h"
#include "host/script.h"

#include <iosfwd>
#include <string>

namespace host {

// Writes "app: MESSAGE" to `err`, and the usage line after it for a usage mistake (code 2).
// Returns `code`.
int reportRunFailure(std::ostream& err, int code, const std::string& message);

// The shots folder of a run: --shots, else shots/ of the run folder.
std::string shotsFolder(const HostOptions& options);
// The absolute path of the screenshot NAME of a run.
std::string shotPath(const HostOptions& options, const std::string& name);

// Prepares the process for a run of `options` and reads the script into `script`. Returns 0,
// or the exit code once the reason is written to `err`: 2 for a bad option value or script, 1
// for a run folder, shots folder or configuration that cannot be used.
int prepareRun(const HostOptions& options, Script& script, std::ostream& err);

} // namespace host
