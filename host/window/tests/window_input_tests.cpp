// The window's input mapping, driven by the test mode's events through SDL's real queue.

#include "host/window/sdl_input.h"

#include "engine/core/set.h"
#include "engine/input/keypad_dispatcher.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/scene/application.h"
#include "engine/scene/director.h"
#include "host/window/sdl_gl_view.h"
#include "host/window/sdl_test_events.h"
#include "host/window/tests/window_test_support.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

std::string describe(const char* phase, eng::Touch* touch) {
    const eng::Point p = touch->getLocation();
    return eng::formatString("%s %d (%.0f, %.0f)", phase, touch->getID(), p.x, p.y);
}

// Claims every touch and writes down what reaches it, one line a call.
class TargetedRecorder : public eng::TouchDelegate {
public:
    bool ccTouchBegan(eng::Touch* touch, eng::Event*) override {
        calls.push_back(describe("began", touch));
        return true;
    }
    void ccTouchMoved(eng::Touch* touch, eng::Event*) override {
        calls.push_back(describe("moved", touch));
    }
    void ccTouchEnded(eng::Touch* touch, eng::Event*) override {
        calls.push_back(describe("ended", touch));
    }
    void ccTouchCancelled(eng::Touch* touch, eng::Event*) override {
        calls.push_back(describe("cancelled", touch));
    }
    std::vector<std::string> calls;
};

// The touches of each call, in the set's order, on one line.
class StandardRecorder : public eng::TouchDelegate {
public:
    void ccTouchesBegan(eng::Set* touches, eng::Event*) override { record("began", touches); }
    void ccTouchesMoved(eng::Set* touches, eng::Event*) override { record("moved", touches); }
    void ccTouchesEnded(eng::Set* touches, eng::Event*) override { record("ended", touches); }
    void ccTouchesCancelled(eng::Set* touches, eng::Event*) override {
        record("cancelled", touches);
    }
    std::vector<std::string> calls;

private:
    // One call gives one entry, however many touches its set holds. Two fingers that begin
    // together read "began 0 (384, 512) 1 (384, 512)", so a test can tell one call with two
    // touches from two calls with one each.
    void record(const char* phase, eng::Set* touches) {
        std::string line = phase;
        for (eng::Object* object : *touches) {
            auto* touch = static_cast<eng::Touch*>(object);
            const eng::Point p = touch->getLocation();
            line += eng::formatString(" %d (%.0f, %.0f)", touch->getID(), p.x, p.y);
        }
        calls.push_back(line);
    }
};

class KeyRecorder : public eng::KeypadDelegate {
public:
    void keyBackClicked() override { calls.push_back("back"); }
    void keyMenuClicked() override { calls.push_back("menu"); }
    std::vector<std::string> calls;
};

// The tests never hand this object to the window or the input: constructing it is enough for the
// window's events to reach its handlers.
class RecordingApplication : public eng::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }
    std::vector<std::string> calls;
};

// The recorders are members, but each is registered only when a test asks for its list, so a test
// hears only the kinds of input it names.
class WindowInput : public wintest::WindowTest {
protected:
    // The dispatchers are given the addresses of this fixture's members, so these must be taken
    // out before the members are destroyed. No test registers all three, so removal also runs for
    // delegates that were never added.
    void TearDown() override {
        director()->getTouchDispatcher()->removeDelegate(&m_targeted);
        director()->getTouchDispatcher()->removeDelegate(&m_standard);
        director()->getKeypadDispatcher()->removeDelegate(&m_keys);
        WindowTest::TearDown();
    }

    // Registers the recorder as a side effect, so a test calls this once, before its first pump,
    // and keeps the reference. The list is live: later calls append to it and the test may clear
    // it between steps.
    std::vector<std::string>& targeted() {
        director()->getTouchDispatcher()->addTargetedDelegate(&m_targeted, 0, true);
        return m_targeted.calls;
    }
    std::vector<std::string>& standard() {
        director()->getTouchDispatcher()->addStandardDelegate(&m_standard, 0);
        return m_standard.calls;
    }
    std::vector<std::string>& keys() {
        director()->getKeypadDispatcher()->addDelegate(&m_keys);
        return m_keys.calls;
    }
    // Events made through this only enter SDL's queue. The recorders see nothing until pump()
    // runs.
    host::SDLTestEvents events() const { return host::SDLTestEvents(view()); }
    // What the queue holds reaches the engine, as between two frames.
    void pump() { input().pumpEvents(); }

private:
    TargetedRecorder m_targeted;
    StandardRecorder m_standard;
    KeyRecorder m_keys;
};

// Press, move and release are queued together and read by one pump, so this also checks that their
// order and the touch's id survive the queue.
TEST_F(WindowInput, AClickIsTouchZeroAtItsDesignPoint) {
    std::vector<std::string>& calls = targeted();
    // Window pixels (y down) at half the design size: (100, 412) is design (200, 200).
    events().mouseButton(true, {100, 412});
    // (150, 312) is design (2 * 150, 2 * (512 - 312)) = (300, 400): y is flipped as well as
    // scaled.
    events().mouseMotion({150, 312}, true);
    events().mouseButton(false, {150, 312});
    pump();
    EXPECT_THAT(calls,
                ElementsAre("began 0 (200, 200)", "moved 0 (300, 400)", "ended 0 (300, 400)"));
    // Moves without the button, and other buttons, are no touches.
    calls.clear();
    events().mouseMotion({10, 10}, false);
    // The helper takes no button, so the right press is built by hand. It carries this window's
    // id, which leaves the button as the reason it is ignored.
    SDL_Event right{};
    right.type = SDL_MOUSEBUTTONDOWN;
    right.button.windowID = view()->windowId();
    right.button.button = SDL_BUTTON_RIGHT;
    right.button.state = SDL_PRESSED;
    SDL_PushEvent(&right);
    pump();
    EXPECT_TRUE(calls.empty());
}

TEST_F(WindowInput, KeysReachTheKeypad) {
    const struct {
        SDL_Keycode key;
        const char* expected;
    } cases[] = {
        {SDLK_ESCAPE, "back"},
        {SDLK_AC_BACK, "back"},
        {SDLK_MENU, "menu"},
        {SDLK_APPLICATION, "menu"},
    };
    std::vector<std::string>& calls = keys();
    for (const auto& c : cases) {
        // Cleared for each key, so that the match below proves one stroke gives exactly one call.
        calls.clear();
        events().keyStroke(c.key);
        pump();
        EXPECT_THAT(calls, ElementsAre(c.expected)) << SDL_GetKeyName(c.key);
    }
    // Other keys, and a held key's repeats, give nothing more.
    calls.clear();
    events().keyStroke(SDLK_a);
    // The same Escape that gave "back" above, now marked as a repeat: the flag alone must silence
    // it.
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.windowID = view()->windowId();
    repeat.key.repeat = 1;
    repeat.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&repeat);
    pump();
    EXPECT_TRUE(calls.empty());
}

TEST_F(WindowInput, MinimiseAndRestoreGoThroughTheApplicationsHandlers) {
    RecordingApplication application;
    events().windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pump();
    EXPECT_THAT(application.calls, ElementsAre("background"));
    EXPECT_TRUE(application.isInBackground());
    // Hidden and minimised again while away: still one trip.
    events().windowEvent(SDL_WINDOWEVENT_HIDDEN);
    events().windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pump();
    EXPECT_EQ(application.calls.size(), 1u);
    // One restore is enough although three events sent the application away: they are not counted
    // against each other.
    events().windowEvent(SDL_WINDOWEVENT_RESTORED);
    pump();
    EXPECT_THAT(application.calls, ElementsAre("background", "foreground"));
    EXPECT_FALSE(application.isInBackground());
    // A restore without a minimise (a maximised window coming back) is no foreground.
    events().windowEvent(SDL_WINDOWEVENT_RESTORED);
    pump();
    EXPECT_EQ(application.calls.size(), 2u);
}

// The second touch is the pointer's mirror image, twice the press minus the pointer: 2 * 384 - 484
// = 284 and 2 * 512 - 612 = 412. At the press both lie on the same point. The standard recorder is
// used because it shows that the pair travels in one call.
TEST_F(WindowInput, CtrlDragIsTwoTouchesMirroredAboutThePress) {
    std::vector<std::string>& calls = standard();
    // Design (384, 512) is the press; the pointer goes to design (484, 612).
    events().ctrlDrag({192, 256}, {242, 206}, 1);
    pump();
    EXPECT_THAT(calls,
                ElementsAre("began 0 (384, 512) 1 (384, 512)", "moved 0 (484, 612) 1 (284, 412)",
                            "ended 0 (484, 612) 1 (284, 412)"));
    // Without Ctrl the next drag is one touch again.
    calls.clear();
    // The same path as above, so the only difference is Ctrl. It also shows that nothing of the
    // pair is left over from the first drag.
    events().drag({192, 256}, {242, 206}, 1);
    pump();
    EXPECT_THAT(calls,
                ElementsAre("began 0 (384, 512)", "moved 0 (484, 612)", "ended 0 (484, 612)"));
}

// Everything is queued before one pump, so the cancel has to take effect between the press and the
// later motion and release. The second round begins touch 0 again, which shows that a cancelled
// touch gives its id back.
TEST_F(WindowInput, LosingTheFocusOrThePointerCancelsAHeldTouch) {
    std::vector<std::string>& calls = targeted();
    for (SDL_WindowEventID event : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_LEAVE}) {
        calls.clear();
        events().mouseButton(true, {100, 412});
        events().windowEvent(event);
        // What the button does afterwards belongs to no touch.
        events().mouseMotion({150, 312}, true);
        events().mouseButton(false, {150, 312});
        pump();
        EXPECT_THAT(calls, ElementsAre("began 0 (200, 200)", "cancelled 0 (200, 200)"))
            << int(event);
    }
}

// Touch ids follow the order of the presses, not SDL's finger ids: the mouse is 0, finger 7
// becomes 1 and finger 3 becomes 2. Finger positions are fractions of the window with y down, so
// (0.25, 0.75) is design (0.25 * 768, 0.25 * 1024) = (192, 256).
TEST_F(WindowInput, FingersAreTouchesOfTheirOwnBesideTheMouse) {
    std::vector<std::string>& calls = targeted();
    events().mouseButton(true, {100, 412});
    events().finger(SDL_FINGERDOWN, 7, {0.5f, 0.5f});
    events().finger(SDL_FINGERDOWN, 3, {0.25f, 0.75f});
    events().finger(SDL_FINGERMOTION, 7, {0.5f, 0.25f});
    // Finger 7 lifts while finger 3 and the mouse are still down; the others must keep their ids
    // to the end.
    events().finger(SDL_FINGERUP, 7, {0.5f, 0.25f});
    events().finger(SDL_FINGERUP, 3, {0.25f, 0.75f});
    events().mouseButton(false, {100, 412});
    pump();
    EXPECT_THAT(calls, ElementsAre("began 0 (200, 200)", "began 1 (384, 512)", "began 2 (192, 256)",
                                   "moved 1 (384, 768)", "ended 1 (384, 768)", "ended 2 (192, 256)",
                                   "ended 0 (200, 200)"));
    // The mouse presses SDL makes up from a touchscreen are not touches a second time.
    calls.clear();
    // A left press in this window like any real one, except for its mouse id. That field alone has
    // to keep it out.
    SDL_Event made{};
    made.type = SDL_MOUSEBUTTONDOWN;
    made.button.windowID = view()->windowId();
    made.button.which = SDL_TOUCH_MOUSEID;
    made.button.button = SDL_BUTTON_LEFT;
    made.button.state = SDL_PRESSED;
    SDL_PushEvent(&made);
    pump();
    EXPECT_TRUE(calls.empty());
}

TEST_F(WindowInput, RealPointerAndKeysThroughTheXServerTakeTheSamePath) {
    std::vector<std::string>& touches = standard();
    std::vector<std::string>& pressed = keys();
    std::optional<wintest::TopLevelWindow> window = wintest::waitForWindow("Hueline test", 10);
    ASSERT_TRUE(window);
    const std::string id = std::to_string(window->id);
    // xdotool moves the pointer in screen coordinates, so the window's own position is added to
    // the window pixel.
    auto at = [&](int x, int y) {
        return std::vector<std::string>{"mousemove", std::to_string(window->x + x),
                                        std::to_string(window->y + y)};
    };
    // SDL drops a click that comes with the focus (one that only focuses the window), so the
    // focus is taken in before the press.
    ASSERT_TRUE(wintest::xdotool({"windowfocus", "--sync", id}));
    // SDL updates its window flags while events are pumped, so the loop pumps as it waits, for
    // about 10 seconds at most. The assertion after it tells a timeout from success.
    for (int i = 0; i < 1000 && !(SDL_GetWindowFlags(view()->window()) & SDL_WINDOW_INPUT_FOCUS);
         ++i) {
        SDL_Delay(10);
        pump();
    }
    ASSERT_TRUE(SDL_GetWindowFlags(view()->window()) & SDL_WINDOW_INPUT_FOCUS);
    // The server's events arrive in order: no need to wait for each move.
    ASSERT_TRUE(wintest::xdotool({"mousemove", "0", "0"}));
    ASSERT_TRUE(wintest::xdotool(at(192, 256)));
    // Ctrl goes down before the button, so that the press already finds it held and begins a pair.
    ASSERT_TRUE(wintest::xdotool({"keydown", "ctrl", "mousedown", "1"}));
    ASSERT_TRUE(wintest::xdotool(at(242, 206)));
    // The button is released before Ctrl, so the drag ends while Ctrl is still held. Escape comes
    // last on purpose: once it has been recorded, every earlier pointer event has been handled
    // too, so the loop below needs to wait for the key only.
    ASSERT_TRUE(wintest::xdotool({"mouseup", "1", "keyup", "ctrl", "key", "Escape"}));
    for (int i = 0; i < 200 && pressed.empty(); ++i) {
        SDL_Delay(10);
        pump();
    }
    ASSERT_FALSE(touches.empty());
    // Only the first and last calls are compared, since the number of moves reported in between is
    // not fixed here.
    EXPECT_EQ(touches.front(), "began 0 (384, 512) 1 (384, 512)");
    EXPECT_EQ(touches.back(), "ended 0 (484, 612) 1 (284, 412)");
    EXPECT_THAT(pressed, ElementsAre("back"));
}

TEST_F(WindowInput, ClosingTheWindowEndsTheDirector) {
    // The close a window manager sends when its close button is pressed.
    std::optional<wintest::TopLevelWindow> window = wintest::waitForWindow("Hueline test", 10);
    ASSERT_TRUE(window);
    ASSERT_TRUE(wintest::closeWindow(window->id));
    // The message travels through the X server, so it may take several pumps to arrive; the wait
    // gives up after about 2 seconds.
    for (int i = 0; i < 200 && !input().closeRequested(); ++i) {
        SDL_Delay(10);
        pump();
    }
    EXPECT_TRUE(input().closeRequested());
    // Pumping only notes the request. The director ends in the next frame step, so code that pumps
    // without stepping does not see it end.
    EXPECT_FALSE(director()->isEnded());
    stepFrame();
    EXPECT_TRUE(director()->isEnded());
}

} // namespace
