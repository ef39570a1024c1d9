/*
 * Keeps linked programs alive under string keys, holding one reference for each entry.
 * loadDefaultPrograms() fills in the built-in ones through the same addProgram() that other code
 * uses, and purge() empties the map. Dropping the last reference deletes GL objects, so replacing,
 * removing and purging belong to the time when the context is current.
 */
#include "engine/gl/shader_cache.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/shaders.h"

namespace eng {

ShaderCache* ShaderCache::getInstance() {
    static ShaderCache* instance = new ShaderCache();
    return instance;
}

// The pointer is borrowed: a caller that holds on to it past a replacement, removal or purge needs
// its own retain.
GLProgram* ShaderCache::programForKey(const std::string& key) const {
    auto found = m_programs.find(key);
    return found == m_programs.end() ? nullptr : found->second;
}

void ShaderCache::addProgram(GLProgram* program, const std::string& key) {
    ENG_ASSERT_MAIN_THREAD();
    if (!program || !program->isLinked()) {
        log("ShaderCache: refusing a program that did not link for key %s", key.c_str());
        return;
    }
    // Retained before the old entry is released, because both may be the same program; the other
    // order could destroy it in between.
    program->retain();
    auto found = m_programs.find(key);
    if (found != m_programs.end()) {
        found->second->release();
        found->second = program;
    } else {
        m_programs.emplace(key, program);
    }
}

void ShaderCache::removeProgram(const std::string& key) {
    auto found = m_programs.find(key);
    if (found != m_programs.end()) {
        found->second->release();
        m_programs.erase(found);
    }
}

bool ShaderCache::loadDefaultPrograms() {
    const struct {
        const char* key;
        const char* vertex;
        const char* fragment;
    } builtIns[] = {
        {kShaderPositionTextureColor, shader::positionTextureColor_vert,
         shader::positionTextureColor_frag},
        {kShaderPositionColor, shader::positionColor_vert, shader::positionColor_frag},
        {kShaderPositionTextureColorAlphaTest, shader::positionTextureColor_vert,
         shader::positionTextureColorAlphaTest_frag},
        {kShaderPositionUColor, shader::positionUColor_vert, shader::positionUColor_frag},
    };
    bool ok = true;
    for (const auto& builtIn : builtIns) {
        GLProgram* program = GLProgram::createWithSources(builtIn.vertex, builtIn.fragment);
        if (!program) {
            log("ShaderCache: built-in program %s failed", builtIn.key);
            ok = false;
            // Going on with the rest leaves as many programs usable as possible and logs each one
            // that fails.
            continue;
        }
        // createWithSources() returns an autoreleased program, so the retain in here is what keeps
        // it alive.
        addProgram(program, builtIn.key);
    }
    return ok;
}

void ShaderCache::purge() {
    for (auto& entry : m_programs) {
        entry.second->release();
    }
    m_programs.clear();
}

} // namespace eng
