// The desktop stand-in for the Java side, driven through TZUtils as the application drives it.

#include "host/desktop/desktop_platform_host.h"
#include "host/desktop/dialog_presenter.h"
#include "host/desktop/request_fields.h"

#include "app/utils/tz_utils.h"
#include "engine/core/log.h"
#include "engine/io/file_utils.h"
#include "tests/harness/harness.h"
#include "tests/scene_harness/scene_harness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Target of the bridge's callbacks. It keeps each reply as tag:value in order of arrival, so one
// string shows both who was answered and with what.
class Receiver : public eng::Object {
public:
    void onReply(int tag, const char* value) { calls.push_back(std::to_string(tag) + ":" + value); }
    std::vector<std::string> calls;
};

const SEL_ActionCallback kOnReply = actioncallback_selector(Receiver::onReply);

// Runs a Python snippet and returns what it prints without the final line ends, so a result
// compares directly with a host answer.
std::string python(const std::string& script) {
    hltest::CommandResult result = hltest::runPython(script);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::string out = result.output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

// Drives a host through the bridge. Options are set first and start() is called after; no host is
// registered until then.
class DesktopHostTest : public hltest::SceneTest {
protected:
    DesktopHostTest() {
        TZUtils::resetBridgeForTests();
        TZUtils::resetPlatformForTests();
        options.root = m_dir.file("run");
    }
    // Unregisters the host and resets the bridge before releasing the receiver, so no pending
    // reply is left to reach a freed object.
    ~DesktopHostTest() override {
        PlatformHost::setCurrent(nullptr);
        TZUtils::resetBridgeForTests();
        TZUtils::resetPlatformForTests();
        receiver->release();
    }

    // A host of the current options, registered as the bridge's host.
    host::DesktopPlatformHost& start() {
        // The host keeps its own copy of the options, so a change to them takes effect only with
        // the next start().
        m_host = std::make_unique<host::DesktopPlatformHost>(options);
        PlatformHost::setCurrent(m_host.get());
        return *m_host;
    }

    // Sends a query as the application does, through TZUtils, rather than calling the host
    // directly.
    static std::string ask(int action, const char* parameter = "") {
        return TZUtils::callaction_retstr(action, parameter);
    }

    host::HostOptions options;
    std::unique_ptr<host::DesktopPlatformHost> m_host;
    Receiver* receiver = new Receiver();
};

// The expected machine facts are gathered by Python on the same machine, so the table holds
// wherever the test runs.
TEST_F(DesktopHostTest, AnswersTable) {
    start();
    // The kernel reports kB and the answer is whole MB, rounded down: 16303428 kB gives 15921.
    const std::string memTotal =
        python("import re\n"
               "m = re.search(r'^MemTotal:\\s+(\\d+) kB', open('/proc/meminfo').read(), re.M)\n"
               "print(int(m.group(1)) // 1024)");
    // A missing or blank product name falls back to Linux, so the test also works where the
    // firmware gives none.
    const std::string model =
        python("try:\n"
               "    name = open('/sys/class/dmi/id/product_name').read().strip()\n"
               "except OSError:\n"
               "    name = ''\n"
               "print(name or 'Linux')");
    // An interface counts when its up bit 0x1 is set and its loopback bit 0x8 is not: flags 0x9 do
    // not count, 0x1003 do.
    const std::string network =
        python("import os\n"
               "up = False\n"
               "for name in os.listdir('/sys/class/net'):\n"
               "    flags = int(open('/sys/class/net/%s/flags' % name).read(), 16)\n"
               "    up = up or (flags & 0x1 and not flags & 0x8)\n"
               "print('Y' if up else 'N')");
    // Answers with default options, headless and with the default frame. The empty strings are the
    // codes with nothing to report on a desktop.
    const struct {
        int action;
        std::string answer;
    } cases[] = {
        {18, host::DesktopPlatformHost::kVersionName},
        {26, model},
        {33, "Linux"},
        {72, python("import os; print(os.uname().release)")},
        {78, "MyWebSite"},
        {129, memTotal},
        {130, "{768,1024}"},
        {115, "0"},
        {127, "1"},
        {64, network},
        {104, network},
        {36, ""},
        {57, ""},
        {102, ""},
        {125, ""},
        {32, ""},
        {116, ""},
        {40, fs::absolute(m_dir.file("run/tmp")).string() + "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ask(c.action), c.answer) << c.action;
    }
    // Action 130 follows the current frame size, so a change after the start shows in the next
    // answer.
    useFrame(1080, 1920);
    EXPECT_EQ(ask(130), "{1080,1920}");
    // Free memory changes between two readings, so it is only checked to lie above zero and within
    // the total.
    const int available = std::atoi(ask(120).c_str());
    EXPECT_GT(available, 0);
    EXPECT_LE(available, std::atoi(memTotal.c_str()));
    // Pictures made here get the newest behaviours.
    EXPECT_GT(TZUtils::getAppVersionNameAsNumber(), 220);
}

// Each option is set before start() and must replace the measured or default answer from the table
// test.
TEST_F(DesktopHostTest, OptionsOverrideTheirAnswers) {
    options.store = "Amazon";
    options.memoryTotal = 4096;
    options.inches = 6.5;
    options.density = 2.625;
    options.offline = true;
    start();
    EXPECT_EQ(ask(78), "Amazon");
    EXPECT_EQ(ask(129), "4096");
    // Fractions are printed without padding zeros, as 6.5 and 2.625.
    EXPECT_EQ(ask(115), "6.5");
    EXPECT_EQ(ask(127), "2.625");
    // Offline wins over whatever interfaces the machine has up, and both network codes agree.
    EXPECT_EQ(ask(64), "N");
    EXPECT_EQ(ask(104), "N");
    EXPECT_FALSE(TZUtils::isNetworkAvailable());
}

TEST_F(DesktopHostTest, TheInstallIdIsKeptInTheHostFolder) {
    // No host has been started yet, so the bridge has nobody to ask and the answer is empty.
    const std::string first = ask(110);
    EXPECT_EQ(first, "");
    start();
    const std::string id = ask(110);
    // The identifier is 32 lowercase hexadecimal digits. The file adds a line end that the answer
    // leaves out.
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(hltest::readFile(options.root + "/host/device-id"), id + "\n");
    EXPECT_EQ(ask(110), id);
    // A second run of the same install.
    start();
    EXPECT_EQ(ask(110), id);
    // Another install.
    const std::string root = options.root;
    // The identifier belongs to the run folder, so a different root must produce a different one.
    options.root = m_dir.file("other");
    start();
    EXPECT_NE(ask(110), id);
    // The option wins, an empty value included, and leaves the kept id alone.
    options.root = root;
    for (const char* given : {"override-id", ""}) {
        options.deviceId = given;
        start();
        EXPECT_EQ(ask(110), given);
    }
    // Still the first identifier: runs with an override neither replace nor delete the file.
    EXPECT_EQ(hltest::readFile(options.root + "/host/device-id"), id + "\n");
}

TEST_F(DesktopHostTest, ScriptedDialogAnswersArriveOnALaterTick) {
    // Six lines but only four answers, since the comment and the blank line are skipped. The CR
    // after Y must not reach the receiver.
    start().scriptedPresenter().setScript("Y\r\n# a comment\n\n2\n3\nfree text\n");
    struct Case {
        std::function<void()> request;
        std::string delivered;
    };
    // The requests are stored as functions, so none is sent until the loop reaches it. A scripted
    // answer goes through even when it is not one of the choices, as with the free text. Without a
    // script, two buttons answer 2, three answer 3 and a list of three items answers 4.
    const Case cases[] = {
        // From the script, in order.
        {[&] { TZUtils::showMessageYesNo("Q|Sure?", 1, receiver, kOnReply); }, "1:Y"},
        {[&] { TZUtils::showMessage3Buttons("T|M|A|B|C", 2, receiver, kOnReply, true); }, "2:2"},
        {[&] { TZUtils::showMessageButtonItems("Pick|a|b|c", 3, receiver, kOnReply); }, "3:3"},
        {[&] { TZUtils::showMessage("T|M", 4, receiver, kOnReply); }, "4:free text"},
        // The script is used up: the callers' cancel.
        {[&] { TZUtils::showMessageYesNo("Q|Sure?", 5, receiver, kOnReply); }, "5:N"},
        {[&] { TZUtils::showMessage("Only a message", 6, receiver, kOnReply); }, "6:1"},
        {[&] { TZUtils::showMessage3Buttons("T|M|A|B", 7, receiver, kOnReply, false); }, "7:2"},
        {[&] { TZUtils::showMessage3Buttons("T|M|A|B|C", 8, receiver, kOnReply, false); }, "8:3"},
        {[&] { TZUtils::showMessageButtonItems("Pick|a|b|c", 9, receiver, kOnReply); }, "9:4"},
        // No text input here.
        {[&] { TZUtils::showInputDialog("Input", "7f", 10, receiver, kOnReply, '0', 7, false); },
         "10:N"},
    };
    for (const Case& c : cases) {
        receiver->calls.clear();
        c.request();
        // The scripted presenter answers inside the request, yet nothing may arrive before the
        // next frame.
        EXPECT_TRUE(receiver->calls.empty()) << c.delivered;
        stepFrame();
        // The full list is compared, so a reply delivered twice would fail as well.
        EXPECT_EQ(receiver->calls, std::vector<std::string>{c.delivered});
    }
}

TEST_F(DesktopHostTest, AnAnswerScriptFileIsReadWholeAndAMissingOneIsAnError) {
    hltest::writeFile(m_dir.file("answers.txt"), "Y\n1\n");
    options.answers = m_dir.file("answers.txt");
    std::string error;
    EXPECT_TRUE(start().loadAnswerScript(error));
    EXPECT_EQ(m_host->scriptedPresenter().remainingAnswers(), 2u);
    // The running host still has the old path in its copy, so the missing file is tried on a new
    // one.
    options.answers = m_dir.file("missing.txt");
    EXPECT_FALSE(start().loadAnswerScript(error));
    EXPECT_EQ(error, "cannot read the answer script " + options.answers);
}

// Records what it was asked to show and answers at once, as a modal box would.
class RecordingPresenter : public host::DialogPresenter {
public:
    // Keeps a copy of the request for later checks and takes the first choice. It answers before
    // returning, which is the case where an early delivery would show.
    void present(const host::DialogRequest& request, Answer answer) override {
        shown.push_back(request);
        answer(request.choices.empty() ? "" : request.choices.front().answer);
    }
    std::vector<host::DialogRequest> shown;
};

TEST_F(DesktopHostTest, AnInstalledPresenterShowsTheDialogsAndStillAnswersLater) {
    RecordingPresenter presenter;
    // The host does not own the presenter, which must therefore stay alive for as long as it is
    // installed.
    start().setPresenter(&presenter);
    TZUtils::showMessage3Buttons("Publish|Share it?|Yes|Later|Never", 27, receiver, kOnReply, true);
    EXPECT_TRUE(receiver->calls.empty());
    stepFrame();
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"27:1"});
    // Stops the test here on a wrong count, because the next line indexes the list.
    ASSERT_EQ(presenter.shown.size(), 1u);
    const host::DialogRequest& shown = presenter.shown[0];
    EXPECT_EQ(shown.code, 27);
    EXPECT_EQ(shown.title, "Publish");
    EXPECT_EQ(shown.message, "Share it?");
    ASSERT_EQ(shown.choices.size(), 3u);
    EXPECT_EQ(shown.choices[2].label, "Never");
    EXPECT_EQ(shown.choices[2].answer, "3");
    // The last button's answer, which differs from the 1 delivered above for the first button.
    EXPECT_EQ(shown.cancelAnswer, "3");
    // The host outlives this body while the local presenter does not, so it is taken out before
    // the test ends.
    m_host->setPresenter(nullptr);
    EXPECT_EQ(m_host->getPresenter(), &m_host->scriptedPresenter());
}

// Needs no host or bridge, since parsing depends only on its arguments.
TEST(DialogRequest, ParsesEachDialogCode) {
    struct Case {
        int code;
        const char* parameter;
        const char* title;
        const char* message;
        std::vector<std::string> labels;
        const char* cancel;
    };
    // For code 3 the second bar stays in the message. For code 27 the last field is a flag and
    // never becomes a button. A list without items still has a cancel answer, 1.
    const Case cases[] = {
        {3, "Title|Message with | bar", "Title", "Message with | bar", {"Yes", "No"}, "N"},
        {3, "No title", "", "No title", {"Yes", "No"}, "N"},
        {7, "T|M", "T", "M", {"OK"}, "1"},
        {27, "T|M|A|B|_N_", "T", "M", {"A", "B"}, "2"},
        {27, "T|M|A|B|C|_Y_", "T", "M", {"A", "B", "C"}, "3"},
        {124, "Pick|x|y", "Pick", "", {"x", "y"}, "3"},
        {124, "Pick", "Pick", "", {}, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        host::DialogRequest request;
        ASSERT_TRUE(host::parseDialogRequest(c.code, c.parameter, request));
        EXPECT_EQ(request.title, c.title);
        EXPECT_EQ(request.message, c.message);
        std::vector<std::string> labels;
        for (size_t i = 0; i < request.choices.size(); ++i) {
            labels.push_back(request.choices[i].label);
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(request.cancelAnswer, c.cancel);
    }
    host::DialogRequest request;
    // Text input has a code of its own that is not among the four dialogs, so parsing refuses it.
    EXPECT_FALSE(host::parseDialogRequest(128, "Input|0|7|0|", request));
}

TEST(RequestFields, SplitWithTheFieldCountOfTheCode) {
    using Fields = std::vector<std::string>;
    // An empty parameter still gives one field, which lets callers read the first field without a
    // check.
    EXPECT_EQ(host::splitRequestFields("", 2), Fields{""});
    EXPECT_EQ(host::splitRequestFields("a|b|c", 2), (Fields{"a", "b|c"}));
    EXPECT_EQ(host::splitRequestFields("a|b|c", 0), (Fields{"a", "b", "c"}));
    // Bars at both ends produce empty fields instead of being dropped, so positions stay fixed.
    EXPECT_EQ(host::splitRequestFields("|x|", 0), (Fields{"", "x", ""}));
    // With a limit of 5 the cutting stops after four fields, and the rest, bar included, is the
    // fifth.
    EXPECT_EQ(host::splitRequestFields("title|0|7|1|a|b", 5),
              (Fields{"title", "0", "7", "1", "a|b"}));
}

// Both pickers go through the same copy step, and the receiver is given the path of the copy, not
// of the original.
TEST_F(DesktopHostTest, PickersHandOutACopyInTheTemporaryFolder) {
    hltest::writeFile(m_dir.file("picked.png"), "picture bytes");
    options.pick = m_dir.file("picked.png");
    start();
    TZUtils::selectFileFromDevice(131, receiver, kOnReply);
    TZUtils::selectPhotoFromDeviceAlbum(30, receiver, kOnReply, true);
    EXPECT_TRUE(receiver->calls.empty());
    stepFrame();
    // Built the way the answer must look: absolute and without dot segments.
    const std::string copy =
        (fs::absolute(options.root) / "tmp" / "picked.png").lexically_normal().string();
    // Two replies before one tick: the newest.
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"30:" + copy});
    EXPECT_EQ(hltest::readFile(copy), "picture bytes");
    // The caller may delete it; the next pick makes it again.
    fs::remove(copy);
    TZUtils::selectFileFromDevice(131, receiver, kOnReply);
    stepFrame();
    // Replies pile up in the receiver, so only the last one belongs to this pick.
    EXPECT_EQ(receiver->calls.back(), "131:" + copy);
    EXPECT_TRUE(fs::exists(copy));
}

// A picker replies even when it has nothing to hand out, so a waiting caller is always released:
// once with no file named, once with a file that cannot be copied.
TEST_F(DesktopHostTest, PickersAnswerEmptyWithoutAFile) {
    start();
    TZUtils::selectFileFromDevice(131, receiver, kOnReply);
    stepFrame();
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"131:"});
    options.pick = m_dir.file("missing.png");
    start();
    hltest::LogCapture log;
    TZUtils::showARCamera(30, "", false, false, false, false, receiver, kOnReply, false, "");
    stepFrame();
    EXPECT_EQ(receiver->calls.back(), "30:");
    // The failed copy also leaves a log line, while the caller just sees an empty path.
    EXPECT_TRUE(log.containsFragment("cannot copy the picked file"));
}

// Unlike the pickers, these requests get no reply at all, not even an empty one.
TEST_F(DesktopHostTest, UnavailableServicesNeverReply) {
    start();
    TZUtils::talkingStartRecord(1, 2, 3, true, 4, 45, receiver, kOnReply);
    TZUtils::talkingStartPlayLast(1, 47, receiver, kOnReply);
    TZUtils::startScreenRecord(122, receiver, kOnReply);
    TZUtils::callaction_void_callback(1002, 1002, "", receiver, kOnReply);
    // Several frames, so that a reply coming later than the next tick would be caught too.
    stepFrames(5);
    EXPECT_TRUE(receiver->calls.empty());
}

TEST_F(DesktopHostTest, InterstitialSecondsCountFromTheLastOne) {
    start();
    // The first request starts the count itself, so it reads zero.
    EXPECT_EQ(TZUtils::getChartboostLostTime(), 0);
    m_clock.advanceSeconds(181.5);
    // Whole seconds, rounded down from 181.5.
    EXPECT_EQ(TZUtils::getChartboostLostTime(), 181);
    // Restarts the count. Without that the next answer would be 191 instead of 10.
    TZUtils::showChartboost(0);
    m_clock.advanceSeconds(10);
    EXPECT_EQ(TZUtils::getChartboostLostTime(), 10);
}

// Covers the three line forms: fire has just the parameter, reply adds the tag, query adds the
// answer.
TEST_F(DesktopHostTest, EveryRequestIsOneLineOfTheRequestLog) {
    options.store = "Amazon";
    start();
    TZUtils::showWaitting(nullptr, "Processing...", 1.5f);
    // The line break, quotes and backslash must be escaped, or one request would spread over two
    // lines of the log.
    TZUtils::showMessageYesNo("Two\nlines|\"quoted\" \\", 12, receiver, kOnReply);
    TZUtils::getPlatformStoreName();
    TZUtils::callaction_void(14, "");
    // Read while the host is still running, so each line has to reach the file as its request is
    // made.
    EXPECT_EQ(hltest::readFile(options.root + "/host/requests.log"),
              "fire 9 \"|Processing...|1.5\"\n"
              "reply 3 tag 12 \"Two\\nlines|\\\"quoted\\\" \\\\\"\n"
              "query 78 \"\" -> \"Amazon\"\n"
              "fire 14 \"\"\n");
    // A new run starts a new log.
    start();
    TZUtils::hideWaitting();
    EXPECT_EQ(hltest::readFile(options.root + "/host/requests.log"), "fire 10 \"\"\n");
}

// Puts a recording script in place of the real xdg-open, so no test starts a browser.
class WindowedHostTest : public DesktopHostTest {
protected:
    WindowedHostTest() {
        // A fake xdg-open first on PATH, writing what it was given.
        const std::string bin = m_dir.file("bin");
        fs::create_directories(bin);
        // Appends each argument on a line of its own, so a URL split into several arguments would
        // show up as several lines.
        hltest::writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" +
                                                 m_dir.file("opened.txt") + "\"\n");
        // Without the execute permission the search along PATH would pass over the script.
        chmod((bin + "/xdg-open").c_str(), 0755);
        const char* path = std::getenv("PATH");
        m_previousPath = path ? path : "";
        // The old value stays behind the new folder, so other programs are still found.
        setenv("PATH", (bin + ":" + m_previousPath).c_str(), 1);
    }
    ~WindowedHostTest() override { setenv("PATH", m_previousPath.c_str(), 1); }

    // The URLs handed to xdg-open, sorted: the launches run side by side, so the order in
    // which they append to the file is not theirs to keep.
    std::string opened() {
        // The openers are separate processes, so the file is complete only once they have all
        // exited.
        m_host->waitForOpeners();
        std::istringstream lines(hltest::readFile(m_dir.file("opened.txt")));
        std::vector<std::string> urls;
        for (std::string line; std::getline(lines, line);) {
            urls.push_back(line);
        }
        std::sort(urls.begin(), urls.end());
        std::string joined;
        for (const std::string& url : urls) {
            joined += url + "\n";
        }
        return joined;
    }

    std::string m_previousPath;
};

// Sends web, file and mail URLs, and checks that only the web ones are opened and only in a
// window.
TEST_F(WindowedHostTest, WebURLsReachXdgOpenOnlyInAWindow) {
    start();
    TZUtils::openURL("http://example.com/headless");
    EXPECT_EQ(opened(), "");

    m_host->setWindowed(true);
    // Characters that a shell would act on, the question mark and the ampersand, must arrive
    // unchanged.
    TZUtils::openURL("http://example.com/a?b=1&c=2");
    TZUtils::openURL("file:///etc/passwd");
    TZUtils::openURL("mailto:someone@example.com");
    // The upper case scheme is accepted as well, and the URL is passed on as written.
    TZUtils::openURLInInnerWebView("HTTPS://example.com/page", false, true);
    TZUtils::openInnerWebViewLastInstance(false, false);
    // Capital letters sort before small ones, which puts the HTTPS line first.
    EXPECT_EQ(opened(), "HTTPS://example.com/page\nhttp://example.com/a?b=1&c=2\n");
    // Every one of them was logged.
    const std::string log = hltest::readFile(options.root + "/host/requests.log");
    // A URL that is not opened is still recorded in full.
    EXPECT_NE(log.find("fire 1 \"file:///etc/passwd\""), std::string::npos);
    EXPECT_NE(log.find("fire 107 \"useLastInst|0|0\""), std::string::npos);
}

TEST_F(WindowedHostTest, AWindowsDpiGivesTheScreenInchesAndDensity) {
    // These values differ from what the DPI yields below, so each answer shows which source it
    // came from.
    options.inches = 5;
    options.density = 1.5;
    start();
    useFrame(1080, 1920);
    m_host->setDisplayDpi(320);
    // Headless: the options, whatever DPI is set.
    EXPECT_EQ(ask(115), "5");
    EXPECT_EQ(ask(127), "1.5");
    m_host->setWindowed(true);
    // The frame's diagonal in pixels over the DPI: about 2202.9 / 320, or 6.88 inches. The
    // tolerance allows for the rounding in the printed text.
    EXPECT_NEAR(std::atof(ask(115).c_str()), std::hypot(1080.0, 1920.0) / 320, 1e-3);
    // One unit of density is 160 DPI, so 320 gives 2.
    EXPECT_EQ(ask(127), "2");
    // Windowed without a DPI: the options again.
    m_host->setDisplayDpi(0);
    EXPECT_EQ(ask(115), "5");
    EXPECT_EQ(ask(127), "1.5");
}

TEST_F(DesktopHostTest, FolderAnswersListResourcesAndMakeTheRunFolders) {
    const fs::path res = m_dir.file("res");
    // A folder whose name ends like a picture, to check that only files are listed. The call also
    // creates pics.
    fs::create_directories(res / "pics" / "sub.png");
    // Written out of order and with a hidden file, so the answers must sort the names and leave
    // that one out.
    for (const char* name : {"b.png", "a.png", ".hidden.png", "c.jpg"}) {
        hltest::writeFile((res / "pics" / name).string(), "x");
    }
    eng::FileUtils::getInstance()->setResourceRoot(res.string());
    start();

    // Each name is followed by a bar, the last one included.
    EXPECT_EQ(ask(28, "pics|.png"), "a.png|b.png|");
    // An empty ending matches every visible file, but still no folder.
    EXPECT_EQ(ask(28, "pics|"), "a.png|b.png|c.jpg|");
    EXPECT_EQ(ask(28, "missing|.png"), "");
    std::vector<std::string> list;
    TZUtils::getFolderFiles("pics", list, ".png", 1);
    // TZUtils has cut the answer at the bars and put the folder in front of each name.
    EXPECT_EQ(list, (std::vector<std::string>{"pics/a.png", "pics/b.png"}));

    const std::string tmp = TZUtils::getTemporaryFolderPath();
    // The temporary folder ends with a slash while the caches folder below does not; callers join
    // names accordingly. Both exist by the time the answer returns.
    EXPECT_EQ(tmp, fs::absolute(m_dir.file("run/tmp")).string() + "/");
    EXPECT_TRUE(fs::is_directory(tmp));
    const std::string fonts = TZUtils::getCachesFolderPath("fonts");
    EXPECT_EQ(fonts, fs::absolute(m_dir.file("run/caches/fonts")).string());
    EXPECT_TRUE(fs::is_directory(fonts));
    // The file utilities are shared by the whole process, so the resource root set above must not
    // leak into other tests.
    eng::FileUtils::resetForTests();
}

} // namespace
