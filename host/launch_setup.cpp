/*
 * Turns parsed host options into process-wide engine state before the application starts.
 * prepareLaunch runs its steps in turn and returns at the first nonzero code, so the language,
 * script and seed are checked before a folder is created, and the folders exist before FileUtils
 * is pointed at them. Only the script goes back to the caller.
 */
#include "host/launch_setup.h"

#include "engine/core/locale.h"
#include "engine/core/random.h"
#include "engine/io/file_utils.h"
#include "engine/scene/application.h"
#include "host/run_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

namespace fs = std::filesystem;

namespace host {

namespace {

// The stream is tested after the copy, which catches a file that did not open. An empty file sets
// the fail bit of `text`, not of `in`, and so parses as a script with no commands.
int loadScript(const std::string& path, Script& script, std::ostream& err) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        return reportFailure(err, 2, "cannot read the script " + path);
    }
    std::string error;
    int line = 0;
    if (!script.parse(text.str(), error, line)) {
        // Not a usage mistake: the line says what is wrong.
        err << "app: " << path << ": " << error << std::endl;
        return 2;
    }
    return 0;
}

int applySeed(const HostOptions& options, std::ostream& err) {
    std::optional<uint32_t> seed = options.seed;
    if (const char* env = std::getenv("ENGINE_SEED"); !seed && env) {
        // The variable's text is parsed as if it had been typed after --seed. This happens only
        // when the options hold no seed; a value hidden by --seed is not checked.
        HostOptionsResult parsed = parseHostOptions({"--seed", env});
        if (parsed.status != HostOptionsResult::Status::Run) {
            return reportFailure(err, 2, std::string("bad value for ENGINE_SEED: '") + env + "'");
        }
        seed = parsed.options.seed;
    }
    eng::Random::setSeedOverride(seed);
    eng::Random::instance().applySeedOverride();
    return 0;
}

} // namespace

std::string packagedResources() {
    std::error_code ec;
    // The link names the running binary: /b/bin/app gives /b/res. If it cannot be read, `exe` is
    // empty and the result is the relative path res.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return (exe.parent_path().parent_path() / "res").string();
}

int reportFailure(std::ostream& err, int code, const std::string& message) {
    err << "app: " << message << std::endl;
    if (code == 2) {
        err << usageLine() << std::endl;
    }
    return code;
}

int prepareLaunch(const HostOptions& options, Script& script, std::ostream& err) {
    eng::forceCNumericLocale();
    eng::LanguageType language;
    if (!options.lang.empty() && !eng::Application::parseLanguage(options.lang, &language)) {
        return reportFailure(err, 2, "bad value for --lang: '" + options.lang + "'");
    }
    if (!options.script.empty()) {
        if (const int code = loadScript(options.script, script, err)) {
            return code;
        }
    }
    if (const int code = applySeed(options, err)) {
        return code;
    }
    std::string error;
    const std::string resources = options.res.empty() ? packagedResources() : options.res;
    if (!prepareRunFolder(options.root, resources, error)) {
        return reportFailure(err, 1, error);
    }
    eng::FileUtils* files = eng::FileUtils::getInstance();
    // A folder given with --res is read directly; otherwise the engine goes through the res entry
    // that prepareRunFolder has just put in place.
    files->setResourceRoot(options.res.empty() ? options.root + "/res" : options.res);
    if (!files->setWritablePath(options.root + "/data/")) {
        return reportFailure(err, 1,
                             "cannot use " + options.root + "/data/ as the writable folder");
    }
    eng::Application::setLanguageOption(options.lang);
    return 0;
}

std::string shotPath(const HostOptions& options, const std::string& name) {
    const fs::path folder =
        options.shots.empty() ? fs::path(options.root) / "shots" : fs::path(options.shots);
    return (fs::absolute(folder) / (name + ".png")).lexically_normal().string();
}

} // namespace host
