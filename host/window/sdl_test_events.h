#pragma once
// The window's test mode: events pushed into SDL's real event queue, filled in as the video
// driver fills them, so they reach the engine the way a user's input does, through
// SDLInput::pumpEvents. Positions are window coordinates, y down; finger positions are
// fractions of the window.

#include "engine/core/geometry.h"

#include <cstdint>

namespace host {

class SDLGLView;

class SDLTestEvents {
public:
    // Events for the view's window (not retained).
    explicit SDLTestEvents(const SDLGLView* view) : m_view(view) {}

    void mouseButton(bool pressed, const eng::Point& position) const;
    // A move of the pointer, with the left button held or not.
    void mouseMotion(const eng::Point& position, bool leftHeld) const;
    // `keycode` is an SDL_Keycode; `modifiers` an SDL_Keymod.
    void key(int32_t keycode, bool pressed, uint16_t modifiers = 0) const;
    // A press and release of the key.
    void keyStroke(int32_t keycode) const;
    // `event` is an SDL_WindowEventID (minimised, restored, focus lost, close...).
    void windowEvent(uint8_t event) const;
    // `type` is SDL_FINGERDOWN, SDL_FINGERMOTION or SDL_FINGERUP.
    void finger(uint32_t type, int64_t fingerId, const eng::Point& fraction) const;

    void tap(const eng::Point& position) const;
    // The left button pressed at `from`, moved to `to` in `steps` equal moves, released there.
    void drag(const eng::Point& from, const eng::Point& to, int steps) const;
    // The same drag with the left Ctrl key held around it.
    void ctrlDrag(const eng::Point& from, const eng::Point& to, int steps) const;

private:
    const SDLGLView* m_view;
};

} // namespace host
