/*
 * Turns two shader bodies into one linked GL program: Build compiles each stage through Compile,
 * links the pair and keeps only the program's handle, which is 0 after a failure. Nothing is freed
 * on destruction, so the owner must call Release with the context's functions before letting the
 * object go.
 */
#include "engine/render/ShaderProgram.h"

#include <vector>

namespace engine {

namespace {

// On success the caller owns the returned stage and `error` is left untouched; on failure the
// stage is already deleted and 0 comes back.
GLuint Compile(const GlFunctions& gl, GLenum stage, const std::string& source, std::string& error) {
    GLuint shader = gl.CreateShader(stage);
    const char* text = source.c_str();
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the closing zero and is 0 when there is no log; the one zeroed byte kept
    // even then makes log.data() a valid empty string.
    std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1), '\0');
    gl.GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = log.data();
    gl.DeleteShader(shader);
    return 0;
}

} // namespace

bool ShaderProgram::Build(const GlFunctions& gl, std::string_view name, const std::string& header,
                          std::string_view vertexBody, std::string_view fragmentBody, std::string& error) {
    // Dropping the old program first lets Build run again without a leak, but a failed rebuild
    // leaves no earlier program to fall back on.
    Release(gl);
    std::string why;
    GLuint vertex = Compile(gl, GL_VERTEX_SHADER, header + std::string(vertexBody), why);
    if (!vertex) {
        error = std::string(name) + ": the vertex stage does not compile: " + why;
        return false;
    }
    GLuint fragment = Compile(gl, GL_FRAGMENT_SHADER, header + std::string(fragmentBody), why);
    if (!fragment) {
        gl.DeleteShader(vertex);
        error = std::string(name) + ": the fragment stage does not compile: " + why;
        return false;
    }
    program_ = gl.CreateProgram();
    gl.AttachShader(program_, vertex);
    gl.AttachShader(program_, fragment);
    gl.LinkProgram(program_);
    // The program keeps what it needs; the stages can go now. Deleted while attached they would
    // live as long as the program (with the driver's compiled form of each, a few hundred kB).
    gl.DetachShader(program_, vertex);
    gl.DetachShader(program_, fragment);
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    GLint ok = GL_FALSE;
    gl.GetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    GLint length = 0;
    gl.GetProgramiv(program_, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1), '\0');
    gl.GetProgramInfoLog(program_, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = std::string(name) + ": does not link: " + log.data();
    // Comes after the log is read, since the log goes with the program.
    Release(gl);
    return false;
}

void ShaderProgram::Release(const GlFunctions& gl) {
    if (program_ && gl.DeleteProgram) gl.DeleteProgram(program_);
    program_ = 0;
}

} // namespace engine
