/*
 * Gives tests controlled surroundings and puts them back afterwards. The fixture and the helper
 * objects work by scope: constructors swap in a log sink or a clock or make a folder, and
 * destructors undo it. Free functions run shell commands and Python scripts and move whole files
 * in and out of strings. The sink and the clock are process-wide, so nested replacements must end
 * in the reverse order of their start.
 */
#include "tests/harness/harness.h"

#include "engine/core/locale.h"
#include "engine/core/main_thread.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace hltest {

// The sink holds a pointer to this object, which is why it must be taken out before the object
// dies. The mutex allows lines to arrive from one thread while another reads them.
LogCapture::LogCapture() {
    m_previous = eng::setLogSink([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    });
}

LogCapture::~LogCapture() {
    eng::setLogSink(std::move(m_previous));
}

// Returns a copy, so the caller can walk it while logging continues.
std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

// Matches a whole line exactly; use containsFragment() for part of one.
bool LogCapture::contains(const std::string& line) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& candidate : m_lines) {
        if (candidate == line) {
            return true;
        }
    }
    return false;
}

bool LogCapture::containsFragment(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& candidate : m_lines) {
        if (candidate.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hueline-test-XXXXXX").string();
    // mkdtemp() replaces the six X characters in place, so afterwards the pattern is the real
    // folder name.
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "mkdtemp failed for " << pattern;
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, error);
}

std::string TempDir::file(const std::string& name) const {
    return m_path + "/" + name;
}

// Nothing can be escaped inside single quotes, so each quote in the text closes the string, adds
// an escaped quote and opens it again: it's becomes 'it'\''s'. Empty text gives '', which still
// counts as an argument.
std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

CommandResult runCommand(const std::string& command) {
    CommandResult result;
    std::string full = command + " 2>&1";
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe) {
        // The exit code is still -1 here, its default.
        return result;
    }
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        // Appending by count keeps zero bytes in the output.
        result.output.append(buffer, count);
    }
    int status = pclose(pipe);
    // A normal exit with 3 gives 3; a shell ended by a signal gives -1, the same as a pipe that
    // could not be opened.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

CommandResult runPython(const std::string& script, const std::vector<std::string>& args) {
    std::string command = shellQuote(HUELINE_PYTHON) + " -c " + shellQuote(script);
    for (const auto& arg : args) {
        command += " " + shellQuote(arg);
    }
    return runCommand(command);
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string sourceDir() {
    return HUELINE_SOURCE_DIR;
}

EngineTest::EngineTest() {
    m_previousClock = eng::Clock::setSource(&m_clock);
}

EngineTest::~EngineTest() {
    // The clock goes back before m_clock, a member of this fixture, is destroyed, so the process
    // is not left with a dangling source.
    eng::Clock::setSource(m_previousClock);
}

} // namespace hltest
