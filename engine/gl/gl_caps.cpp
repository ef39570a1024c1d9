/*
 * Queries the current GL context and keeps the answers in one record that get() hands out by
 * reference. Before readFromCurrentContext() has run, and again after reset(), that record holds
 * the defaults, with major version 0, so isES3() is false; isRead() tells the two states apart.
 */
#include "engine/gl/gl_caps.h"

#include "engine/core/log.h"
#include "engine/gl/gl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace eng {

namespace {

GLCaps s_caps;
bool s_read = false;

std::string glString(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

// Accepts only whole space-separated words, since one extension name can be the start of another:
// looking for GL_foo in "GL_foo_bar GL_foo" passes over the first hit, which an underscore
// follows, and accepts the second.
bool GLCaps::hasExtension(const std::string& name) const {
    size_t at = 0;
    while ((at = extensions.find(name, at)) != std::string::npos) {
        size_t end = at + name.size();
        bool startsWord = at == 0 || extensions[at - 1] == ' ';
        bool endsWord = end == extensions.size() || extensions[end] == ' ';
        if (startsWord && endsWord) {
            return true;
        }
        at = end;
    }
    return false;
}

void GLCaps::readFromCurrentContext() {
    GLCaps caps;
    caps.version = glString(GL_VERSION);
    caps.renderer = glString(GL_RENDERER);
    caps.extensions = glString(GL_EXTENSIONS);
    // "OpenGL ES 3.2 Mesa 22.3.6"
    if (std::sscanf(caps.version.c_str(), "OpenGL ES %d.%d", &caps.majorVersion,
                    &caps.minorVersion) != 2) {
        log("GL: cannot read the version from \"%s\"", caps.version.c_str());
        // sscanf may have stored a major number before it failed, so both fields are set again;
        // 2.0 makes isES3() false.
        caps.majorVersion = 2;
        caps.minorVersion = 0;
    }
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &caps.maxTextureImageUnits);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.maxTextureSize);
    GLfloat range[2] = {1, 1};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
    caps.aliasedLineWidthMin = range[0];
    caps.aliasedLineWidthMax = range[1];
    const char* strict = std::getenv("ENGINE_STRICT_ES2");
    caps.strictES2 = strict && std::strcmp(strict, "1") == 0;
    s_caps = caps;
    s_read = true;
}

const GLCaps& GLCaps::get() {
    return s_caps;
}

bool GLCaps::isRead() {
    return s_read;
}

void GLCaps::reset() {
    s_caps = GLCaps();
    s_read = false;
}

} // namespace eng
