/*
 * Cuts a parameter at its bars from the left and leaves the rest whole once the limit is one field
 * away: a|b|c with 2 gives a and b|c.
 */
#include "host/desktop/request_fields.h"

namespace host {

std::vector<std::string> splitRequestFields(const std::string& parameter, size_t maxFields) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (maxFields == 0 || fields.size() + 1 < maxFields) {
        const size_t bar = parameter.find('|', start);
        if (bar == std::string::npos) {
            break;
        }
        fields.push_back(parameter.substr(start, bar - start));
        start = bar + 1;
    }
    fields.push_back(parameter.substr(start));
    return fields;
}

} // namespace host
