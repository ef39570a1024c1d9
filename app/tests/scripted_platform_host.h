#pragma once
// The scripted Java side for tests. While alive it is the registered PlatformHost: it records
// every request as (kind, code, tag, exact parameter), answers queries from a table, and
// delivers replies through TZUtils::nativeResultCallback, the function the JNI export calls:
// queued replies at the start of the next frame (through the main-thread queue), or at once,
// inside the request, for codes told to answer that way.

#include "app/base/platform_host.h"
#include "app/utils/tz_utils.h"
#include "engine/core/main_thread.h"

#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace apptest {

enum class RequestKind { Fire, Reply, Query };

struct PlatformRequest {
    RequestKind kind = RequestKind::Fire;
    int code = 0;
    // The request's tag for replies; 0 for fires and queries.
    int tag = 0;
    std::string parameter;

    bool operator==(const PlatformRequest& other) const {
        return std::tie(kind, code, tag, parameter) ==
               std::tie(other.kind, other.code, other.tag, other.parameter);
    }
};

inline std::ostream& operator<<(std::ostream& out, const PlatformRequest& request) {
    static const char* const kKinds[] = {"fire", "reply", "query"};
    return out << kKinds[static_cast<int>(request.kind)] << ' ' << request.code << " tag "
               << request.tag << " '" << request.parameter << "'";
}

class ScriptedPlatformHost : public PlatformHost {
public:
    ScriptedPlatformHost() : m_previous(PlatformHost::current()) { PlatformHost::setCurrent(this); }
    ~ScriptedPlatformHost() override { PlatformHost::setCurrent(m_previous); }
    ScriptedPlatformHost(const ScriptedPlatformHost&) = delete;
    ScriptedPlatformHost& operator=(const ScriptedPlatformHost&) = delete;

    const std::vector<PlatformRequest>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // Queries of `code` answer `answer` from now on; unset codes answer "".
    void setAnswer(int code, const std::string& answer) { m_answers[code] = answer; }
    int queryCount(int code) const {
        auto found = m_queryCounts.find(code);
        return found == m_queryCounts.end() ? 0 : found->second;
    }

    // Reply requests of `code` are answered with `value` (and the request's tag and code): on
    // the next frame, or with `atOnce` inside the request, as a Java side that calls back
    // before returning.
    void setReplyAnswer(int code, const std::string& value, bool atOnce = false) {
        m_replyAnswers[code] = {value, atOnce};
    }

    // A reply the Java side sends by itself, delivered at the start of the next frame.
    static void queueReply(int tag, const std::string& value, int action) {
        eng::runOnMainThread(
            [tag, value, action] { TZUtils::nativeResultCallback(tag, value, action); });
    }

    void callVoid(int action, const std::string& parameter) override {
        m_requests.push_back({RequestKind::Fire, action, 0, parameter});
    }

    void callVoidCallback(int action, int tag, const std::string& parameter) override {
        m_requests.push_back({RequestKind::Reply, action, tag, parameter});
        auto answer = m_replyAnswers.find(action);
        if (answer == m_replyAnswers.end()) {
            return;
        }
        if (answer->second.atOnce) {
            TZUtils::nativeResultCallback(tag, answer->second.value, action);
        } else {
            queueReply(tag, answer->second.value, action);
        }
    }

    std::string callGetString(int action, const std::string& parameter) override {
        m_requests.push_back({RequestKind::Query, action, 0, parameter});
        ++m_queryCounts[action];
        auto answer = m_answers.find(action);
        return answer == m_answers.end() ? std::string() : answer->second;
    }

private:
    struct ReplyAnswer {
        std::string value;
        bool atOnce = false;
    };

    PlatformHost* m_previous;
    std::vector<PlatformRequest> m_requests;
    std::map<int, std::string> m_answers;
    std::map<int, int> m_queryCounts;
    std::map<int, ReplyAnswer> m_replyAnswers;
};

} // namespace apptest
