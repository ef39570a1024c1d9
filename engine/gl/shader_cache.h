#pragma once
// Linked programs by key. The director loads the built-in programs at start; code that makes
// its own programs adds them under keys of its own.

#include "engine/core/object.h"

#include <string>
#include <unordered_map>

namespace eng {

class GLProgram;

inline constexpr const char* kShaderPositionTextureColor = "ShaderPositionTextureColor";
inline constexpr const char* kShaderPositionColor = "ShaderPositionColor";
inline constexpr const char* kShaderPositionTextureColorAlphaTest =
    "ShaderPositionTextureColorAlphaTest";
inline constexpr const char* kShaderPositionUColor = "ShaderPositionUColor";

class ShaderCache {
public:
    static ShaderCache* getInstance();

    // Null when absent.
    GLProgram* programForKey(const std::string& key) const;
    // Retains the program and replaces any program under the same key. A program that did not
    // link is refused with a log line.
    void addProgram(GLProgram* program, const std::string& key);
    void removeProgram(const std::string& key);
    // Compiles the built-in programs; false when one of them fails.
    bool loadDefaultPrograms();
    // Releases every program (the context is going away).
    void purge();

private:
    std::unordered_map<std::string, GLProgram*> m_programs;
};

} // namespace eng
