#pragma once
// The desktop host's dialogs as SDL message boxes over the window, for windowed runs:
//   3    Yes and No, answering "Y" or "N";
//   7    OK (the reply's value is not used);
//   27   one button per label, answering "1", "2" or "3";
//   124  one button per item and Cancel, answering the item's number or the count + 1. SDL's
//        boxes hold at most kMaxButtons buttons (its X11 boxes refuse more), so a longer list
//        comes in pages of kItemsPerPage items with "More…", which shows the next page (the
//        last page's goes back to the first), and Cancel.
// Return takes the first button (an item list has no default), Escape the callers' cancel;
// closing a box without a choice gives the cancel answer as well. A dialog without buttons
// (a 27 without labels) gets an OK giving its cancel answer.
//
// Modal: present() returns once the box is closed, so the frame loop waits meanwhile; the
// desktop host delivers the answer on a later tick.

#include "host/desktop/dialog_presenter.h"

#include <functional>
#include <string>
#include <vector>

struct SDL_Window;

namespace host {

struct MessageBoxButton {
    std::string label;
    std::string answer; // empty for "More…"
    bool nextPage = false;
};

struct MessageBoxPage {
    std::string title;
    std::string message;
    std::vector<MessageBoxButton> buttons;
    int returnButton = -1; // index of the button Return takes, or -1
    int escapeButton = -1; // index of the button Escape takes
};

// What one box of `request` shows: page `page` (from 0) of messageBoxPageCount(request).
size_t messageBoxPageCount(const DialogRequest& request);
MessageBoxPage messageBoxPage(const DialogRequest& request, size_t page);

class SDLMessageBoxPresenter : public DialogPresenter {
public:
    static constexpr size_t kMaxButtons = 8;
    static constexpr size_t kItemsPerPage = kMaxButtons - 2;

    // Boxes over `window` (may be null); `closed`, when set, runs after each dialog is done.
    explicit SDLMessageBoxPresenter(SDL_Window* window, std::function<void()> closed = {});

    void present(const DialogRequest& request, Answer answer) override;

private:
    SDL_Window* m_window;
    std::function<void()> m_closed;
};

} // namespace host
