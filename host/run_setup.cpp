/*
 * Validates the options of a run and applies them to the engine, one step after another. Each
 * helper returns 0 or an exit code with its message already written, and prepareRun passes the
 * first nonzero code straight on. Option values and the script are checked before the disk is
 * touched; the shots folder and the configuration follow once the run folder stands. Engine
 * settings made by earlier steps are not undone when a later one fails.
 */
#include "host/run_setup.h"

#include "app/base/app_config.h"
#include "engine/core/locale.h"
#include "engine/core/random.h"
#include "engine/io/file_utils.h"
#include "engine/io/plain_file.h"
#include "engine/scene/application.h"
#include "host/headless_host.h"
#include "host/run_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <vector>

namespace fs = std::filesystem;

namespace host {

namespace {

// Without a script this succeeds and leaves `script` as the caller passed it. A file that cannot
// be read gets the usage line after its message, a parse error does not.
int readScript(const HostOptions& options, Script& script, std::ostream& err) {
    if (options.script.empty()) {
        return 0;
    }
    std::string text;
    std::string error;
    if (!eng::readPlainFile(options.script, text, error)) {
        return reportRunFailure(err, 2, "cannot read the script " + options.script + ": " + error);
    }
    int line = 0;
    if (!script.parse(text, error, line)) {
        // Not a usage mistake: the line says what is wrong.
        err << "app: " << options.script << ": " << error << std::endl;
        return 2;
    }
    return 0;
}

int applySeed(const HostOptions& options, std::ostream& err) {
    std::optional<uint32_t> seed = options.seed;
    // A seed from the options wins, and the variable is then ignored, even if malformed.
    if (const char* env = std::getenv("ENGINE_SEED"); !seed && env) {
        // The same rule as for --seed.
        HostOptionsResult parsed = parseHostOptions({"--seed", env});
        if (parsed.status != HostOptionsResult::Status::Run) {
            return reportRunFailure(err, 2,
                                    std::string("bad value for ENGINE_SEED: '") + env + "'");
        }
        seed = parsed.options.seed;
    }
    // The override is stored even when it is empty, and it has to be stored before the Random
    // instance is told to apply it.
    eng::Random::setSeedOverride(seed);
    eng::Random::instance().applySeedOverride();
    return 0;
}

// The folder can be made and takes files. What this check makes is taken away again and made
// at the first shot, so a run that draws nothing leaves no folder. Shots of earlier runs in the
// run folder's own shots/ are cleared, so that it holds this run's only; a folder named with
// --shots may hold pictures of the user's and is left as it is.
int prepareShots(const HostOptions& options, std::ostream& err) {
    const std::string folder = shotsFolder(options);
    std::error_code ec;
    std::vector<fs::path> made;
    // Collects the missing folders, deepest first, up to the nearest one that exists. With only /r
    // present, /r/a/shots gives /r/a/shots, then /r/a. The list must be taken before
    // create_directories, after which nothing is missing.
    for (fs::path p = fs::absolute(folder, ec);
         !p.empty() && !fs::exists(p, ec) && p.has_relative_path(); p = p.parent_path()) {
        made.push_back(p);
    }
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        return reportRunFailure(err, 1,
                                "cannot create the shots folder " + folder + ": " +
                                    (ec ? ec.message() : "a file is in the way"));
    }
    // mkstemp replaces the six X characters in place with a unique ending, so the probe cannot
    // overwrite a file that is already there, and `probe` then holds the name to unlink.
    std::string probe = (fs::path(folder) / ".write-check-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    // errno is saved at once because the clean-up calls below may change it before the message is
    // built. It is used only when fd is negative.
    const int probeError = errno;
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
    }
    // Deepest first is the order that works, since remove takes a folder only when it is empty. A
    // folder that gained other content in the meantime therefore stays.
    for (const fs::path& p : made) {
        fs::remove(p, ec);
    }
    if (fd < 0) {
        return reportRunFailure(err, 1,
                                "cannot write into the shots folder " + folder + ": " +
                                    std::strerror(probeError));
    }
    // Clearing is for the default folder only, and only if it was there before this call; one that
    // was just made and removed again has nothing to clear.
    if (!options.shots.empty() || !made.empty()) {
        return 0;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        // Subfolders, symbolic links and files with another extension are kept. The extension is
        // compared exactly, so a.PNG stays as well.
        if (entry.is_regular_file() && !entry.is_symlink() && entry.path().extension() == ".png" &&
            !fs::remove(entry.path(), ec)) {
            return reportRunFailure(err, 1,
                                    "cannot clear " + entry.path().string() + ": " + ec.message());
        }
    }
    return 0;
}

int useConfiguration(const HostOptions& options, std::ostream& err) {
    if (options.config.empty()) {
        AppConfig::setFile("");
        return 0;
    }
    // Relative to where the user is, not to the resource root.
    const std::string path = fs::absolute(options.config).lexically_normal().string();
    std::string error;
    if (!AppConfig::useFile(path, error)) {
        return reportRunFailure(err, 1,
                                "cannot use the configuration " + options.config + ": " + error);
    }
    return 0;
}

} // namespace

int reportRunFailure(std::ostream& err, int code, const std::string& message) {
    err << "app: " << message << std::endl;
    if (code == 2) {
        err << usageLine() << std::endl;
    }
    return code;
}

std::string shotsFolder(const HostOptions& options) {
    return options.shots.empty() ? (fs::path(options.root) / "shots").string() : options.shots;
}

std::string shotPath(const HostOptions& options, const std::string& name) {
    // The extension is appended to the name as text, so a name with a dot keeps it: menu.v2
    // becomes menu.v2.png.
    return (fs::absolute(shotsFolder(options)) / (name + ".png")).lexically_normal().string();
}

int prepareRun(const HostOptions& options, Script& script, std::ostream& err) {
    eng::forceCNumericLocale();
    // Parsed only to validate the option; the value is dropped, and setLanguageOption receives the
    // original text once all other steps have succeeded.
    eng::LanguageType language;
    if (!options.lang.empty() && !eng::Application::parseLanguage(options.lang, &language)) {
        return reportRunFailure(err, 2, "bad value for --lang: '" + options.lang + "'");
    }
    if (const int code = readScript(options, script, err); code != 0) {
        return code;
    }
    if (const int code = applySeed(options, err); code != 0) {
        return code;
    }
    std::string error;
    const std::string resources =
        options.res.empty() ? HeadlessHost::packagedResources() : options.res;
    if (!prepareRunFolder(options.root, resources, error)) {
        return reportRunFailure(err, 1, error);
    }
    eng::FileUtils* files = eng::FileUtils::getInstance();
    files->setResourceRoot(options.res.empty() ? options.root + "/res" : options.res);
    if (!files->setWritablePath(options.root + "/data/")) {
        return reportRunFailure(err, 1,
                                "cannot use " + options.root + "/data/ as the writable folder");
    }
    // This comes after prepareRunFolder, which has made the root by now, so for the default shots
    // folder at most shots/ itself is missing.
    if (const int code = prepareShots(options, err); code != 0) {
        return code;
    }
    if (const int code = useConfiguration(options, err); code != 0) {
        return code;
    }
    eng::Application::setLanguageOption(options.lang);
    return 0;
}

} // namespace host
