// The second process of the identity test: with the writable folder, the configuration file and
// the device identifier given on the command line, prints getMyUUID's answer and how often the
// device identifier was asked.
//
//     appshell_uuid_probe WRITABLE_FOLDER CONFIG_PLIST DEVICE_ID

#include "app/base/app_config.h"
#include "app/base/platform_host.h"
#include "app/utils/tz_utils.h"

#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"

#include <cstdio>
#include <string>

namespace {

class DeviceIdHost : public PlatformHost {
public:
    explicit DeviceIdHost(std::string id) : m_id(std::move(id)) {}
    void callVoid(int, const std::string&) override {}
    void callVoidCallback(int, int, const std::string&) override {}
    std::string callGetString(int action, const std::string&) override {
        if (action != TZUtils::kActionDeviceId) {
            return std::string();
        }
        ++queries;
        return m_id;
    }
    int queries = 0;

private:
    std::string m_id;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s WRITABLE_FOLDER CONFIG_PLIST DEVICE_ID\n", argv[0]);
        return 2;
    }
    eng::FileUtils::getInstance()->setWritablePath(std::string(argv[1]) + "/");
    eng::UserDefault::getInstance()->reload();
    AppConfig::setFile(argv[2]);
    DeviceIdHost host(argv[3]);
    PlatformHost::setCurrent(&host);
    const std::string identifier = TZUtils::getMyUUID();
    PlatformHost::setCurrent(nullptr);
    std::printf("%s %d\n", identifier.c_str(), host.queries);
    return 0;
}
