#pragma once
// A scripted Java side whose key-value store answers per key.

#include "app/tests/scripted_platform_host.h"
#include "app/utils/tz_utils.h"

#include <map>
#include <string>
#include <vector>

namespace apptest {

// Query 106 answers the stored value of the key it names; query 114 removes the key.
class KeyValueHost : public ScriptedPlatformHost {
public:
    std::map<std::string, std::string> values;

    std::string callGetString(int action, const std::string& parameter) override {
        std::string answer = ScriptedPlatformHost::callGetString(action, parameter);
        if (action == TZUtils::kActionGetPlatformKeyValue) {
            auto found = values.find(parameter);
            answer = found == values.end() ? std::string() : found->second;
        } else if (action == TZUtils::kActionRemovePlatformKeyValue) {
            values.erase(parameter);
        }
        return answer;
    }

    // The requests of one kind and code, in order.
    std::vector<PlatformRequest> of(RequestKind kind, int code) const {
        std::vector<PlatformRequest> found;
        for (const PlatformRequest& request : requests()) {
            if (request.kind == kind && request.code == code) {
                found.push_back(request);
            }
        }
        return found;
    }
    std::vector<PlatformRequest> fires(int code) const { return of(RequestKind::Fire, code); }
    std::vector<PlatformRequest> replies(int code) const { return of(RequestKind::Reply, code); }
};

} // namespace apptest
