/*
 * Each method fills a zeroed SDL_Event, stamps it with the current tick count and the view's
 * window id, and queues it through one shared helper. Gestures are built from the single-event
 * methods, so the order of the calls is the order in which the queue is read. Nothing is handled
 * here: the events wait until the queue is pumped.
 */
#include "host/window/sdl_test_events.h"

#include "engine/core/log.h"
#include "host/window/sdl_gl_view.h"

#include <SDL.h>

#include <cmath>

namespace host {

namespace {

void push(SDL_Event& event) {
    // Only a negative result is a failure; 0 means an event filter dropped the event, which passes
    // without a log line.
    if (SDL_PushEvent(&event) < 0) {
        eng::log("SDLTestEvents: the event queue refused an event: %s", SDL_GetError());
    }
}

} // namespace

void SDLTestEvents::mouseButton(bool pressed, const eng::Point& position) const {
    SDL_Event event{};
    event.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.timestamp = SDL_GetTicks();
    event.button.windowID = m_view->windowId();
    event.button.which = 0;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    // SDL's mouse coordinates are whole numbers: 10.5 becomes 11 and -0.5 becomes -1.
    event.button.x = static_cast<Sint32>(std::lround(position.x));
    event.button.y = static_cast<Sint32>(std::lround(position.y));
    push(event);
}

void SDLTestEvents::mouseMotion(const eng::Point& position, bool leftHeld) const {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.timestamp = SDL_GetTicks();
    event.motion.windowID = m_view->windowId();
    event.motion.which = 0;
    // A mask of the buttons held during the move, unlike the single button number in a press.
    event.motion.state = leftHeld ? SDL_BUTTON_LMASK : 0;
    event.motion.x = static_cast<Sint32>(std::lround(position.x));
    event.motion.y = static_cast<Sint32>(std::lround(position.y));
    push(event);
}

void SDLTestEvents::key(int32_t keycode, bool pressed, uint16_t modifiers) const {
    SDL_Event event{};
    event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.timestamp = SDL_GetTicks();
    event.key.windowID = m_view->windowId();
    event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = keycode;
    // Looked up through the current keyboard layout; a keycode with no key there gives
    // SDL_SCANCODE_UNKNOWN.
    event.key.keysym.scancode = SDL_GetScancodeFromKey(keycode);
    event.key.keysym.mod = modifiers;
    push(event);
}

void SDLTestEvents::keyStroke(int32_t keycode) const {
    key(keycode, true);
    key(keycode, false);
}

void SDLTestEvents::windowEvent(uint8_t windowEvent) const {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.timestamp = SDL_GetTicks();
    event.window.windowID = m_view->windowId();
    event.window.event = windowEvent;
    push(event);
}

void SDLTestEvents::finger(uint32_t type, int64_t fingerId, const eng::Point& fraction) const {
    SDL_Event event{};
    event.type = type;
    event.tfinger.timestamp = SDL_GetTicks();
    // One constant device id, so touches differ by fingerId alone.
    event.tfinger.touchId = 1;
    event.tfinger.fingerId = fingerId;
    event.tfinger.x = fraction.x;
    event.tfinger.y = fraction.y;
    event.tfinger.pressure = type == SDL_FINGERUP ? 0.0f : 1.0f;
    event.tfinger.windowID = m_view->windowId();
    push(event);
}

void SDLTestEvents::tap(const eng::Point& position) const {
    mouseButton(true, position);
    mouseButton(false, position);
}

void SDLTestEvents::drag(const eng::Point& from, const eng::Point& to, int steps) const {
    mouseButton(true, from);
    // Starts at 1 because the press already stands at `from`: x from 0 to 100 in 4 steps gives 25,
    // 50, 75, 100. With zero steps the loop, and its division, is skipped.
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        mouseMotion(eng::Point(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t), true);
    }
    mouseButton(false, to);
}

void SDLTestEvents::ctrlDrag(const eng::Point& from, const eng::Point& to, int steps) const {
    // Pushed events leave SDL_GetModState unchanged and mouse events carry no modifiers, so Ctrl
    // shows only in these key events around the drag.
    key(SDLK_LCTRL, true, KMOD_LCTRL);
    drag(from, to, steps);
    key(SDLK_LCTRL, false);
}

} // namespace host
