#pragma once
// The command line of the app executable.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct HostOptions {
    std::string root = "run"; // the run folder
    std::string res;          // a resource root in place of the packaged one, when set
    int frameWidth = 768;
    int frameHeight = 1024;
    std::string lang;
    std::optional<uint32_t> seed;
    bool headless = false;
    // Frames to run after the script, or alone without one (then 60 when not given).
    std::optional<int> frames;
    std::string script;
    std::string shots; // screenshot folder; <root>/shots when empty
};

struct HostOptionsResult {
    enum class Status { Run, Help, Error };
    Status status = Status::Run;
    HostOptions options;
    std::string error; // for Error: what was wrong, without the usage line
};

// Parses the arguments after the program name. "--name value" and "--name=value" both work.
HostOptionsResult parseHostOptions(const std::vector<std::string>& args);

std::string usageLine();

} // namespace host
