#pragma once
// The fixture the io tests share: FileUtils back at its start state with a fresh writable
// folder, an autorelease pool drained after each test, and the reference Python.

#include "engine/core/autorelease_pool.h"
#include "engine/io/file_utils.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace iotest {

class IoTest : public hltest::EngineTest {
protected:
    IoTest() {
        eng::PoolManager::getInstance()->push();
        eng::FileUtils::resetForTests();
        eng::FileUtils::getInstance()->setWritablePath(m_dir.file("data"));
    }
    ~IoTest() override {
        eng::FileUtils::resetForTests();
        eng::PoolManager::getInstance()->pop();
    }

    // Runs a Python script and fails the test when it does not exit 0; returns its output.
    std::string python(const std::string& script, const std::vector<std::string>& args = {}) {
        hltest::CommandResult result = hltest::runPython(script, args);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }
};

} // namespace iotest
