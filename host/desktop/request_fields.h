#pragma once
// The '|' fields of a request parameter, split with the field count of the request's code: the
// last field keeps every '|' after the ones before it, so a '|' inside the last free-text field
// shifts nothing. The Java side reads the fields the same way.

#include <cstddef>
#include <string>
#include <vector>

namespace host {

// At most `maxFields` fields (0: no limit); an empty parameter is one empty field.
std::vector<std::string> splitRequestFields(const std::string& parameter, size_t maxFields);

} // namespace host
