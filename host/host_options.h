#pragma once
// The command line of the app executable.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

// --audio: sdl plays on the audio device, null plays nothing; by default the device is used
// only in a window.
enum class AudioOption { Default, Sdl, Null };

struct HostOptions {
    std::string root = "run"; // the run folder
    std::string res;          // a resource root in place of the packaged one, when set
    std::string config;       // the configuration property list in place of the packaged one
    int frameWidth = 768;
    int frameHeight = 1024;
    std::string lang;
    std::optional<uint32_t> seed;
    // --headless: the headless host; --window: the window or nothing. By default the window
    // when it can be opened, else headless.
    bool headless = false;
    bool window = false;
    // Frames to run after the script, or alone without one (then 60 when not given).
    std::optional<int> frames;
    std::string script;
    std::string shots; // screenshot folder; <root>/shots when empty
    AudioOption audio = AudioOption::Default;

    // The desktop stand-in for the Java side.
    std::string answers; // the answer script of the dialogs, one answer a line
    std::string pick;    // the file the pickers hand out (a copy of it)
    std::string store = "MyWebSite";
    bool offline = false;
    std::optional<std::string> deviceId; // in place of the per-install id; may be empty
    double inches = 0;                   // screen diagonal without a window's DPI
    double density = 1;                  // display density without a window's DPI
    std::optional<int> memoryTotal;      // MB, in place of MemTotal
};

struct HostOptionsResult {
    enum class Status { Run, Help, Error };
    Status status = Status::Run;
    HostOptions options;
    std::string error; // for Error: what was wrong, without the usage line
};

// One option of the command line: the parser, the usage line and the help all read this table.
struct HostOption {
    const char* name;  // "--frame"
    const char* value; // what the value stands for ("WxH"); null for a switch
    const char* help;  // one line: what it does and its default
    // Takes the value ("" for a switch); false when the value is not acceptable.
    bool (*take)(HostOptions& options, const std::string& value);
};

const std::vector<HostOption>& hostOptionTable();

// Parses the arguments after the program name. "--name value" and "--name=value" both work;
// an option given twice keeps its last value.
HostOptionsResult parseHostOptions(const std::vector<std::string>& args);

std::string usageLine();
// What --help prints: the usage line, every option with its help, the languages --lang takes
// and the script commands.
std::string helpText();

} // namespace host
