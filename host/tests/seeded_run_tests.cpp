// Two runs of the app's own application with one --seed deal one sequence from every random
// source, TZUtils::randomInt's generator included; another seed deals another.

#include "app/shell/app_hooks.h"
#include "app/shell/scene_registry.h"
#include "app/utils/tz_utils.h"
#include "engine/core/random.h"
#include "engine/io/file_utils.h"
#include "engine/scene/application.h"
#include "engine/scene/director.h"
#include "host/headless_host.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

class SeededRun : public ::testing::Test {
protected:
    ~SeededRun() override {
        eng::Director::resetForTests();
        eng::FileUtils::resetForTests();
        eng::Random::setSeedOverride(std::nullopt);
        SceneRegistry::clear();
        AppHooks::resetForTests();
    }

    // What randomInt and the engine's source deal once a short run with `seed` has ended.
    std::vector<int> drawsAfterARun(const std::string& seed) {
        host::HostOptionsResult parsed = host::parseHostOptions(
            {"--headless", "--root", m_dir.file("run"), "--frames", "3", "--seed", seed});
        EXPECT_EQ(parsed.status, host::HostOptionsResult::Status::Run) << parsed.error;
        std::ostringstream out;
        std::ostringstream err;
        {
            host::HeadlessHost headless(parsed.options, out, err);
            EXPECT_EQ(headless.run(), 0) << err.str();
        }
        eng::Director::resetForTests();
        std::vector<int> draws;
        for (int i = 0; i < 6; ++i) {
            draws.push_back(TZUtils::randomInt(1'000'000));
        }
        draws.push_back(static_cast<int>(eng::Random::instance().nextU32() >> 1));
        return draws;
    }

    hltest::TempDir m_dir;
    hltest::LogCapture m_log;
};

TEST_F(SeededRun, OneSeedDealsOneSequenceAnotherSeedAnother) {
    const std::vector<int> first = drawsAfterARun("42");
    // Draws between the runs do not carry over into the next one.
    TZUtils::randomInt(10);
    const std::vector<int> second = drawsAfterARun("42");
    const std::vector<int> other = drawsAfterARun("43");
    EXPECT_EQ(first, second);
    EXPECT_NE(std::vector<int>(first.begin(), first.end() - 1),
              std::vector<int>(other.begin(), other.end() - 1));
    EXPECT_NE(first.back(), other.back());
}

} // namespace
