/*
 * Drains SDL's event queue and turns the events into touch, keypad and application calls.
 * `handleEvent` picks a handler by event type; the mouse and finger handlers convert positions to
 * frame pixels and pass them to the view. The mouse flags and the finger map record which touches
 * are open, so a move or an end without a beginning is dropped and a cancel covers what was begun.
 * State is updated before the view is called, so an engine handler that calls back into this
 * object finds it current.
 */
#include "host/window/sdl_input.h"

#include "engine/input/keypad_dispatcher.h"
#include "engine/scene/application.h"
#include "engine/scene/director.h"
#include "host/window/sdl_gl_view.h"

#include <SDL.h>

#include <vector>

namespace host {

namespace {

// Platform ids of the mouse's touches; fingers count up from 1.
constexpr intptr_t kMouseId = -1;
// Negative, so that neither mouse id can meet a finger's.
constexpr intptr_t kMirrorId = -2;

} // namespace

SDLInput::SDLInput(SDLGLView* view) : m_view(view) {}

void SDLInput::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handleEvent(event);
    }
}

void SDLInput::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        mouseButton(event, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_MOUSEMOTION:
        mouseMotion(event);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        finger(event);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        key(event, event.type == SDL_KEYDOWN);
        break;
    case SDL_WINDOWEVENT:
        windowEvent(event);
        break;
    case SDL_QUIT:
        close();
        break;
    default:
        break;
    }
}

int SDLInput::mouseTouches(intptr_t ids[2], float xs[2], float ys[2]) const {
    ids[0] = kMouseId;
    xs[0] = m_mousePixel.x;
    ys[0] = m_mousePixel.y;
    if (!m_mirrored) {
        return 1;
    }
    ids[1] = kMirrorId;
    // The press point is the midpoint of the two touches: pressed at (100, 100) and moved to (130,
    // 90), the mirror is at (70, 110). At the press itself both lie on one spot.
    xs[1] = 2 * m_pressPixel.x - m_mousePixel.x;
    ys[1] = 2 * m_pressPixel.y - m_mousePixel.y;
    return 2;
}

bool SDLInput::ctrlHeld() const {
    // The events' own state, so keys pushed into the queue count as typed ones do; SDL's
    // state covers a Ctrl already held when the window got the focus.
    return m_leftCtrl || m_rightCtrl || (SDL_GetModState() & KMOD_CTRL) != 0;
}

void SDLInput::mouseButton(const SDL_Event& event, bool pressed) {
    const SDL_MouseButtonEvent& button = event.button;
    // Presses a touchscreen makes up for mouse users arrive as fingers as well.
    if (button.windowID != m_view->windowId() || button.which == SDL_TOUCH_MOUSEID ||
        button.button != SDL_BUTTON_LEFT || pressed == m_mouseDown) {
        // The last condition drops a second press while one is open, and a release whose touch has
        // already been cancelled or was never taken.
        return;
    }
    m_mousePixel = m_view->windowToFrame(eng::Point(float(button.x), float(button.y)));
    intptr_t ids[2];
    float xs[2];
    float ys[2];
    if (pressed) {
        m_mouseDown = true;
        m_pressPixel = m_mousePixel;
        // Decided once at the press, so pressing or letting go of Ctrl during the drag does not
        // change the number of touches.
        m_mirrored = ctrlHeld();
        const int count = mouseTouches(ids, xs, ys);
        m_view->handleTouchesBegin(count, ids, xs, ys);
        return;
    }
    // Gathered before the flags are cleared; afterwards `mouseTouches` would report one touch and
    // the mirror would never end.
    const int count = mouseTouches(ids, xs, ys);
    m_mouseDown = false;
    m_mirrored = false;
    m_view->handleTouchesEnd(count, ids, xs, ys);
}

void SDLInput::mouseMotion(const SDL_Event& event) {
    const SDL_MouseMotionEvent& motion = event.motion;
    if (!m_mouseDown || motion.windowID != m_view->windowId() ||
        motion.which == SDL_TOUCH_MOUSEID) {
        return;
    }
    m_mousePixel = m_view->windowToFrame(eng::Point(float(motion.x), float(motion.y)));
    intptr_t ids[2];
    float xs[2];
    float ys[2];
    const int count = mouseTouches(ids, xs, ys);
    m_view->handleTouchesMove(count, ids, xs, ys);
}

void SDLInput::finger(const SDL_Event& event) {
    const SDL_TouchFingerEvent& finger = event.tfinger;
    // A windowID of 0 names no window; such a finger is taken as this window's.
    if (finger.windowID != 0 && finger.windowID != m_view->windowId()) {
        return;
    }
    // Finger positions are fractions of the window.
    const eng::Size& frame = m_view->getFrameSize();
    // (0.5, 0.25) in a frame of 800 x 600 is pixel (400, 150).
    const eng::Point pixel(finger.x * frame.width, finger.y * frame.height);
    const std::pair<int64_t, int64_t> key(finger.touchId, finger.fingerId);
    auto found = m_fingers.find(key);
    if (event.type == SDL_FINGERDOWN) {
        if (found != m_fingers.end()) {
            return;
        }
        // The counter only goes up, so a finger put down again is a new touch with a new id.
        found = m_fingers.emplace(key, Finger{m_nextFingerId++, pixel}).first;
    } else if (found == m_fingers.end()) {
        return;
    }
    found->second.pixel = pixel;
    const intptr_t ids[] = {found->second.id};
    const float xs[] = {pixel.x};
    const float ys[] = {pixel.y};
    switch (event.type) {
    case SDL_FINGERDOWN:
        m_view->handleTouchesBegin(1, ids, xs, ys);
        break;
    case SDL_FINGERMOTION:
        m_view->handleTouchesMove(1, ids, xs, ys);
        break;
    default:
        // The arrays above hold copies of the id and position, so the entry can go before the view
        // is told.
        m_fingers.erase(found);
        m_view->handleTouchesEnd(1, ids, xs, ys);
        break;
    }
}

void SDLInput::key(const SDL_Event& event, bool pressed) {
    const SDL_Keycode sym = event.key.keysym.sym;
    if (sym == SDLK_LCTRL) {
        m_leftCtrl = pressed;
    } else if (sym == SDLK_RCTRL) {
        m_rightCtrl = pressed;
    }
    // The Ctrl flags above need releases too; from here on only the first press of a key counts.
    if (!pressed || event.key.repeat) {
        return;
    }
    eng::KeypadDispatcher* keypad = eng::Director::getInstance()->getKeypadDispatcher();
    switch (sym) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        keypad->dispatchKeypadMSG(eng::KeypadDispatcher::BACK);
        break;
    case SDLK_MENU:
    case SDLK_APPLICATION:
        keypad->dispatchKeypadMSG(eng::KeypadDispatcher::MENU);
        break;
    default:
        break;
    }
}

void SDLInput::windowEvent(const SDL_Event& event) {
    if (event.window.windowID != m_view->windowId()) {
        return;
    }
    eng::Application* application = eng::Application::getInstance();
    switch (event.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        m_view->updateFrameFromWindow();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Once the focus is elsewhere, the releases may not reach this window, and the touches
        // would stay down.
        cancelTouches();
        break;
    case SDL_WINDOWEVENT_LEAVE:
        cancelMouse();
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // The flag pairs the calls: a repeated minimise is not sent twice, and a restore without a
        // minimise before it sends nothing. Without an application the flag stays as it is.
        if (!m_minimised && application) {
            m_minimised = true;
            application->simulateBackground();
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (m_minimised && application) {
            m_minimised = false;
            application->simulateForeground();
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        close();
        break;
    default:
        break;
    }
}

void SDLInput::cancelMouse() {
    if (!m_mouseDown) {
        return;
    }
    intptr_t ids[2];
    float xs[2];
    float ys[2];
    // As on release, the touches are gathered while `m_mirrored` still holds.
    const int count = mouseTouches(ids, xs, ys);
    m_mouseDown = false;
    m_mirrored = false;
    m_view->handleTouchesCancel(count, ids, xs, ys);
}

void SDLInput::cancelTouches() {
    cancelMouse();
    if (m_fingers.empty()) {
        return;
    }
    std::vector<intptr_t> ids;
    std::vector<float> xs;
    std::vector<float> ys;
    for (const auto& entry : m_fingers) {
        ids.push_back(entry.second.id);
        xs.push_back(entry.second.pixel.x);
        ys.push_back(entry.second.pixel.y);
    }
    // Later motion or up events of these fingers find no entry and are dropped, so a cancelled
    // touch does not also end.
    m_fingers.clear();
    m_view->handleTouchesCancel(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
}

void SDLInput::close() {
    // SDL usually follows the closing of the last window with SDL_QUIT, so one click can lead here
    // twice; the director is told to end once.
    if (!m_closeRequested) {
        m_closeRequested = true;
        eng::Director::getInstance()->end();
    }
}

} // namespace host
