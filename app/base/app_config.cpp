/*
 * Answers configuration questions from one process-wide map of strings. setFile only records a
 * path and clears the loaded flag, so the next getString does the reading; useFile reads at once
 * and reports failure to its caller. Both ways pass the parsed root through take, which fills the
 * map.
 */
#include "app/base/app_config.h"

#include "engine/core/dictionary.h"
#include "engine/core/log.h"
#include "engine/core/string_object.h"
#include "engine/io/plain_file.h"
#include "engine/io/plist.h"

#include <map>

namespace {

struct ConfigState {
    std::string file;
    bool loaded = false;
    std::map<std::string, std::string> values;
};

ConfigState& state() {
    static ConfigState config;
    return config;
}

// An entry whose value is not a String object is skipped, so getString answers "" for it as for a
// missing key.
void take(ConfigState& config, eng::Dictionary* root) {
    for (const std::string& key : root->keys()) {
        if (auto* value = dynamic_cast<eng::String*>(root->objectForKey(key))) {
            config.values[key] = value->str();
        }
    }
}

void load(ConfigState& config) {
    // Set before the read, so a file that fails is logged once and not tried again at each
    // question.
    config.loaded = true;
    config.values.clear();
    const std::string file = config.file.empty() ? AppConfig::kPackagedFile : config.file;
    auto* root = dynamic_cast<eng::Dictionary*>(eng::readPlistFile(file));
    if (!root) {
        eng::log("AppConfig: cannot read the configuration %s", file.c_str());
        return;
    }
    take(config, root);
}

} // namespace

void AppConfig::setFile(const std::string& path) {
    state().file = path;
    state().loaded = false;
}

bool AppConfig::useFile(const std::string& path, std::string& error) {
    ConfigState& config = state();
    config.file = path;
    // Marked loaded before anything can fail: after a failure getString finds an empty map and
    // does not fall back to reading through load.
    config.loaded = true;
    config.values.clear();
    std::string bytes;
    if (!eng::readPlainFile(path, bytes, error)) {
        return false;
    }
    eng::Object* root = eng::parsePlistQuietly(bytes.data(), bytes.size(), error);
    if (!root) {
        error = "not a property list (" + error + ")";
        return false;
    }
    auto* dict = dynamic_cast<eng::Dictionary*>(root);
    if (!dict) {
        error = "its root is an array, not a dictionary";
        return false;
    }
    take(config, dict);
    return true;
}

std::string AppConfig::getString(const std::string& key) {
    ConfigState& config = state();
    if (!config.loaded) {
        load(config);
    }
    auto found = config.values.find(key);
    return found == config.values.end() ? std::string() : found->second;
}

std::string AppConfig::imageResourceKey() {
    return getString("imageResourceKey");
}

std::string AppConfig::interstitialAdUnit() {
    return getString("interstitialAdUnit");
}
