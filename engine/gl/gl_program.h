#pragma once
// A linked GL program with the engine's standard attribute bindings and built-in uniforms.

#include "engine/core/object.h"
#include "engine/gl/gl.h"

#include <string>

namespace eng {

class GLProgram : public Object {
public:
    static constexpr const char* kAttributeNamePosition = "a_position";
    static constexpr const char* kAttributeNameColor = "a_color";
    static constexpr const char* kAttributeNameTexCoord = "a_texCoord";
    static constexpr const char* kUniformNamePMatrix = "E_PMatrix";
    static constexpr const char* kUniformNameMVMatrix = "E_MVMatrix";
    static constexpr const char* kUniformNameMVPMatrix = "E_MVPMatrix";
    static constexpr const char* kUniformNameSampler = "E_Texture0";

    // Compiles, binds the standard attributes, links and looks up the uniforms; null and a log
    // line with the shader log when any step fails.
    static GLProgram* createWithSources(const char* vertexSource, const char* fragmentSource);

    ~GLProgram() override;

    // Compiles both stages; false (and the shader log) on a compile error.
    bool initWithSources(const char* vertexSource, const char* fragmentSource);
    void addAttribute(const char* name, GLuint index);
    // False (and the link log) on a link error; a program that failed never draws.
    bool link();
    // Looks up the standard uniforms and points the standard sampler at unit 0.
    void updateUniforms();
    void use();
    bool isLinked() const { return m_linked; }

    // P, MV and MVP from the tops of the matrix stacks.
    void setUniformsForBuiltins();
    // MVP = identity (P and MV too): vertices already in clip space.
    void setUniformsForBuiltinsIdentity();

    GLint getUniformLocation(const char* name) const;
    GLint getAttribLocation(const char* name) const;
    GLuint getProgram() const { return m_program; }

    // Each always issues its GL call; there is no value cache.
    void setUniformLocationWith1i(GLint location, GLint value);
    void setUniformLocationWith1f(GLint location, GLfloat value);
    void setUniformLocationWith2f(GLint location, GLfloat v1, GLfloat v2);
    void setUniformLocationWith3f(GLint location, GLfloat v1, GLfloat v2, GLfloat v3);
    void setUniformLocationWith4f(GLint location, GLfloat v1, GLfloat v2, GLfloat v3, GLfloat v4);
    void setUniformLocationWith1fv(GLint location, const GLfloat* values, unsigned count);
    void setUniformLocationWith2fv(GLint location, const GLfloat* values, unsigned count);
    void setUniformLocationWith3fv(GLint location, const GLfloat* values, unsigned count);
    void setUniformLocationWith4fv(GLint location, const GLfloat* values, unsigned count);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices, unsigned count);

    std::string vertexShaderLog() const { return m_vertexLog; }
    std::string fragmentShaderLog() const { return m_fragmentLog; }
    std::string programLog() const;

private:
    bool compile(GLuint* shader, GLenum type, const char* source, std::string* logOut);

    GLuint m_program = 0;
    GLuint m_vertexShader = 0;
    GLuint m_fragmentShader = 0;
    bool m_linked = false;
    GLint m_pMatrix = -1;
    GLint m_mvMatrix = -1;
    GLint m_mvpMatrix = -1;
    GLint m_sampler = -1;
    std::string m_vertexLog;
    std::string m_fragmentLog;
};

} // namespace eng
