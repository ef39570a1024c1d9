/*
 * Turns the action code and the '|' separated parameter of a dialog request into a DialogRequest
 * that a presenter can show. The code picks both the split and the answers: 3 and 7 cut once, so
 * later bars stay in the message, while 27 and 124 cut at every bar. The request is reset first,
 * so nothing of an earlier use survives, even when the code is unknown.
 */
#include "host/desktop/dialog_presenter.h"

#include "host/desktop/request_fields.h"

namespace host {

namespace {

// Title and message; a text without '|' is all message.
void titleAndMessage(const std::vector<std::string>& fields, DialogRequest& request) {
    if (fields.size() == 1) {
        request.message = fields[0];
        return;
    }
    request.title = fields[0];
    request.message = fields[1];
}

} // namespace

bool parseDialogRequest(int code, const std::string& parameter, DialogRequest& request) {
    request = DialogRequest();
    request.code = code;
    switch (code) {
    case 3:
        titleAndMessage(splitRequestFields(parameter, 2), request);
        request.choices = {{"Yes", "Y"}, {"No", "N"}};
        request.cancelAnswer = "N";
        return true;
    case 7:
        titleAndMessage(splitRequestFields(parameter, 2), request);
        request.choices = {{"OK", "1"}};
        request.cancelAnswer = "1";
        return true;
    case 27: {
        // title|message|button1|button2[|button3]|flag
        std::vector<std::string> fields = splitRequestFields(parameter, 0);
        request.title = fields[0];
        request.message = fields.size() > 1 ? fields[1] : "";
        // Stops before the last field, which is the flag: T|M|A|B|_N_ gives A the answer 1 and B
        // the answer 2.
        for (size_t i = 2; i + 1 < fields.size(); ++i) {
            const std::string number = std::to_string(request.choices.size() + 1);
            request.choices.push_back({fields[i], number});
        }
        request.cancelAnswer = request.choices.empty() ? "1" : request.choices.back().answer;
        return true;
    }
    case 124: {
        // title|item1|...|itemN
        std::vector<std::string> fields = splitRequestFields(parameter, 0);
        request.title = fields[0];
        for (size_t i = 1; i < fields.size(); ++i) {
            request.choices.push_back({fields[i], std::to_string(i)});
        }
        // One past the last item: two items give 3, none gives 1.
        request.cancelAnswer = std::to_string(request.choices.size() + 1);
        return true;
    }
    default:
        return false;
    }
}

} // namespace host
