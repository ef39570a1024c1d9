/*
 * Feeds queued script lines to dialogs, one for each present call, and falls back to the request's
 * cancel answer when the queue is empty.
 */
#include "host/desktop/scripted_presenter.h"

#include <fstream>
#include <sstream>

namespace host {

bool ScriptedPresenter::loadScript(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Tests the file stream, not the text stream, so an empty file counts as a valid, empty
    // script.
    if (!in) {
        error = "cannot read the answer script " + path;
        return false;
    }
    setScript(text.str());
    return true;
}

void ScriptedPresenter::setScript(const std::string& text) {
    m_answers.clear();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line[0] != '#') {
            m_answers.push_back(line);
        }
    }
}

void ScriptedPresenter::present(const DialogRequest& request, Answer answer) {
    if (m_answers.empty()) {
        answer(request.cancelAnswer);
        return;
    }
    std::string next = std::move(m_answers.front());
    // Popped before answering, so a dialog opened from the callback takes the following line.
    m_answers.pop_front();
    answer(next);
}

} // namespace host
