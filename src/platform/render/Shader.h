#pragma once
#include <string>
#include <string_view>

#include "platform/render/Gl.h"

namespace sky {

/// A GL program built from a vertex and a fragment stage. Sources are written without a version line:
/// the desktop build puts "#version 330 core" in front, an ES build "#version 300 es" and a default
/// float precision, so one source serves both.
class Shader {
public:
    Shader() = default;
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
    Shader(Shader&& o) noexcept : program_(o.program_) { o.program_ = 0; }
    Shader& operator=(Shader&& o) noexcept;

    /// Compiles and links, or takes the program ready-made from the current ProgramCache when it keeps one of
    /// these sources; false with an error line naming `name` and the driver's message.
    bool build(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource);
    bool valid() const { return program_ != 0; }
    GLuint program() const { return program_; }
    void use() const { glUseProgram(program_); }
    /// -1 when the program has no such uniform (the driver may drop unused ones).
    GLint uniform(const char* name) const { return glGetUniformLocation(program_, name); }

    /// The version line put in front of every stage.
    static std::string versionHeader(bool es);
    /// True when the current context is OpenGL ES (then stages get the ES version line).
    static bool contextIsEs();

private:
    GLuint program_ = 0;
};

}  // namespace sky
