/*
 * Plays short scripts through the real headless host with the placeholder application and checks
 * the exit code, frame count, log lines, messages, PNG shots and run folder. The tests go through
 * the fixture's run(), which writes the script, parses the options and leaves the frame count and
 * both output streams in members to look at afterwards. The director, file utilities, language
 * option and seed override belong to the process and outlive a run, so the fixture's destructor
 * resets them between tests. The test that changes the frame size also resets the director between
 * its own runs.
 */
#include "host/headless_host.h"
#include "host/tests/placeholder_application.h"

#include "engine/core/random.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/scene/application.h"
#include "engine/scene/director.h"
#include "tests/harness/harness.h"

#include <filesystem>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the real host in this process, over the real director, view and dispatchers.
class HeadlessHostTest : public ::testing::Test {
protected:
    // Tests read this state after run() has returned, so it can only be cleared here. Without the
    // resets a language or seed set by one test would carry over into the next.
    ~HeadlessHostTest() override {
        eng::Director::resetForTests();
        eng::FileUtils::resetForTests();
        eng::Application::setLanguageOption("");
        eng::Random::setSeedOverride(std::nullopt);
    }

    // Returns the host's exit code: 0 after a run, 2 for the bad input tested below. The fixed
    // options go behind the test's own, and since a later value replaces an earlier one, a test
    // cannot move the root or the script through args. The streams are not cleared, so output adds
    // up over several calls.
    int run(const std::string& script, std::vector<std::string> args = {}) {
        hltest::writeFile(m_dir.file("script.txt"), script);
        args.insert(args.end(),
                    {"--headless", "--root", root(), "--script", m_dir.file("script.txt")});
        // A parse failure is reported with EXPECT, because gtest's ASSERT macros return without a
        // value and cannot be used in a method that returns int.
        host::HostOptionsResult parsed = host::parseHostOptions(args);
        EXPECT_EQ(parsed.status, host::HostOptionsResult::Status::Run) << parsed.error;
        // The placeholder logs the input it gets; the app's own runs are tested apart.
        host::HeadlessHost headless(parsed.options, m_out, m_err,
                                    host::createPlaceholderApplication);
        int code = headless.run();
        // Copied out now, because the host is a local that is gone once this method returns.
        m_frames = headless.framesRun();
        return code;
    }

    // Only names the folder and does not create it, so a test can tell from its absence that the
    // host never got as far as preparing it.
    std::string root() const { return m_dir.file("run"); }

    hltest::TempDir m_dir;
    hltest::LogCapture m_log;
    std::ostringstream m_out;
    std::ostringstream m_err;
    // -1 until the first run, so that "no run yet" differs from a run of 0 frames.
    int m_frames = -1;
};

// The same design points must come back for every frame shape. 1536x2048 is the 768x1024 design
// doubled, while at 1080x2160 the design is scaled by 2160 / 1024 = 2.11 to fill the height, so
// the conversion to frame pixels and back differs from size to size.
TEST_F(HeadlessHostTest, ScriptTouchesArriveAtTheirDesignPointsInEveryFrame) {
    for (const char* frame : {"768x1024", "1080x1920", "1080x2160", "1536x2048"}) {
        // Otherwise the lines logged for the previous frame size could satisfy the checks of this
        // one.
        m_log.clear();
        ASSERT_EQ(run("tap 300 200\ndrag 100 100 500 900 0.1\nback\n", {"--frame", frame}), 0)
            << frame << m_err.str();
        for (const char* line :
             {"placeholder: touch 0 began at (300.0, 200.0)",
              "placeholder: touch 0 ended at (300.0, 200.0)",
              "placeholder: touch 0 began at (100.0, 100.0)",
              "placeholder: touch 0 ended at (500.0, 900.0)", "placeholder: back key"}) {
            EXPECT_TRUE(m_log.contains(line)) << frame << ": " << line;
        }
        // tap 2, drag 6 + 2, back 1
        EXPECT_EQ(m_frames, 11);
        // The director outlives run(), so the next size starts from a fresh one.
        eng::Director::resetForTests();
    }
}

TEST_F(HeadlessHostTest, ShotsAreTheFramesAsPNG) {
    ASSERT_EQ(run("frames 3\nshot first\nwait 0.5\nshot second\n",
                  {"--shots", m_dir.file("shots"), "--frame", "540x960"}),
              0)
        << m_err.str();
    // 3 frames and then 0.5 s at 1/60 s a frame, which is 30; taking a shot adds no frame.
    EXPECT_EQ(m_frames, 33);
    for (const char* name : {"first", "second"}) {
        const std::string path = m_dir.file("shots/") + name + ".png";
        EXPECT_NE(m_out.str().find(std::string("app: shot ") + name + ": " + path + "\n"),
                  std::string::npos)
            << m_out.str();
        auto* image = new eng::Image();
        ASSERT_TRUE(image->initWithImageFile(path)) << path;
        EXPECT_EQ(image->getWidth(), 540);
        EXPECT_EQ(image->getHeight(), 960);
        // The placeholder's background fills the middle of the lower half.
        ASSERT_TRUE(image->hasAlpha());
        // Row 900, column 270, 4 bytes a pixel: byte (900 * 540 + 270) * 4 = 1945080. Row 0 is the
        // top, so this is 60 pixels above the bottom edge, where no sprite reaches. In an
        // upside-down shot the same row would fall in the dark band and not read 243.
        const unsigned char* pixel = image->getData() + (size_t(900) * 540 + 270) * 4;
        EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{243, 243, 243, 255}));
        image->release();
    }
    // The summary is matched in two pieces, which leaves open the version text that stands between
    // them.
    EXPECT_NE(m_out.str().find("app: ran 33 frames with the GL renderer (OpenGL ES "),
              std::string::npos)
        << m_out.str();
    EXPECT_NE(m_out.str().find("), 2 screenshots written\n"), std::string::npos) << m_out.str();
    EXPECT_TRUE(m_err.str().empty()) << m_err.str();
}

// The option's frames are added to the script's: 2 + 5 = 7.
TEST_F(HeadlessHostTest, FramesOptionRunsAfterTheScript) {
    ASSERT_EQ(run("frames 2\n", {"--frames", "5"}), 0);
    EXPECT_EQ(m_frames, 7);
}

TEST_F(HeadlessHostTest, RunFolderAndEngineFolders) {
    ASSERT_EQ(run("frames 1\n"), 0);
    EXPECT_TRUE(fs::is_symlink(root() + "/res"));
    EXPECT_TRUE(fs::exists(root() + "/res/nil.png"));
    // The file utilities still hold the paths of the finished run. Both are absolute although
    // --root may be relative, and nil.png is found through the res link of the run folder.
    eng::FileUtils* files = eng::FileUtils::getInstance();
    EXPECT_EQ(files->getWritablePath(), fs::absolute(root()).string() + "/data/");
    EXPECT_EQ(files->fullPathForFilename("nil.png"),
              fs::absolute(root()).string() + "/res/nil.png");
}

TEST_F(HeadlessHostTest, ResOptionIsTheResourceRoot) {
    fs::create_directories(m_dir.file("own"));
    // The default resources have a nil.png too, so its content is what shows which folder was
    // used.
    hltest::writeFile(m_dir.file("own/nil.png"), "mine");
    ASSERT_EQ(run("frames 1\n", {"--res", m_dir.file("own")}), 0) << m_err.str();
    EXPECT_EQ(eng::FileUtils::getInstance()->getResourceRoot(), m_dir.file("own") + "/");
    EXPECT_EQ(hltest::readFile(root() + "/res/nil.png"), "mine");
}

TEST_F(HeadlessHostTest, SameSeedSameDraws) {
    uint32_t draws[2] = {};
    for (uint32_t& draw : draws) {
        ASSERT_EQ(run("frames 1\n", {"--seed", "42"}), 0);
        draw = eng::Random::instance().nextU32();
        // Leaves the generator in a different state, so the second draw can match the first only
        // if the second run seeds it again with 42.
        eng::Random::instance().seed(1);
    }
    EXPECT_EQ(draws[0], draws[1]);
    EXPECT_EQ(eng::Random::seedOverride(), 42u);
}

TEST_F(HeadlessHostTest, LanguageOptionReachesTheApplication) {
    ASSERT_EQ(run("frames 1\n", {"--lang", "ja_JP.UTF-8"}), 0);
    // The run's application is gone by now, but the language option is kept outside it, so a newly
    // created application still reports Japanese.
    EXPECT_EQ(eng::Application::getInstance(), nullptr);
    EXPECT_EQ(host::createApplication()->getCurrentLanguage(), eng::kLanguageJapanese);
}

TEST_F(HeadlessHostTest, BadInputStopsBeforeAnythingRuns) {
    struct Case {
        std::string script;
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {"frames 1\n\nfly 3\n", {}, "script.txt: line 3: unknown command 'fly'"},
        {"frames 1\n", {"--lang", "xx"}, "app: bad value for --lang: 'xx'"},
    };
    for (const Case& c : cases) {
        m_err.str("");
        EXPECT_EQ(run(c.script, c.args), 2) << c.error;
        EXPECT_NE(m_err.str().find(c.error), std::string::npos) << m_err.str();
        EXPECT_EQ(m_frames, 0);
        // The input is checked before the run folder is made, so a refused run leaves nothing on
        // disk.
        EXPECT_FALSE(fs::exists(root()));
    }
}

TEST_F(HeadlessHostTest, StopsWhenTheDirectorEnds) {
    // Queued before the host starts, on the director the host then uses. It takes effect during
    // the first frame, so 1 of the 100 frames runs, and an application that ends itself still
    // counts as success (exit code 0).
    eng::Director::getInstance()->runOnMainThread([] { eng::Director::getInstance()->end(); });
    ASSERT_EQ(run("frames 100\n"), 0);
    EXPECT_EQ(m_frames, 1);
    EXPECT_NE(m_out.str().find("app: the application ended"), std::string::npos);
    EXPECT_NE(m_out.str().find("app: ran 1 frames with the GL renderer"), std::string::npos);
}

} // namespace
