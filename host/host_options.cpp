#include "host/host_options.h"

#include "engine/core/locale.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>

namespace host {

namespace {

// A whole decimal number in [low, high], nothing else in the text.
bool parseInteger(const std::string& text, long long low, long long high, long long& value) {
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-')) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

bool parseFrame(const std::string& text, int& width, int& height) {
    size_t x = text.find('x');
    long long w = 0;
    long long h = 0;
    if (x == std::string::npos || !parseInteger(text.substr(0, x), 1, 16384, w) ||
        !parseInteger(text.substr(x + 1), 1, 16384, h)) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Digits with at most one '.', nothing else in the text ("2", "6.5", ".5").
bool parseNonNegative(const std::string& text, double& value) {
    const size_t digits = std::count_if(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
    const size_t dots = std::count(text.begin(), text.end(), '.');
    if (digits == 0 || dots > 1 || digits + dots != text.size()) {
        return false;
    }
    value = eng::parseDouble(text.c_str());
    return true;
}

} // namespace

std::string usageLine() {
    return "usage: app [--root DIR] [--res DIR] [--frame WxH] [--lang CODE] [--seed N] "
           "[--headless | --window] [--frames N] [--script FILE] [--shots DIR] [--answers FILE] "
           "[--pick FILE] "
           "[--store NAME] [--offline] [--device-id ID] [--inches N] [--density N] "
           "[--memory-total MB] [--audio sdl|null] [--config FILE]";
}

HostOptionsResult parseHostOptions(const std::vector<std::string>& args) {
    HostOptionsResult result;
    HostOptions& o = result.options;
    // Each option with a value: how to take it, false when the value is not acceptable.
    using Setter = std::function<bool(const std::string&)>;
    const std::map<std::string, Setter> valued = {
        {"--root", [&](const std::string& v) { return !(o.root = v).empty(); }},
        {"--res", [&](const std::string& v) { return !(o.res = v).empty(); }},
        {"--config", [&](const std::string& v) { return !(o.config = v).empty(); }},
        {"--lang", [&](const std::string& v) { return !(o.lang = v).empty(); }},
        {"--script", [&](const std::string& v) { return !(o.script = v).empty(); }},
        {"--shots", [&](const std::string& v) { return !(o.shots = v).empty(); }},
        {"--answers", [&](const std::string& v) { return !(o.answers = v).empty(); }},
        {"--pick", [&](const std::string& v) { return !(o.pick = v).empty(); }},
        {"--store", [&](const std::string& v) { return !(o.store = v).empty(); }},
        {"--device-id",
         [&](const std::string& v) {
             o.deviceId = v;
             return true;
         }},
        {"--inches", [&](const std::string& v) { return parseNonNegative(v, o.inches); }},
        {"--density", [&](const std::string& v) { return parseNonNegative(v, o.density); }},
        {"--memory-total",
         [&](const std::string& v) {
             long long n = 0;
             if (!parseInteger(v, 0, INT32_MAX, n)) {
                 return false;
             }
             o.memoryTotal = static_cast<int>(n);
             return true;
         }},
        {"--frame",
         [&](const std::string& v) { return parseFrame(v, o.frameWidth, o.frameHeight); }},
        {"--audio",
         [&](const std::string& v) {
             if (v != "sdl" && v != "null") {
                 return false;
             }
             o.audio = v == "sdl" ? AudioOption::Sdl : AudioOption::Null;
             return true;
         }},
        {"--seed",
         [&](const std::string& v) {
             long long n = 0;
             if (!parseInteger(v, 0, UINT32_MAX, n)) {
                 return false;
             }
             o.seed = static_cast<uint32_t>(n);
             return true;
         }},
        {"--frames",
         [&](const std::string& v) {
             long long n = 0;
             if (!parseInteger(v, 0, 100'000'000, n)) {
                 return false;
             }
             o.frames = static_cast<int>(n);
             return true;
         }},
    };
    auto fail = [&](const std::string& error) {
        result.status = HostOptionsResult::Status::Error;
        result.error = error;
        return result;
    };

    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        size_t equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        if (name == "--help" || name == "-h") {
            result.status = HostOptionsResult::Status::Help;
            return result;
        }
        if (name == "--headless" && !value) {
            o.headless = true;
            continue;
        }
        if (name == "--window" && !value) {
            o.window = true;
            continue;
        }
        if (name == "--offline" && !value) {
            o.offline = true;
            continue;
        }
        auto setter = valued.find(name);
        if (setter == valued.end()) {
            return fail(name.rfind("-", 0) == 0 ? "unknown option " + args[i]
                                                : "unexpected argument " + args[i]);
        }
        if (!value) {
            if (i + 1 == args.size()) {
                return fail(name + " needs a value");
            }
            value = args[++i];
        }
        if (!setter->second(*value)) {
            return fail("bad value for " + name + ": '" + *value + "'");
        }
    }
    if (o.headless && o.window) {
        return fail("--headless and --window exclude each other");
    }
    return result;
}

} // namespace host
