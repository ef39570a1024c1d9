#pragma once
// The set-up every host does before the application launches, in one place so the headless
// and the window runs cannot drift apart.

#include "host/host_options.h"
#include "host/script.h"

#include <iosfwd>
#include <string>

namespace host {

// The build's packaged resource folder: res/ beside the folder of the executable.
std::string packagedResources();

// Writes "app: <message>" to `err`, and the usage line after it for code 2. Returns `code`.
int reportFailure(std::ostream& err, int code, const std::string& message);

// In this order: the C numeric locale, the --lang value, the script (read into `script` when
// one is given), the seed (--seed, else ENGINE_SEED, by the same rule), the run folder with
// its resource and writable folders, the language option. Returns 0, or the exit code with the
// message written to `err`: 2 for a bad option value or script, 1 when the run folder cannot
// be used.
int prepareLaunch(const HostOptions& options, Script& script, std::ostream& err);

// Where `shot NAME` writes: NAME.png in the --shots folder, else in <root>/shots, as an
// absolute path.
std::string shotPath(const HostOptions& options, const std::string& name);

} // namespace host
