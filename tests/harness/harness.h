#pragma once
// Shared test harness: a manual clock installed for every test, a log capture, a fresh folder
// per test and the reference Python interpreter.

#include "engine/core/clock.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace hltest {

// Captures every log line while alive and restores the previous sink afterwards.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(const std::string& line) const;
    // True when some line contains `fragment`.
    bool containsFragment(const std::string& fragment) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    eng::LogSink m_previous;
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

private:
    std::string m_path;
};

struct CommandResult {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};

// Runs a shell command and collects its output.
CommandResult runCommand(const std::string& command);
// Runs `script` with the reference /usr/bin/python3 (PIL and numpy available) and `args`
// appended, each shell-quoted.
CommandResult runPython(const std::string& script, const std::vector<std::string>& args = {});
std::string shellQuote(const std::string& text);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
std::string sourceDir();

// Base fixture: the ManualClock is the process clock for the test, and a temp folder exists.
class EngineTest : public ::testing::Test {
protected:
    EngineTest();
    ~EngineTest() override;

    eng::ManualClock m_clock;
    TempDir m_dir;

private:
    eng::ClockSource* m_previousClock;
};

} // namespace hltest
