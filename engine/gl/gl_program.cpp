/*
 * Builds a GL program from two shader sources and feeds its uniforms. Creation runs in a fixed
 * order: compile and attach both stages, bind the standard attribute names to their fixed indices,
 * link, then look up the uniform locations. After that a draw calls use() first and the uniform
 * setters second, because those setters write to whichever program is in use and not to the object
 * they are called on.
 */
#include "engine/gl/gl_program.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl_state.h"
#include "engine/scene/matrix_stack.h"

#include <vector>

namespace eng {

namespace {

std::string shaderInfoLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The length GL reports includes the terminating null, so 1 means an empty log.
    if (length <= 1) {
        return std::string();
    }
    std::vector<char> text(static_cast<size_t>(length));
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    return std::string(text.data());
}

} // namespace

// The result is autoreleased, so a caller that keeps it must retain it. A failure at either step
// deletes the half-built object, whose destructor frees the GL names made so far.
GLProgram* GLProgram::createWithSources(const char* vertexSource, const char* fragmentSource) {
    auto* program = new GLProgram();
    if (!program->initWithSources(vertexSource, fragmentSource)) {
        delete program;
        return nullptr;
    }
    // Attribute bindings take effect only at the next link, so these calls have to come before
    // link().
    program->addAttribute(kAttributeNamePosition, kVertexAttribPosition);
    program->addAttribute(kAttributeNameColor, kVertexAttribColor);
    program->addAttribute(kAttributeNameTexCoord, kVertexAttribTexCoords);
    if (!program->link()) {
        delete program;
        return nullptr;
    }
    program->updateUniforms();
    program->autorelease();
    return program;
}

// link() sets both shader names to 0, so shaders are left to delete here only when building
// stopped before linking. Needs the context that made the names to be current.
GLProgram::~GLProgram() {
    if (m_vertexShader) {
        glDeleteShader(m_vertexShader);
    }
    if (m_fragmentShader) {
        glDeleteShader(m_fragmentShader);
    }
    if (m_program) {
        glDeleteProgram(m_program);
    }
}

// Stores the shader name through the pointer before compiling, so after a failure the member still
// holds it and the destructor can delete it. The log is kept on success too, as drivers may put
// warnings there.
bool GLProgram::compile(GLuint* shader, GLenum type, const char* source, std::string* logOut) {
    *shader = glCreateShader(type);
    glShaderSource(*shader, 1, &source, nullptr);
    glCompileShader(*shader);
    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    *logOut = shaderInfoLog(*shader);
    if (status != GL_TRUE) {
        log("GLProgram: failed to compile the %s shader: %s",
            type == GL_VERTEX_SHADER ? "vertex" : "fragment", logOut->c_str());
        return false;
    }
    return true;
}

bool GLProgram::initWithSources(const char* vertexSource, const char* fragmentSource) {
    ENG_ASSERT_MAIN_THREAD();
    if (!vertexSource || !fragmentSource) {
        log("GLProgram: missing shader source");
        return false;
    }
    m_program = glCreateProgram();
    // A vertex shader that fails stops the chain, so the fragment stage is then neither created
    // nor compiled and its log stays empty.
    if (!compile(&m_vertexShader, GL_VERTEX_SHADER, vertexSource, &m_vertexLog) ||
        !compile(&m_fragmentShader, GL_FRAGMENT_SHADER, fragmentSource, &m_fragmentLog)) {
        return false;
    }
    glAttachShader(m_program, m_vertexShader);
    glAttachShader(m_program, m_fragmentShader);
    return true;
}

void GLProgram::addAttribute(const char* name, GLuint index) {
    glBindAttribLocation(m_program, index, name);
}

bool GLProgram::link() {
    ENG_ASSERT_MAIN_THREAD();
    glLinkProgram(m_program);
    GLint status = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &status);
    // The shaders are no longer needed once linked (or once linking failed).
    for (GLuint* shader : {&m_vertexShader, &m_fragmentShader}) {
        if (*shader) {
            // A shader that is deleted while attached lives on until it is detached, so detaching
            // first lets GL free it now. The linked program keeps its own executable and does not
            // need it.
            glDetachShader(m_program, *shader);
            glDeleteShader(*shader);
            *shader = 0;
        }
    }
    m_linked = status == GL_TRUE;
    if (!m_linked) {
        log("GLProgram: failed to link: %s", programLog().c_str());
    }
    return m_linked;
}

// Locations are fixed by linking, so this must follow a successful link(). A uniform that the
// shaders don't use gets -1, which the built-in setters take as a reason to skip it.
void GLProgram::updateUniforms() {
    m_pMatrix = glGetUniformLocation(m_program, kUniformNamePMatrix);
    m_mvMatrix = glGetUniformLocation(m_program, kUniformNameMVMatrix);
    m_mvpMatrix = glGetUniformLocation(m_program, kUniformNameMVPMatrix);
    m_sampler = glGetUniformLocation(m_program, kUniformNameSampler);
    // glUniform1i writes to the program in use, so this one must be made current before its
    // sampler is set. It stays in use afterwards.
    use();
    if (m_sampler >= 0) {
        glUniform1i(m_sampler, 0);
    }
}

void GLProgram::use() {
    gl::useProgram(m_program);
}

// Call use() first. The values are copied into the program at this moment, so a later change to a
// matrix stack reaches the shader only through another call.
void GLProgram::setUniformsForBuiltins() {
    const Mat4& projection = matrixStack(MatrixMode::Projection).get();
    const Mat4& modelView = matrixStack(MatrixMode::ModelView).get();
    // The model-view matrix stands on the right so that it is applied to the vertex first and the
    // projection second.
    Mat4 mvp = projection * modelView;
    if (m_pMatrix >= 0) {
        glUniformMatrix4fv(m_pMatrix, 1, GL_FALSE, projection.m);
    }
    if (m_mvMatrix >= 0) {
        glUniformMatrix4fv(m_mvMatrix, 1, GL_FALSE, modelView.m);
    }
    if (m_mvpMatrix >= 0) {
        glUniformMatrix4fv(m_mvpMatrix, 1, GL_FALSE, mvp.m);
    }
}

void GLProgram::setUniformsForBuiltinsIdentity() {
    Mat4 identity;
    for (GLint location : {m_pMatrix, m_mvMatrix, m_mvpMatrix}) {
        if (location >= 0) {
            glUniformMatrix4fv(location, 1, GL_FALSE, identity.m);
        }
    }
}

GLint GLProgram::getUniformLocation(const char* name) const {
    return glGetUniformLocation(m_program, name);
}

GLint GLProgram::getAttribLocation(const char* name) const {
    return glGetAttribLocation(m_program, name);
}

// As with the setters below, the value goes to the program in use; GL silently ignores a location
// of -1, so a uniform that was optimised away needs no check.
void GLProgram::setUniformLocationWith1i(GLint location, GLint value) {
    glUniform1i(location, value);
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat value) {
    glUniform1f(location, value);
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat v1, GLfloat v2) {
    glUniform2f(location, v1, v2);
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat v1, GLfloat v2, GLfloat v3) {
    glUniform3f(location, v1, v2, v3);
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat v1, GLfloat v2, GLfloat v3,
                                         GLfloat v4) {
    glUniform4f(location, v1, v2, v3, v4);
}

// In the array setters count is the number of vectors, not of floats: a count of 3 reads 3 floats
// here and 12 in the 4fv form.
void GLProgram::setUniformLocationWith1fv(GLint location, const GLfloat* values, unsigned count) {
    glUniform1fv(location, static_cast<GLsizei>(count), values);
}

void GLProgram::setUniformLocationWith2fv(GLint location, const GLfloat* values, unsigned count) {
    glUniform2fv(location, static_cast<GLsizei>(count), values);
}

void GLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* values, unsigned count) {
    glUniform3fv(location, static_cast<GLsizei>(count), values);
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* values, unsigned count) {
    glUniform4fv(location, static_cast<GLsizei>(count), values);
}

// Reads 16 floats per matrix, in column-major order since transposing is off.
void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices,
                                                unsigned count) {
    glUniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE, matrices);
}

std::string GLProgram::programLog() const {
    GLint length = 0;
    glGetProgramiv(m_program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) {
        return std::string();
    }
    std::vector<char> text(static_cast<size_t>(length));
    glGetProgramInfoLog(m_program, length, nullptr, text.data());
    return std::string(text.data());
}

} // namespace eng
