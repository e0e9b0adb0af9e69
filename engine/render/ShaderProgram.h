#pragma once
// A linked GL program built from a vertex and a fragment body behind the context's header, with
// compile and link errors returned as text (naming the stage and the driver's message).

#include "engine/render/GlFunctions.h"

#include <string>
#include <string_view>

namespace engine {

class ShaderProgram {
public:
    ShaderProgram() = default;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // `name` labels the messages ("lit shader").
    bool Build(const GlFunctions& gl, std::string_view name, const std::string& header, std::string_view vertexBody,
               std::string_view fragmentBody, std::string& error);
    void Release(const GlFunctions& gl);

    GLuint id() const { return program_; }
    // -1 for a uniform the driver optimised away, which GL then ignores.
    GLint Uniform(const GlFunctions& gl, const char* name) const { return gl.GetUniformLocation(program_, name); }

private:
    GLuint program_ = 0;
};

} // namespace engine
