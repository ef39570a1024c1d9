#pragma once
// What the current GL context can do, read once after the context exists.

#include <string>

namespace eng {

struct GLCaps {
    int majorVersion = 0;
    int minorVersion = 0;
    std::string version;
    std::string renderer;
    std::string extensions;
    int maxTextureImageUnits = 0;
    int maxTextureSize = 0;
    float aliasedLineWidthMin = 1;
    float aliasedLineWidthMax = 1;
    // ENGINE_STRICT_ES2=1: warn about what real ES 2 GPUs refuse but Mesa accepts.
    bool strictES2 = false;

    bool isES3() const { return majorVersion >= 3; }
    bool hasExtension(const std::string& name) const;

    // Reads the capabilities of the context current on this thread.
    static void readFromCurrentContext();
    static const GLCaps& get();
    static bool isRead();
    // Forgets what was read (the context is going away).
    static void reset();
};

} // namespace eng
