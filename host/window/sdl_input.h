#pragma once
// The window's events as the engine's input:
// - the left mouse button is one touch (began, moved while held, ended); with Ctrl held at the
//   press a second touch mirrors it about the press point, for pinch and twist with a mouse;
// - touchscreen fingers are touches of their own (up to GLView::kMaxTouches in all);
// - the window losing the focus cancels every touch, the pointer leaving it cancels the mouse's;
// - Escape and AC Back are the keypad's BACK, the Menu key MENU (key repeats are dropped);
// - minimising the window sends the application to the background, restoring brings it back;
// - a resize becomes the new frame; closing the window ends the director.
// Touch positions are window pixels (y down) handed to the view's touch entry points.

#include "engine/core/geometry.h"

#include <cstdint>
#include <map>
#include <utility>

union SDL_Event;

namespace host {

class SDLGLView;

class SDLInput {
public:
    // Not retained: the view outlives this object.
    explicit SDLInput(SDLGLView* view);

    // Handles every event waiting in SDL's queue.
    void pumpEvents();
    void handleEvent(const SDL_Event& event);
    // Cancels every touch in progress (something else took the pointer, such as a modal box).
    void cancelTouches();
    // Whether the window was closed (the director has been told to end).
    bool closeRequested() const { return m_closeRequested; }

private:
    void mouseButton(const SDL_Event& event, bool pressed);
    void mouseMotion(const SDL_Event& event);
    void finger(const SDL_Event& event);
    void key(const SDL_Event& event, bool pressed);
    void windowEvent(const SDL_Event& event);
    void cancelMouse();
    void close();
    bool ctrlHeld() const;
    // The platform ids and positions of the mouse's touches now: one, or two with the mirror.
    int mouseTouches(intptr_t ids[2], float xs[2], float ys[2]) const;

    SDLGLView* m_view;
    bool m_mouseDown = false;
    bool m_mirrored = false;
    eng::Point m_pressPixel;
    eng::Point m_mousePixel;
    bool m_leftCtrl = false;
    bool m_rightCtrl = false;
    bool m_closeRequested = false;
    bool m_minimised = false;
    // SDL's (touch device, finger) to the platform id handed to the view, and the last pixel.
    struct Finger {
        intptr_t id;
        eng::Point pixel;
    };
    std::map<std::pair<int64_t, int64_t>, Finger> m_fingers;
    intptr_t m_nextFingerId = 1;
};

} // namespace host
