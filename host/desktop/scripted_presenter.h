#pragma once
// The headless presenter: every dialog takes the next answer of the answer script, in order,
// whatever the dialog; once the script is used up (or without one) it answers the dialog's
// cancel answer.
//
// Answer script: one answer a line, taken exactly (a trailing CR dropped); blank lines and lines
// starting with '#' are skipped.

#include "host/desktop/dialog_presenter.h"

#include <deque>
#include <string>

namespace host {

class ScriptedPresenter : public DialogPresenter {
public:
    // False with `error` set when the file cannot be read.
    bool loadScript(const std::string& path, std::string& error);
    void setScript(const std::string& text);
    size_t remainingAnswers() const { return m_answers.size(); }

    void present(const DialogRequest& request, Answer answer) override;

private:
    std::deque<std::string> m_answers;
};

} // namespace host
