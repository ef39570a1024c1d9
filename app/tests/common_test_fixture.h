#pragma once
// Common on the steppable director: the key-value Java side, a fresh writable folder and user
// defaults, and Common's state at load.

#include "app/base/app_config.h"
#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/tests/key_value_host.h"
#include "app/utils/tz_utils.h"

#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "tests/harness/harness.h"
#include "tests/scene_harness/scene_harness.h"

#include <map>
#include <string>

namespace apptest {

class CommonTest : public hltest::SceneTest {
protected:
    CommonTest() {
        resetState();
        eng::FileUtils::getInstance()->setWritablePath(m_dir.path() + "/");
        eng::UserDefault::getInstance()->reload();
    }
    ~CommonTest() override {
        resetState();
        eng::FileUtils::resetForTests();
        eng::UserDefault::getInstance()->reload();
    }

    static void resetState() {
        resetAppGlobalsForTests();
        TZUtils::resetBridgeForTests();
        TZUtils::resetPlatformForTests();
        TZUtils::resetSoundForTests();
        Common::resetForTests();
        AppConfig::setFile("");
    }

    // A configuration file with these keys, read in place of the packaged one.
    void configure(const std::map<std::string, std::string>& keys) {
        std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
        for (const auto& [key, value] : keys) {
            xml += "<key>" + key + "</key><string>" + value + "</string>";
        }
        xml += "</dict></plist>\n";
        hltest::writeFile(m_dir.file("config.plist"), xml);
        AppConfig::setFile(m_dir.file("config.plist"));
    }

    void setStore(const std::string& store) { host.setAnswer(TZUtils::kActionStoreName, store); }

    eng::UserDefault* defaults() const { return eng::UserDefault::getInstance(); }

    // The Java side answers a dialog: delivered to its receiver within the next two frames.
    void answer(int tag, const std::string& value) {
        ScriptedPlatformHost::queueReply(tag, value, TZUtils::kActionMessage3Buttons);
        stepFrames(2);
    }

    KeyValueHost host;
};

} // namespace apptest
