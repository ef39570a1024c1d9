// The desktop host's dialogs as real SDL message boxes on the Xvfb, answered as a user
// answers them: xdotool moves the pointer, presses Return or clicks a button, and the window
// manager's close is sent as one.

#include "host/window/sdl_message_box_presenter.h"

#include "app/utils/tz_utils.h"
#include "engine/image/image.h"
#include "engine/render/layer_color.h"
#include "engine/scene/scene.h"
#include "host/desktop/desktop_platform_host.h"
#include "host/window/sdl_gl_view.h"
#include "host/window/tests/window_test_support.h"
#include "tests/gl_harness/gl_harness.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define HUELINE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HUELINE_UNDER_ASAN 1
#endif
#endif

namespace {

class Receiver : public eng::Object {
public:
    void onReply(int tag, const char* value) { calls.push_back(std::to_string(tag) + ":" + value); }
    std::vector<std::string> calls;
};

const SEL_ActionCallback kOnReply = actioncallback_selector(Receiver::onReply);

// SDL's default colours for a message box button's border, and for the one under the pointer.
bool isButtonEdge(const eng::Color4B& c) {
    return (c.r == 140 && c.g == 135 && c.b == 129) || (c.r == 205 && c.g == 202 && c.b == 53);
}

// The centres of a box's buttons on the screen, left to right. The buttons stand in one row
// of equal height: a few pixels below their top border, above their labels, each button's
// left and right borders are the only edge pixels on the line.
std::vector<eng::Point> buttonCentres(const eng::Image* screen,
                                      const wintest::TopLevelWindow& box) {
    for (int top = box.y; top < box.y + box.height; ++top) {
        bool edge = false;
        for (int x = box.x; x < box.x + box.width && !edge; ++x) {
            edge = isButtonEdge(hltest::pixelOf(screen, x, top));
        }
        if (!edge) {
            continue;
        }
        const int y = top + 3;
        std::vector<int> edges;
        for (int x = box.x; x < box.x + box.width; ++x) {
            if (isButtonEdge(hltest::pixelOf(screen, x, y))) {
                edges.push_back(x);
            }
        }
        std::vector<eng::Point> centres;
        for (size_t i = 0; i + 1 < edges.size(); i += 2) {
            centres.push_back(eng::Point((edges[i] + edges[i + 1]) / 2.0f, y + 0.0f));
        }
        return centres;
    }
    return {};
}

std::vector<std::string> movedTo(const eng::Point& p) {
    return {"mousemove", std::to_string(static_cast<int>(p.x)),
            std::to_string(static_cast<int>(p.y))};
}

class MessageBoxes : public wintest::WindowTest {
protected:
    void SetUp() override {
#if HUELINE_UNDER_ASAN
        // SDL shows each box from a child forked off this many-threaded process, and the
        // sanitizer's allocator does not survive a fork taken while another thread allocates:
        // under load the child hangs before its box appears.
        GTEST_SKIP() << "message boxes are not shown under AddressSanitizer";
#endif
        WindowTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        TZUtils::resetBridgeForTests();
        TZUtils::resetPlatformForTests();
        host::HostOptions options;
        options.root = m_dir.file("run");
        m_host = std::make_unique<host::DesktopPlatformHost>(options);
        m_presenter = std::make_unique<host::SDLMessageBoxPresenter>(view()->window(),
                                                                     [this] { ++m_closed; });
        m_host->setPresenter(m_presenter.get());
        PlatformHost::setCurrent(m_host.get());
        // SDL centres a box over its parent from the parent's position counted twice when no
        // window manager frames the parent: a wide window at the origin keeps the widest box
        // on the screen. A frame drawn behind it shows the box is on top of the window.
        SDL_SetWindowPosition(view()->window(), 0, 0);
        view()->setFrameSize(1200, 400);
        std::optional<wintest::TopLevelWindow> window;
        for (int i = 0; i < 100 && !(window && window->x == 0 && window->width == 1200); ++i) {
            window = wintest::waitForWindow("Hueline test", 1);
        }
        ASSERT_TRUE(window && window->x == 0 && window->y == 0 && window->width == 1200);
        scene()->addChild(eng::LayerColor::create({70, 130, 180, 255}));
        stepFrames(3);
    }

    void TearDown() override {
        PlatformHost::setCurrent(nullptr);
        TZUtils::resetBridgeForTests();
        TZUtils::resetPlatformForTests();
        m_receiver->release();
        WindowTest::TearDown();
    }

    // Shows the dialog on this thread while another keeps handing the box titled `title` to
    // `answer` until it says it is done (a dialog of pages shows one box after another, under
    // the same title); then checks that nothing arrived before the next frame, and `expected`
    // with it.
    void showAndAnswer(const std::function<void()>& show, const std::string& title,
                       const std::function<bool(const wintest::TopLevelWindow&)>& answer,
                       const std::string& expected) {
        std::thread driver([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            bool done = false;
            while (!done && std::chrono::steady_clock::now() < deadline) {
                if (std::optional<wintest::TopLevelWindow> box = wintest::waitForWindow(title, 1)) {
                    done = answer(*box);
                }
            }
            EXPECT_TRUE(done) << "the box titled " << title << " was not answered";
        });
        const int closedBefore = m_closed;
        show();
        driver.join();
        EXPECT_EQ(m_closed, closedBefore + 1);
        EXPECT_TRUE(m_receiver->calls.empty()) << "answered inside the request";
        stepFrame();
        EXPECT_EQ(m_receiver->calls, std::vector<std::string>{expected});
        m_receiver->calls.clear();
    }

    // The box's buttons as they are on the screen now, with the screenshot kept as `name`.
    static std::vector<eng::Point> buttonsOf(const wintest::TopLevelWindow& box,
                                             const std::string& name) {
        const std::string path = wintest::artefactPath(name);
        wintest::OwnedImage screen = wintest::screenshot(path);
        if (!screen) {
            return {};
        }
        return buttonCentres(screen.get(), box);
    }

    static bool click(const eng::Point& button) {
        std::vector<std::string> arguments = movedTo(button);
        arguments.insert(arguments.end(), {"click", "1"});
        return wintest::xdotool(arguments);
    }

    // There is no window manager to give the new box the focus: the test gives it.
    static bool key(const wintest::TopLevelWindow& box, const char* name) {
        return wintest::xdotool({"windowfocus", "--sync", std::to_string(box.id), "key", name});
    }

    Receiver* m_receiver = new Receiver();
    std::unique_ptr<host::DesktopPlatformHost> m_host;
    std::unique_ptr<host::SDLMessageBoxPresenter> m_presenter;
    int m_closed = 0;
};

TEST_F(MessageBoxes, YesNoShowsBothButtonsAndReturnAnswersYes) {
    showAndAnswer(
        [&] { TZUtils::showMessageYesNo("Keep it?|Keep this drawing?", 5, m_receiver, kOnReply); },
        "Keep it?",
        [&](const wintest::TopLevelWindow& box) {
            // A box to look at: the question with Yes and No.
            EXPECT_EQ(buttonsOf(box, "yes-no").size(), 2u);
            key(box, "Return");
            return true;
        },
        "5:Y");
}

TEST_F(MessageBoxes, AClickedButtonIsTheAnswer) {
    showAndAnswer(
        [&] {
            TZUtils::showMessage3Buttons("Rate|Do you like it?|Now|Later|Never", 8, m_receiver,
                                         kOnReply, true);
        },
        "Rate",
        [&](const wintest::TopLevelWindow& box) {
            const std::vector<eng::Point> buttons = buttonsOf(box, "three-buttons");
            EXPECT_EQ(buttons.size(), 3u);
            if (buttons.size() == 3) {
                click(buttons[1]);
            } else {
                key(box, "Escape");
            }
            return true;
        },
        "8:2");
}

TEST_F(MessageBoxes, TenItemsComeInTwoPages) {
    std::string items = "Pick";
    for (int i = 1; i <= 10; ++i) {
        items += "|item " + std::to_string(i);
    }
    bool more = false;
    showAndAnswer([&] { TZUtils::showMessageButtonItems(items.c_str(), 9, m_receiver, kOnReply); },
                  "Pick",
                  [&](const wintest::TopLevelWindow& box) {
                      // The first page: six items, More… and Cancel; More… shows the rest. The
                      // second: items 7 to 10, More… and Cancel.
                      const std::vector<eng::Point> buttons =
                          buttonsOf(box, more ? "items-page2" : "items-page1");
                      if (!more && buttons.size() == 8) {
                          more = click(buttons[6]);
                          return false;
                      }
                      if (more && buttons.size() == 6) {
                          click(buttons[3]);
                          return true;
                      }
                      // A box on its way: look again.
                      return false;
                  },
                  "9:10");
}

TEST_F(MessageBoxes, ClosingWithoutAChoiceGivesTheCallersCancel) {
    const struct {
        std::function<void(Receiver*)> show;
        const char* title;
        bool escape; // else the window manager's close
        const char* expected;
    } cases[] = {
        {[](Receiver* r) { TZUtils::showMessageYesNo("Sure?|Delete it?", 1, r, kOnReply); },
         "Sure?", false, "1:N"},
        {[](Receiver* r) { TZUtils::showMessage("Saved|In the album", 2, r, kOnReply); }, "Saved",
         false, "2:1"},
        {[](Receiver* r) {
             TZUtils::showMessage3Buttons("Rate|Like it?|Now|Later|Never", 3, r, kOnReply, false);
         },
         "Rate", false, "3:3"},
        {[](Receiver* r) { TZUtils::showMessageButtonItems("Share|Album|Mail", 4, r, kOnReply); },
         "Share", false, "4:3"},
        {[](Receiver* r) { TZUtils::showMessageYesNo("Escape?|Go back?", 5, r, kOnReply); },
         "Escape?", true, "5:N"},
    };
    for (const auto& c : cases) {
        showAndAnswer([&] { c.show(m_receiver); }, c.title,
                      [&](const wintest::TopLevelWindow& box) {
                          if (c.escape) {
                              key(box, "Escape");
                          } else {
                              wintest::closeWindow(box.id);
                          }
                          return true;
                      },
                      c.expected);
    }
}

} // namespace
