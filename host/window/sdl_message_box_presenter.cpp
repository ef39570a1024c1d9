/*
 * Shows a dialog request in SDL's modal message box and hands back the chosen answer.
 * `messageBoxPage` lays out text and buttons from the request and page number alone; `present`
 * shows page after page until a button with an answer is pressed, the box is closed or it cannot
 * be shown. A button's id is its position in the page's list, which leads from SDL's result back
 * to the answer.
 */
#include "host/window/sdl_message_box_presenter.h"

#include "engine/core/log.h"

#include <SDL.h>

#include <algorithm>

namespace host {

namespace {

constexpr int kItemListCode = 124;

bool isPaged(const DialogRequest& request) {
    // The 1 is the Cancel button, which takes a place beside the choices.
    return request.code == kItemListCode &&
           request.choices.size() + 1 > SDLMessageBoxPresenter::kMaxButtons;
}

} // namespace

size_t messageBoxPageCount(const DialogRequest& request) {
    if (!isPaged(request)) {
        return 1;
    }
    const size_t perPage = SDLMessageBoxPresenter::kItemsPerPage;
    // Rounds up: with 4 items a page, 9 choices need (9 + 3) / 4 = 3 pages.
    return (request.choices.size() + perPage - 1) / perPage;
}

MessageBoxPage messageBoxPage(const DialogRequest& request, size_t page) {
    MessageBoxPage box;
    box.title = request.title;
    box.message = request.message;
    if (request.code != kItemListCode) {
        for (const DialogChoice& choice : request.choices) {
            box.buttons.push_back({choice.label, choice.answer});
        }
        // A request without choices still needs a button to leave by, and the index of the last
        // button below would otherwise be -1.
        if (box.buttons.empty()) {
            box.buttons.push_back({"OK", request.cancelAnswer});
        }
        box.returnButton = 0;
        // The callers' cancel is the last button's answer (No, OK, the last label).
        box.escapeButton = static_cast<int>(box.buttons.size()) - 1;
        for (size_t i = 0; i < box.buttons.size(); ++i) {
            // The first button that gives the cancel answer wins; with none, Escape stays on the
            // last.
            if (box.buttons[i].answer == request.cancelAnswer) {
                box.escapeButton = static_cast<int>(i);
                break;
            }
        }
        return box;
    }
    // An item list has no message of its own: the title says what is being chosen.
    const size_t pages = messageBoxPageCount(request);
    // A page past the end shows the last one.
    page = std::min(page, pages - 1);
    box.message = request.title;
    if (pages > 1) {
        box.message += eng::formatString(" (%zu/%zu)", page + 1, pages);
    }
    const size_t perPage = SDLMessageBoxPresenter::kItemsPerPage;
    const size_t first = isPaged(request) ? page * perPage : 0;
    // The last page may be short: with 4 items a page and 9 choices, page 2 runs from 8 to 9.
    const size_t end = isPaged(request) ? std::min(first + perPage, request.choices.size())
                                        : request.choices.size();
    for (size_t i = first; i < end; ++i) {
        box.buttons.push_back({request.choices[i].label, request.choices[i].answer});
    }
    if (pages > 1) {
        // The empty answer is not passed on, since `present` checks `nextPage` first.
        box.buttons.push_back({"More…", "", true});
    }
    box.buttons.push_back({"Cancel", request.cancelAnswer});
    box.escapeButton = static_cast<int>(box.buttons.size()) - 1;
    return box;
}

SDLMessageBoxPresenter::SDLMessageBoxPresenter(SDL_Window* window, std::function<void()> closed)
    : m_window(window), m_closed(std::move(closed)) {}

void SDLMessageBoxPresenter::present(const DialogRequest& request, Answer answer) {
    // Stands unless a button replaces it, so a closed box or a failure to show one counts as
    // cancelling.
    std::string chosen = request.cancelAnswer;
    size_t page = 0;
    for (;;) {
        const MessageBoxPage box = messageBoxPage(request, page);
        std::vector<SDL_MessageBoxButtonData> buttons(box.buttons.size());
        for (size_t i = 0; i < buttons.size(); ++i) {
            buttons[i].buttonid = static_cast<int>(i);
            // Borrowed from `box`, which has to outlive the SDL_ShowMessageBox call below.
            buttons[i].text = box.buttons[i].label.c_str();
            buttons[i].flags = 0;
            if (static_cast<int>(i) == box.returnButton) {
                buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            }
            if (static_cast<int>(i) == box.escapeButton) {
                buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            }
        }
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
        data.window = m_window;
        data.title = box.title.c_str();
        data.message = box.message.c_str();
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();
        int pressed = -1;
        if (SDL_ShowMessageBox(&data, &pressed) != 0) {
            eng::log("SDLMessageBoxPresenter: cannot show dialog %d: %s", request.code,
                     SDL_GetError());
            break;
        }
        // -1: closed without a choice.
        if (pressed < 0 || pressed >= static_cast<int>(box.buttons.size())) {
            break;
        }
        const MessageBoxButton& button = box.buttons[static_cast<size_t>(pressed)];
        if (!button.nextPage) {
            chosen = button.answer;
            break;
        }
        // More on the last page leads back to the first: with 3 pages, 2 becomes 0.
        page = (page + 1) % messageBoxPageCount(request);
    }
    // Reached on every way out of the loop, a failed box included. The callback runs before the
    // answer is given, and the answer is given once.
    if (m_closed) {
        m_closed();
    }
    answer(chosen);
}

} // namespace host
