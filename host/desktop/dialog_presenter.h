#pragma once
// How the desktop host shows the Java side's dialogs (message box 7, yes/no 3, three buttons 27,
// item list 124). A presenter shows one dialog and calls `answer` once with the answer text, at
// once or later; the host delivers that answer to the bridge on a later tick in any case, so a
// presenter never has to care about re-entrancy.

#include <functional>
#include <string>
#include <vector>

namespace host {

struct DialogChoice {
    std::string label;
    // What the Java side answers when this choice is taken: "Y"/"N", "1".."3", the item number.
    std::string answer;
};

struct DialogRequest {
    int code = 0;
    std::string title;
    // Empty for item lists.
    std::string message;
    std::vector<DialogChoice> choices;
    // What closing the dialog without a choice answers: "N", the last button, or the item
    // count + 1 (the callers' cancel).
    std::string cancelAnswer;
};

class DialogPresenter {
public:
    using Answer = std::function<void(const std::string& answer)>;

    virtual ~DialogPresenter() = default;
    virtual void present(const DialogRequest& request, Answer answer) = 0;
};

// The dialog a request of `code` (3, 7, 27 or 124) with `parameter` describes; false for other
// codes. A text without '|' is a message without a title.
bool parseDialogRequest(int code, const std::string& parameter, DialogRequest& request);

} // namespace host
